"""Reads a tidy strain table with pandas and numpy as a user would and prints what they see."""
import sys

import numpy as np
import pandas as pd

path = sys.argv[1]
frame = pd.read_csv(path)
array = np.genfromtxt(path, names=True, delimiter=",", dtype=None, encoding="utf-8")
if list(array.dtype.names) != list(frame.columns):
    sys.exit("numpy and pandas see different columns: %s / %s" % (array.dtype.names, list(frame.columns)))
if len(array) != len(frame):
    sys.exit("numpy and pandas see different rows: %d / %d" % (len(array), len(frame)))
print("columns=" + ",".join(frame.columns))
for kind, rows in frame.groupby("kind", sort=False):
    print("kind %s rows=%d without_result=%d" % (kind, len(rows), rows["emax_per_yr"].isna().sum()))
first = frame.iloc[0]
print("first %s %s emax=%.4e dilatation=%.4e rotation_rad=%.4e rotation_deg=%.4e lon=%.4f lat=%.4f stations=%d"
      % (first["kind"], first["name"], first["emax_per_yr"], first["dilatation_per_yr"], first["rotation_rad_per_yr"],
         first["rotation_deg_per_yr"], first["lon_deg"], first["lat_deg"], first["stations_used"]))
print("numpy first emax=%.4e" % array["emax_per_yr"][0])
print("numeric columns all float=%s" % all(frame[c].dtype.kind in "fi" for c in frame.columns if c not in ("kind", "name")))
