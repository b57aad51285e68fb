#!/usr/bin/python3
"""Times our Delaunay triangulation and scipy's (Qhull) on the same random points, in one run.

Usage: bench/delaunay_vs_scipy.py BUILD_DIR [REPETITIONS]
BUILD_DIR is a build tree configured with -DOSTREL_BUILD_BENCH=ON (bench_delaunay built). Prints
the median wall time of each at 10^4, 10^5 and 10^6 points and the ratio ours / scipy.
Run with /usr/bin/python3, which has scipy.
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
             "--benchmark_filter=BM_Triangulate<triangulatePoints>",
             f"--benchmark_repetitions={reps}", "--benchmark_format=json"],
            env=env, check=True, capture_output=True, text=True).stdout
        ours = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                n = int(b["run_name"].split("/")[1])
                ours[n] = b["real_time"] / 1000.0  # ms -> s
        print(f"{'points':>9} {'ours (s)':>10} {'scipy (s)':>10} {'ratio':>7}")
        for n in SIZES:
            pts = np.loadtxt(os.path.join(tmp, f"points_{n}.txt"))
            times = []
            for _ in range(reps):
                t0 = time.perf_counter()
                Delaunay(pts)
                times.append(time.perf_counter() - t0)
            scipy_s = statistics.median(times)
            print(f"{n:>9} {ours[n]:>10.4f} {scipy_s:>10.4f} {ours[n] / scipy_s:>7.2f}")


if __name__ == "__main__":
    main()
