#!/usr/bin/env python3
"""Strain rates of Northern California from Python: reads the bundled NorCal GNSS velocities,
computes the distance-weighted grid of strain rates and draws its dilatation rate with matplotlib,
over the stations and the coastline.

Usage: norcal_strain_grid.py [PICTURE]   (default: norcal_dilatation.png)

The module comes from the build tree (PYTHONPATH=build/python), the installed package or
`pip install .`. Without matplotlib the grid is computed and summarised, and no picture drawn.
"""
import json
import os
import sys
import warnings

import ostrel

HERE = os.path.dirname(os.path.abspath(__file__))


def coastline(path):
    """The coastline's lines as lists of (longitude, latitude)."""
    with open(path) as f:
        layer = json.load(f)
    lines = []
    for feature in layer["features"]:
        kind, coordinates = feature["geometry"]["type"], feature["geometry"]["coordinates"]
        if kind == "LineString":
            lines.append(coordinates)
        elif kind in ("MultiLineString", "Polygon"):
            lines.extend(coordinates)
        elif kind == "MultiPolygon":
            lines.extend(ring for polygon in coordinates for ring in polygon)
    return lines


def main():
    picture = sys.argv[1] if len(sys.argv) > 1 else "norcal_dilatation.png"
    # The file holds velocities in metres per year: strain quantities come out as rates.
    doc = ostrel.read(os.path.join(HERE, "norcal_gnss_velocities_m.txt"), units="m/yr")
    with warnings.catch_warnings():
        # Cells the stations do not surround have no result: their rows stay empty.
        warnings.simplefilter("ignore", RuntimeWarning)
        grid = doc.grid_dw(spacing=25, alpha=40)  # km: as ostrel-cli compute --grid-dw 25:40
    cells = grid.dropna(subset=["dilatation_per_yr"])
    print("%d stations, %d grid cells, %d with a result" % (doc.station_count, len(grid), len(cells)))
    print("dilatation rate: %.1f to %.1f nanostrain per year" % (cells["dilatation_per_yr"].min() * 1e9,
                                                                 cells["dilatation_per_yr"].max() * 1e9))
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib is not installed: no picture drawn")
        return 0

    import pandas as pd
    velocities = pd.read_csv(os.path.join(HERE, "norcal_gnss_velocities_m.txt"), sep=r"\s+", skiprows=1,
                             header=None, names=["name", "lon", "lat", "ve", "se", "vn", "sn"])
    figure, axes = plt.subplots(figsize=(7, 8))
    limit = max(abs(cells["dilatation_per_yr"].quantile(0.02)), abs(cells["dilatation_per_yr"].quantile(0.98))) * 1e9
    shown = axes.scatter(cells["lon_deg"], cells["lat_deg"], c=cells["dilatation_per_yr"] * 1e9, marker="s", s=60,
                         cmap="RdBu_r", vmin=-limit, vmax=limit)
    for line in coastline(os.path.join(HERE, "norcal_coastline.geojson")):
        axes.plot([p[0] for p in line], [p[1] for p in line], color="0.3", linewidth=0.7)
    axes.plot(velocities["lon"], velocities["lat"], "k^", markersize=3)
    axes.set_xlim(velocities["lon"].min() - 0.5, velocities["lon"].max() + 0.5)
    axes.set_ylim(velocities["lat"].min() - 0.5, velocities["lat"].max() + 0.5)
    axes.set_aspect(1 / 0.77)  # about 1 / cos(40°): degrees of longitude shorter than of latitude
    axes.set_xlabel("longitude (°)")
    axes.set_ylabel("latitude (°)")
    axes.set_title("Northern California: dilatation rate (grid 25 km, alpha 40 km)")
    figure.colorbar(shown, ax=axes, label="dilatation rate (nanostrain per year)", shrink=0.7)
    figure.savefig(picture, dpi=120, bbox_inches="tight")
    print("wrote " + picture)
    return 0


if __name__ == "__main__":
    sys.exit(main())
