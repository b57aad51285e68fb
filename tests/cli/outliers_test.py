"""Outlier screen on the NorCal network: its real velocities name no station; the same network
with one station's east velocity 20 mm/yr off names that station and no other, in the warning, in
the table's station rows and in the stations layer; --deactivate-outliers leaves it out of the best
fit exactly as --deactivate does. The screen alone is a run of its own.

Usage: outliers_test.py OSTREL_CLI EXAMPLES_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

import pandas as pd

CLI = None
EXAMPLES = None


def run(*args, status=0):
    done = subprocess.run([CLI, "compute", *args], capture_output=True, text=True)
    if done.returncode != status:
        raise AssertionError(f"ostrel-cli compute {' '.join(args)} exited {done.returncode}: {done.stderr}")
    return done


def norcal_with_bump(folder, station, dve):
    """The NorCal file with `dve` metres per year added to the east velocity of `station`."""
    lines = open(os.path.join(EXAMPLES, "norcal_gnss_velocities_m.txt")).read().splitlines()
    out = [lines[0]]
    for line in lines[1:]:
        items = line.split()
        if items and items[0] == station:
            items[3] = f"{float(items[3]) + dve:.6f}"
            line = "\t".join(items)
        out.append(line)
    path = os.path.join(folder, f"norcal_{station}.txt")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    return path


def ogr_features(path, layer):
    """The features of a layer as dicts of field values (ogrinfo's plain listing)."""
    text = subprocess.run(["ogrinfo", "-ro", "-al", "-q", path, layer], capture_output=True, text=True,
                          check=True).stdout
    features, current = [], None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("OGRFeature("):
            current = {}
            features.append(current)
        elif current is not None and " = " in line and "(" in line.split(" = ")[0]:
            key, value = line.split(" = ", 1)
            current[key.split(" (")[0]] = value
    return features


class OutlierScreen(unittest.TestCase):
    def test_real_network_names_no_station(self):
        done = run(os.path.join(EXAMPLES, "norcal_gnss_velocities_m.txt"), "--flag-outliers")
        self.assertIn("no station of 284 disagrees with its neighbours", done.stderr)
        self.assertIn("F(2, 10) above 33.9", done.stderr)

    def test_bumped_station_is_named_alone(self):
        with tempfile.TemporaryDirectory() as folder:
            for station in ("P196", "BRIB", "ASHL"):
                with self.subTest(station=station):
                    path = norcal_with_bump(folder, station, 0.020)
                    table = os.path.join(folder, f"{station}.csv")
                    layers = os.path.join(folder, f"{station}.gpkg")
                    done = run(path, "--flag-outliers", "--at-stations", "nn:8:200", "--table", table,
                               "--export", layers)
                    self.assertIn(f"warning: 1 of 284 stations disagrees with its neighbours", done.stderr)
                    self.assertTrue(done.stderr.rstrip().endswith(f": {station}"), done.stderr)
                    rows = pd.read_csv(table)
                    rows = rows[rows["kind"] == "station"]
                    self.assertEqual(list(rows.loc[rows["outlier"] == 1, "name"]), [station])
                    self.assertEqual(int((rows["outlier"] == 0).sum()), len(rows) - 1)
                    self.assertGreater(float(rows.loc[rows["name"] == station, "outlier_f"].iloc[0]), 33.9)
                    stations = ogr_features(layers, "stations")
                    named = [s["name"] for s in stations if s.get("outlier") == "1"]
                    self.assertEqual(named, [station])
                    self.assertTrue(all(s.get("active") == "1" for s in stations), "the screen removes nothing")

    def test_deactivate_outliers_equals_deactivating_by_name(self):
        with tempfile.TemporaryDirectory() as folder:
            path = norcal_with_bump(folder, "P196", 0.020)
            screened = run(path, "--deactivate-outliers", "--best-fit", "--table", "-").stdout
            by_name = run(path, "--deactivate", "P196", "--best-fit", "--table", "-").stdout
            plain = run(path, "--best-fit", "--table", "-").stdout
            a = pd.read_csv(pd.io.common.StringIO(screened))
            b = pd.read_csv(pd.io.common.StringIO(by_name))
            c = pd.read_csv(pd.io.common.StringIO(plain))
            for column in ("dilatation", "rotation_rad", "stations_used"):
                self.assertEqual(a[column].iloc[0], b[column].iloc[0], column)
            self.assertEqual(int(c["stations_used"].iloc[0]) - 1, int(a["stations_used"].iloc[0]))


if __name__ == "__main__":
    CLI, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
