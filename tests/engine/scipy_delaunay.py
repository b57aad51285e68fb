#!/usr/bin/python3
"""Delaunay triangles of a point set by scipy (Qhull), the oracle of the triangulation tests.

Usage: scipy_delaunay.py POINTS OUT
POINTS holds one point per line, "x y". OUT receives one line per triangle, "T a b c" with the
vertex numbers ascending, and one line per convex-hull edge, "H a b" with a < b.
"""
import sys

import numpy as np
from scipy.spatial import Delaunay


def main():
    points = np.loadtxt(sys.argv[1], ndmin=2)
    tri = Delaunay(points)
    with open(sys.argv[2], "w") as out:
        for simplex in tri.simplices:
            a, b, c = sorted(int(v) for v in simplex)
            out.write(f"T {a} {b} {c}\n")
        for edge in tri.convex_hull:
            a, b = sorted(int(v) for v in edge)
            out.write(f"H {a} {b}\n")


if __name__ == "__main__":
    main()
