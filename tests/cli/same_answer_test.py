"""One answer whatever form the stations come in.

The Northern California example (LL), its UTM copy made by `ostrel-cli convert --to UTM` and that
copy converted back to LL must give the same strain in every computation: the best fit, strain at
a point and at every station, Delaunay triangles and both kinds of grid, estimate by estimate.
The best fit of each form is also checked against an independent fit (pyproj and numpy).

Usage: same_answer_test.py OSTREL_CLI EXAMPLES_DIR
"""

import csv
import math
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import independent_fit  # noqa: E402

CLI = None
EXAMPLES = None

TENSORS = ["gradient_xx", "gradient_xy", "gradient_yx", "gradient_yy", "strain_xx", "strain_xy", "strain_yy"]
QUANTITIES = ["emax", "emin", "max_shear", "dilatation", "rotation_rad"] + TENSORS
ERRORS = ["emax_err", "emin_err", "max_shear_err", "dilatation_err", "rotation_err_rad"] + [t + "_err" for t in TENSORS]
TRENDS = ["emax_trend_deg", "emin_trend_deg"]


def run(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"ostrel-cli {' '.join(args)} exited {done.returncode}: {done.stderr}")
    return done


def table(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def station_position(path, name):
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] == name:
                return parts[1], parts[2]
    raise AssertionError(f"{name} not in {path}")


def angle_difference(a, b):
    d = abs(a - b) % 180.0
    return min(d, 180.0 - d)


class SameAnswer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        cls.ll = os.path.join(EXAMPLES, "norcal_gnss_velocities_m.txt")
        cls.utm = os.path.join(d, "utm.txt")
        cls.back = os.path.join(d, "back.txt")
        run("convert", cls.ll, cls.utm, "--to", "UTM")
        run("convert", cls.utm, cls.back, "--to", "LL")
        cls.forms = {"LL": cls.ll, "UTM": cls.utm, "LL again": cls.back}

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def tables(self, *options, point=False):
        out = {}
        for form, path in self.forms.items():
            args = list(options)
            if point:
                # A point at station CHAB, in each file's own coordinates.
                x, y = station_position(path, "CHAB")
                args += ["--at-point", f"{x}:{y}"]
            t = os.path.join(self.dir.name, f"{form}-{'-'.join(o.strip('-') for o in options)}.csv")
            run("compute", path, *args, "--table", t)
            out[form] = table(t)
        return out

    def assert_same(self, tables):
        reference = tables["LL"]
        self.assertGreater(len(reference), 0)
        for form, rows in tables.items():
            self.assertEqual(len(rows), len(reference), form)
            for a, b in zip(reference, rows):
                where = f"{form}, {b['kind']} {b['name']}"
                self.assertEqual(a["kind"], b["kind"], where)
                self.assertEqual(a["emax"] == "", b["emax"] == "", where)
                if a["emax"] == "":
                    continue
                self.assertAlmostEqual(float(a["lon_deg"]), float(b["lon_deg"]), delta=1e-6, msg=where)
                self.assertAlmostEqual(float(a["lat_deg"]), float(b["lat_deg"]), delta=1e-6, msg=where)
                scale = max(abs(float(a["emax"])), abs(float(a["emin"])))
                for q in QUANTITIES:
                    self.assertLessEqual(abs(float(a[q]) - float(b[q])), 1e-6 * scale, f"{where}: {q}")
                for q in ERRORS:
                    x, y = float(a[q]), float(b[q])
                    self.assertLessEqual(abs(x - y), 1e-6 * max(abs(x), abs(y)) + 1e-8 * scale, f"{where}: {q}")
                for q in TRENDS:
                    self.assertLessEqual(angle_difference(float(a[q]), float(b[q])), 0.001, f"{where}: {q}")

    def test_best_fit_point_and_stations(self):
        tables = self.tables("--best-fit", "--at-stations", "nn:6:150", point=True)
        kinds = {r["kind"] for r in tables["LL"]}
        self.assertEqual(kinds, {"best_fit_all", "point", "station"})
        self.assert_same(tables)

    def test_delaunay(self):
        self.assert_same(self.tables("--delaunay"))

    def test_grid_nearest_neighbours(self):
        self.assert_same(self.tables("--grid-nn", "25:6:60"))

    def test_grid_distance_weighted(self):
        self.assert_same(self.tables("--grid-dw", "50:60"))

    def test_best_fit_agrees_with_an_independent_fit(self):
        oracle = independent_fit.strain_rate(independent_fit.read_station_file(self.ll))
        scale = max(abs(oracle["emax"]), abs(oracle["emin"]))
        for form, rows in self.tables("--best-fit").items():
            (row,) = rows
            for ours, theirs in (("emax", "emax"), ("emin", "emin"), ("dilatation", "dilatation"),
                                 ("rotation_rad", "rotation_clockwise")):
                # The grid and the tangent plane differ to the order of the network's curvature.
                self.assertLessEqual(abs(float(row[ours]) - oracle[theirs]), 3e-3 * scale, f"{form}: {ours}")
            self.assertLessEqual(angle_difference(float(row["emax_trend_deg"]), oracle["trend"]), 0.3, form)
            # The gradient by its axes: x east, y north, gradient_xy = d(u_x)/dy. The tangent plane
            # turns the axes by about a tenth of a degree against the grid, which moves the
            # components by half a percent of the strain here; the same tensor left in the grid's
            # axes (0.85 degrees of meridian convergence at the centre) would be 2 % off.
            for i, a in enumerate("xy"):
                for j, b in enumerate("xy"):
                    name = f"gradient_{a}{b}"
                    self.assertLessEqual(abs(float(row[name]) - oracle["gradient"][i, j]), 1e-2 * scale,
                                         f"{form}: {name}")


if __name__ == "__main__":
    CLI, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
