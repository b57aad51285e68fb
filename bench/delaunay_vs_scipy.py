#!/usr/bin/python3
"""Times our Delaunay triangulation and scipy's (Qhull) on the same random points, in one run.

Usage: bench/delaunay_vs_scipy.py BUILD_DIR [REPETITIONS]
BUILD_DIR is a build tree configured with -DOSTREL_BUILD_BENCH=ON (bench_delaunay built). Prints
the median wall and CPU times at 10^4, 10^5 and 10^6 points of the sweep (sort and triangulation),
of the whole station operation (with the restoration of lost triangles and the cells), and of
scipy.spatial.Delaunay, with the ratios to scipy. Run with /usr/bin/python3, which has scipy.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.spatial import Delaunay

SIZES = (10000, 100000, 1000000)


def main():
    build = sys.argv[1]
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, OSTREL_BENCH_POINTS_DIR=tmp)
        out = subprocess.run(
            [os.path.join(build, "bench", "bench_delaunay"),
             "--benchmark_filter=BM_Triangulate<triangulatePoints>|BM_TriangulateStations",
             f"--benchmark_repetitions={reps}", "--benchmark_format=json"],
            env=env, check=True, capture_output=True, text=True).stdout
        sweep, stations = {}, {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                name, n = b["run_name"].split("/")[:2]
                into = stations if "Stations" in name else sweep
                into[int(n)] = (b["real_time"] / 1000.0, b["cpu_time"] / 1000.0)  # ms -> s
        print("median seconds, wall / cpu; ratio = ours / scipy (wall, cpu)")
        print(f"{'points':>8} {'sweep':>15} {'stations':>15} {'scipy':>15} {'sweep ratio':>12} {'stations ratio':>15}")
        for n in SIZES:
            pts = np.loadtxt(os.path.join(tmp, f"points_{n}.txt"))
            wall, cpu = [], []
            for _ in range(reps):
                w0, c0 = time.perf_counter(), time.process_time()
                Delaunay(pts)
                wall.append(time.perf_counter() - w0)
                cpu.append(time.process_time() - c0)
            sc = (statistics.median(wall), statistics.median(cpu))
            sw, st = sweep[n], stations[n]
            fmt = lambda t: f"{t[0]:.3f}/{t[1]:.3f}"
            ratio = lambda t: f"{t[0] / sc[0]:.2f}/{t[1] / sc[1]:.2f}"
            print(f"{n:>8} {fmt(sw):>15} {fmt(st):>15} {fmt(sc):>15} {ratio(sw):>12} {ratio(st):>15}")


if __name__ == "__main__":
    main()
