#!/usr/bin/env python3
"""The Delaunay triangles of 20,000 stations from Python against the same run of ostrel-cli.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_vs_cli.py [--cli build/apps/ostrel-cli/ostrel-cli]
                                                                    [--stations 20000] [--runs 7]

Each round times, alternating:
  cli       ostrel-cli compute S --delaunay --table T, the whole process (start, read, triangles,
            table written)
  python    ostrel.read(S) and doc.delaunay(): the triangles as a DataFrame, in the running
            interpreter
  python+   the same and doc.write_table(T): the CLI's outputs, from Python
and prints the median of each, the ratios to the CLI and the cost of building the DataFrame alone
(doc.delaunay() less the computation, measured as doc.table() after it). The stations come from
bench/make_stations.py (seed fixed).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import ostrel

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(HERE, "..", "build", "apps", "ostrel-cli", "ostrel-cli"))
    parser.add_argument("--stations", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    warnings.simplefilter("ignore", RuntimeWarning)
    with tempfile.TemporaryDirectory() as work:
        stations = os.path.join(work, "stations.txt")
        subprocess.run([sys.executable, os.path.join(HERE, "make_stations.py"), str(args.stations), stations],
                       check=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        times = {"cli": [], "python": [], "python+": [], "frame": []}
        rows = None
        for _ in range(args.runs):
            start = time.perf_counter()
            subprocess.run([args.cli, "compute", stations, "--delaunay", "--table", os.path.join(work, "cli.csv")],
                           check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times["cli"].append(time.perf_counter() - start)

            start = time.perf_counter()
            doc = ostrel.read(stations)
            triangles = doc.delaunay()
            times["python"].append(time.perf_counter() - start)
            rows = len(triangles)
            start = time.perf_counter()
            doc.table()
            times["frame"].append(time.perf_counter() - start)

            start = time.perf_counter()
            doc = ostrel.read(stations)
            doc.delaunay()
            doc.write_table(os.path.join(work, "python.csv"))
            times["python+"].append(time.perf_counter() - start)
        cli = statistics.median(times["cli"])
        print("Delaunay of %d stations (%d triangles), medians of %d runs:" % (args.stations, rows, args.runs))
        for name, label in (("cli", "ostrel-cli process (--table)"), ("python", "Python read + delaunay() -> DataFrame"),
                            ("python+", "Python read + delaunay() + write_table"),
                            ("frame", "  of which the DataFrame (doc.table())")):
            median = statistics.median(times[name])
            print("  %-40s %8.1f ms   %5.2f x the CLI" % (label, median * 1000, median / cli))


if __name__ == "__main__":
    main()
