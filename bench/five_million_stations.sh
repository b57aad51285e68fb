#!/usr/bin/env bash
# A station file of five million stations read and gridded by ostrel-cli, against a tenth of it in
# the same run: wall time, CPU time and peak resident memory of each, and their ratios. The files
# are generated here at run time (about 350 MB for five million stations) and removed afterwards.
#   bench/five_million_stations.sh BUILD_DIR [STATIONS] [SPACING]
# BUILD_DIR is a Release or RelWithDebInfo build tree holding apps/ostrel-cli/ostrel-cli. The
# stations are scattered over a 1000 x 1000 square; the nearest-neighbour grid has cells of side
# SPACING (default 10: 10,000 cells), each fitted to its 6 nearest stations within 20 units.
set -euo pipefail
build="${1:?usage: bench/five_million_stations.sh BUILD_DIR [STATIONS] [SPACING]}"
n="${2:-5000000}"
spacing="${3:-10}"
cli="$build/apps/ostrel-cli/ostrel-cli"
[ -x "$cli" ] || { echo "no ostrel-cli in $build" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

generate() {
  # A sheared and rotated block with noise, as a station text file with errors (2DXe).
  /usr/bin/python3 - "$1" "$2" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
with open(path, "w") as f:
    f.write("Xe\t2\n")
    lines = []
    for i in range(n):
        x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
        u1 = 1e-3 * x + 2e-4 * y + rng.gauss(0, 1e-3)
        u2 = -3e-4 * x + 5e-4 * y + rng.gauss(0, 1e-3)
        lines.append(f"S{i:07d}\t{x:.4f}\t{y:.4f}\t{u1:.5f}\t0.001\t{u2:.5f}\t0.001\n")
        if len(lines) == 100000:
            f.writelines(lines)
            lines = []
    f.writelines(lines)
PY
}

# Prints "wall_seconds cpu_seconds peak_kib" of one read-and-grid run.
run() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" \
      "$cli" compute "$1" --grid-nn "$spacing:6:20" --results "$work/results.txt" >/dev/null
  local cells
  cells=$(grep -c . "$work/results.txt" || true)
  read -r wall user sys peak <"$work/time.txt"
  echo "$wall $(awk -v u="$user" -v s="$sys" 'BEGIN{printf "%.2f", u + s}') $peak $cells"
}

baseline=$((n / 10))
echo "stations  wall_s  cpu_s  peak_MiB  results_lines"
declare -A result
for count in "$baseline" "$n"; do
  generate "$count" "$work/stations_$count.txt"
  read -r wall cpu peak lines < <(run "$work/stations_$count.txt")
  rm -f "$work/stations_$count.txt"
  result[$count]="$wall $cpu $peak"
  printf "%8d  %6.1f  %5.1f  %8.0f  %s\n" "$count" "$wall" "$cpu" "$(awk -v k="$peak" 'BEGIN{print k / 1024}')" "$lines"
done
read -r w0 c0 p0 <<<"${result[$baseline]}"
read -r w1 c1 p1 <<<"${result[$n]}"
awk -v w0="$w0" -v w1="$w1" -v p0="$p0" -v p1="$p1" -v r="$((n / baseline))" \
    'BEGIN{printf "ratios for %dx the stations: wall %.1fx, peak memory %.1fx\n", r, w1 / w0, p1 / p0}'
