#!/usr/bin/env bash
# Peak resident memory of the largest job we promise to hold: 10^6 stations (plain coordinates in
# metres with errors) with strain at every station and a nearest-neighbour grid of 10^6 cells, the
# results written to a file. Prints the peak resident set size and the wall and CPU times.
#   bench/memory_peak.sh BUILD_DIR [STATIONS]
# BUILD_DIR is a Release or RelWithDebInfo build tree holding apps/ostrel-cli/ostrel-cli.
set -euo pipefail
build="${1:?usage: bench/memory_peak.sh BUILD_DIR [STATIONS]}"
n="${2:-1000000}"
cli="$build/apps/ostrel-cli/ostrel-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Stations scattered over a 1000 x 1000 square, displaced by a smooth field (a sheared and
# rotated block) with noise; the side of the grid cells gives 1000 x 1000 cells.
/usr/bin/python3 "$(dirname "$0")/make_stations.py" "$n" "$work/stations.txt"

/usr/bin/time -v "$cli" compute "$work/stations.txt" --at-stations nn:6:20 --grid-nn 1:6:20 \
    --results "$work/results.txt" 2>"$work/time.txt" >/dev/null
grep -E "Maximum resident|Elapsed|User time|System time" "$work/time.txt"
echo "results file: $(wc -l <"$work/results.txt") lines"
