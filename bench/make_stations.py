#!/usr/bin/env python3
"""Writes N stations scattered over a 1000 x 1000 square, displaced by a smooth field (a sheared and
rotated block) with noise, as a station file with errors: the input of the memory benchmarks.

Usage: make_stations.py N PATH  (the same N gives the same file: the seed is fixed)
"""
import random
import sys

n, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
with open(path, "w") as f:
    f.write("Xe\t2\n")
    for i in range(n):
        x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
        u1 = 1e-3 * x + 2e-4 * y + rng.gauss(0, 1e-3)
        u2 = -3e-4 * x + 5e-4 * y + rng.gauss(0, 1e-3)
        f.write(f"S{i:07d}\t{x:.4f}\t{y:.4f}\t{u1:.5f}\t0.001\t{u2:.5f}\t0.001\n")
