#!/usr/bin/env bash
# Peak resident memory of each batch job on its own, at N stations: the best fit, strain at every
# station, triangles, and the nearest-neighbour and distance-weighted grids (of about N cells),
# each a separate ostrel-cli run writing its results file. Prints per job the peak resident set
# size, that size per station, and the wall time.
#   bench/memory_jobs.sh CLI_OR_BUILD_DIR [STATIONS] [JOB ...]
# CLI_OR_BUILD_DIR is an ostrel-cli program, or a build tree holding apps/ostrel-cli/ostrel-cli
# (Release for figures that mean anything). STATIONS defaults to 10^6; JOB is one of best-fit,
# at-stations, delaunay, grid-nn, grid-dw (default: all). The stations are those of
# bench/memory_peak.sh: scattered over a 1000 x 1000 square, displaced by a smooth field with
# noise; the grid side is 1000 / sqrt(STATIONS), so that 10^6 stations get 1000 x 1000 cells.
# KEEP=DIR keeps the station file and each job's results file (DIR/<job>.txt) there, for
# comparing the outputs of two builds with cmp.
set -euo pipefail
target="${1:?usage: bench/memory_jobs.sh CLI_OR_BUILD_DIR [STATIONS] [JOB ...]}"
n="${2:-1000000}"
shift $(($# >= 2 ? 2 : 1))
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(best-fit at-stations delaunay grid-nn grid-dw)
cli="$target"
[ -d "$target" ] && cli="$target/apps/ostrel-cli/ostrel-cli"
[ -x "$cli" ] || { echo "no ostrel-cli at $cli" >&2; exit 1; }
if [ -n "${KEEP:-}" ]; then
  work="$KEEP"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

stations="$work/stations-$n.txt"
if [ ! -s "$stations" ]; then
  /usr/bin/python3 "$(dirname "$0")/make_stations.py" "$n" "$stations"
fi
spacing="$(/usr/bin/python3 -c "import math; print(f'{1000 / math.sqrt($n):.6g}')")"

printf "%-12s %10s %14s %10s  %s\n" job "peak MiB" "bytes/station" "wall" options
for job in "${jobs[@]}"; do
  case "$job" in
    best-fit) options=(--best-fit) ;;
    at-stations) options=(--at-stations nn:6:20) ;;
    delaunay) options=(--delaunay) ;;
    grid-nn) options=(--grid-nn "$spacing:6:20") ;;
    grid-dw) options=(--grid-dw "$spacing:2") ;;
    *) echo "unknown job $job" >&2; exit 1 ;;
  esac
  status=0
  /usr/bin/time -v "$cli" compute "$stations" "${options[@]}" --results "$work/$job.txt" \
    2>"$work/$job.time" >/dev/null || status=$?
  # A job whose estimates are partly without a result exits 0 and says so; any other status is a failure.
  if [ "$status" -ne 0 ]; then
    echo "$job failed with status $status:" >&2
    grep -v -E "^\s+[A-Z][a-zA-Z ()/:-]+: " "$work/$job.time" >&2 || true
    exit 1
  fi
  kib="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$job.time")"
  wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$job.time")"
  printf "%-12s %10.0f %14.0f %10s  %s\n" "$job" "$(echo "$kib / 1024" | bc -l)" "$(echo "$kib * 1024 / $n" | bc -l)" \
    "$wall" "${options[*]}"
done
