"""Screenshots of each tab of the Ostrel window on an example, for people to look at (not a test).

Usage: run-e2e ostrel_screenshots.py OSTREL EXAMPLE OUTDIR
Writes OUTDIR/plot.png, stations.png, history.png, grid.png (the plot with a strain grid) and
grid-zoomed.png (the same at 200 %, where the drawing is larger than the view).
"""

import os
import subprocess
import sys
import time

import pyatspi

import atspi_support as at


def shoot(path):
    time.sleep(1.0)
    subprocess.run(["import", "-window", "root", path], check=True)
    print(f"screenshot: {path}")


def main():
    program, example, out = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(out, exist_ok=True)
    proc = at.start([program, example])
    try:
        app = at.application("ostrel")
        frame = at.find(app, role=pyatspi.ROLE_FRAME, contains="Ostrel")
        shoot(os.path.join(out, "plot.png"))
        at.press(at.find(frame, role=pyatspi.ROLE_PAGE_TAB, name="Stations"))
        shoot(os.path.join(out, "stations.png"))
        at.press(at.menu_item(frame, "Best Fit for All Stations"))
        at.press(at.menu_item(frame, "Nearest-Neighbour Grid"))
        at.press(at.find(frame, role=pyatspi.ROLE_PAGE_TAB, name="Strain History"))
        shoot(os.path.join(out, "history.png"))
        at.press(at.find(frame, role=pyatspi.ROLE_PAGE_TAB, name="Plot"))
        shoot(os.path.join(out, "grid.png"))
        at.press(at.menu_item(frame, "Zoom In"))
        shoot(os.path.join(out, "grid-zoomed.png"))
    finally:
        at.stop(proc)


if __name__ == "__main__":
    at.run(main)
