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
/usr/bin/python3 - "$n" "$work/stations.txt" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
with open(path, "w") as f:
    f.write("Xe\t2\n")
    for i in range(n):
        x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
        u1 = 1e-3 * x + 2e-4 * y + rng.gauss(0, 1e-3)
        u2 = -3e-4 * x + 5e-4 * y + rng.gauss(0, 1e-3)
        f.write(f"S{i:07d}\t{x:.4f}\t{y:.4f}\t{u1:.5f}\t0.001\t{u2:.5f}\t0.001\n")
PY

/usr/bin/time -v "$cli" compute "$work/stations.txt" --at-stations nn:6:20 --grid-nn 1:6:20 \
    --results "$work/results.txt" 2>"$work/time.txt" >/dev/null
grep -E "Maximum resident|Elapsed|User time|System time" "$work/time.txt"
echo "results file: $(wc -l <"$work/results.txt") lines"
