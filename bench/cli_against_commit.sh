#!/usr/bin/env bash
# Whole-process timings of ostrel-cli against an earlier commit: start-up, reading and every
# computation as a user's batch job sees them, program loading included.
#   bench/cli_against_commit.sh BASE [N]
# Builds a Release ostrel-cli of commit BASE (a git worktree under a temporary folder) and one of
# the working tree as it is (uncommitted changes included), both with -DOSTREL_BUILD_TESTS=OFF
# -DOSTREL_BUILD_GUI=OFF and ccache, then runs each job of a fixed list N times (default 5) on the
# bundled NorCal example and on a synthetic file of 20,000 stations, alternating the two programs
# (and which goes first) so that a change in the machine's load touches both alike. Prints for
# each job the median wall time of each program and their ratio head/base (below 1: the working
# tree is faster), and whether the two wrote the same output. Jobs: info (start-up and reading),
# --best-fit, --at-stations nn:8:60 (strain at every station), --delaunay, --grid-nn 1.5:8:60 and
# --grid-dw 5:40 (distances in km); a job the base commit does not know is left out.
# Run on demand, never by CTest. Builds and runs hold a cpu-slot where the machine has one.
# KEEP=1 keeps the temporary folder (its path is printed) for a look at the builds. The folder is
# made in $BENCH_TMPDIR (default $TMPDIR or /tmp); one under ccache's base_dir lets later runs take
# their objects from the cache.
set -euo pipefail
base="${1:?usage: bench/cli_against_commit.sh BASE [N]}"
runs="${2:-5}"
root="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
base_commit="$(git -C "$root" rev-parse --verify "$base^{commit}")"
work="$(mktemp -d "${BENCH_TMPDIR:-${TMPDIR:-/tmp}}/ostrel-bench.XXXXXX")"
cleanup() {
  git -C "$root" worktree remove --force "$work/base-src" >/dev/null 2>&1 || true
  if [ "${KEEP:-0}" = 1 ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
slot=()
command -v cpu-slot >/dev/null && slot=(cpu-slot)

build() {  # SOURCE_DIR BUILD_DIR
  "${slot[@]}" cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_TESTS=OFF \
    -DOSTREL_BUILD_GUI=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >"$2.log" 2>&1 ||
    { cat "$2.log" >&2; exit 1; }
  "${slot[@]}" cmake --build "$2" --target ostrel-cli >>"$2.log" 2>&1 || { tail -40 "$2.log" >&2; exit 1; }
}

echo "building base $(git -C "$root" log -1 --format='%h %s' "$base_commit" | cut -c1-70)" >&2
git -C "$root" worktree add --detach "$work/base-src" "$base_commit" >/dev/null 2>&1
build "$work/base-src" "$work/base"
echo "building head (the working tree of $root)" >&2
build "$root" "$work/head"

# 20,000 stations in longitude and latitude over Northern California's extent, moving with a
# smooth field of rotation and shear plus noise (m/yr, with errors); seeded, so every run times
# the same file.
/usr/bin/python3 - "$work/synthetic_20000.txt" <<'PY'
import random, sys
rng = random.Random(29)
with open(sys.argv[1], "w") as f:
    f.write("Xe\t2\tLL\n")
    for i in range(20000):
        lon, lat = rng.uniform(-124.5, -118.5), rng.uniform(37.0, 43.0)
        ve = 0.004 * (lat - 40.0) - 0.002 * (lon + 121.5) + rng.gauss(0, 0.0005)
        vn = 0.006 * (lon + 121.5) + 0.001 * (lat - 40.0) + rng.gauss(0, 0.0005)
        f.write(f"S{i:05d}\t{lon:.6f}\t{lat:.6f}\t{ve:.6f}\t0.000300\t{vn:.6f}\t0.000300\n")
PY

"${slot[@]}" /usr/bin/python3 - "$work" "$runs" "$root/examples/norcal_gnss_velocities_m.txt" \
  "$work/synthetic_20000.txt" <<'PY'
import filecmp, os, statistics, subprocess, sys, time
work, runs, inputs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
cli = {side: os.path.join(work, side, "apps", "ostrel-cli", "ostrel-cli") for side in ("base", "head")}
env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
jobs = [("info", None), ("--best-fit", ["--best-fit"]), ("--at-stations nn:8:60", ["--at-stations", "nn:8:60"]),
        ("--delaunay", ["--delaunay"]), ("--grid-nn 1.5:8:60", ["--grid-nn", "1.5:8:60"]),
        ("--grid-dw 5:40", ["--grid-dw", "5:40"])]
base_help = subprocess.run([cli["base"], "compute", "--help"], capture_output=True, text=True, env=env).stdout
jobs = [j for j in jobs if j[1] is None or j[1][0] in base_help]

def command(side, path, options):
    out = os.path.join(work, side + ".out")
    if options is None:
        return [cli[side], "info", path], out, True
    return [cli[side], "compute", path, *options, "--results", out], out, False

print(f"{'input':<30}{'job':<24}{'base ms':>10}{'head ms':>10}{'head/base':>11}  output")
for path in inputs:
    for name, options in jobs:
        times = {"base": [], "head": []}
        for i in range(runs):
            for side in (("base", "head") if i % 2 == 0 else ("head", "base")):
                argv, out, to_stdout = command(side, path, options)
                start = time.perf_counter()
                with open(out, "wb") as sink:
                    r = subprocess.run(argv, stdout=sink if to_stdout else subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, env=env)
                times[side].append(time.perf_counter() - start)
                if r.returncode != 0:
                    sys.exit(f"{side}: {' '.join(argv)} failed with status {r.returncode}")
        same = "same" if filecmp.cmp(os.path.join(work, "base.out"), os.path.join(work, "head.out"), False) else "differs"
        b, h = (statistics.median(times[s]) * 1000 for s in ("base", "head"))
        print(f"{os.path.basename(path):<30}{name:<24}{b:>10.1f}{h:>10.1f}{h / b:>11.2f}  {same}", flush=True)
PY
