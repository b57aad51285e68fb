"""compute --grid-compare: one grid from the nearest stations, by distance weighting and from the
Delaunay triangles, compared per cell. Checked with pandas and GDAL's own tools, as a user reads
the outputs: the mean and spread columns are the mean and sample standard deviation of the
per-method columns; on a homogeneous velocity field every method recovers the one gradient, so the
spread vanishes; the raster and the layers carry the same fields; wrong option combinations are
usage errors that write nothing.

Usage: grid_compare_test.py OSTREL_CLI EXAMPLES_DIR
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import pandas as pd

CLI = None
EXAMPLES = None
METHODS = ("nn", "dw", "delaunay")


def run(*args, expect=0):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if done.returncode != expect:
        raise AssertionError(f"ostrel-cli {' '.join(args)} exited {done.returncode}, not {expect}: {done.stderr}")
    return done


def compared(rate):
    """The compared quantities of a 2D table as (stem, units) pairs."""
    stems = ["emax", "emin", "max_shear", "dilatation", "second_invariant",
             "gradient_xx", "gradient_xy", "gradient_yx", "gradient_yy", "strain_xx", "strain_xy", "strain_yy"]
    return [(s, rate) for s in stems] + [("rotation", "_rad" + rate)]


class NorcalComparison(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.table = os.path.join(cls.dir.name, "compare.csv")
        cls.raster = os.path.join(cls.dir.name, "compare.tif")
        cls.layers = os.path.join(cls.dir.name, "compare.gpkg")
        cls.done = run("compute", os.path.join(EXAMPLES, "norcal_gnss_velocities_m.txt"), "--units", "m/yr",
                       "--grid-nn", "25:6:60", "--grid-dw", "25:40", "--grid-compare", "--min-angle", "10",
                       "--table", cls.table, "--export-raster", cls.raster, "--export", cls.layers)
        cls.cells = pd.read_csv(cls.table).query("kind == 'grid_cell'").reset_index(drop=True)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_mean_and_spread_are_those_of_the_methods(self):
        cells = self.cells
        self.assertGreater(len(cells), 100)
        counts = cells[[f"dilatation_{m}_per_yr" for m in METHODS]].notna().sum(axis=1)
        self.assertTrue((cells["methods"] == counts).all())
        # Cells beyond the triangles or the distance-weighted support have fewer methods: the
        # statistics must take only those that gave a value.
        self.assertTrue({1, 2, 3} <= set(counts), sorted(set(counts)))
        for stem, units in compared("_per_yr"):
            per_method = cells[[f"{stem}_{m}{units}" for m in METHODS]]
            scale = np.nanmax(np.abs(per_method.to_numpy()))
            self.assertGreater(scale, 0, stem)
            mean, spread = cells[f"{stem}_mean{units}"], cells[f"{stem}_spread{units}"]
            np.testing.assert_allclose(mean, per_method.mean(axis=1, skipna=True), rtol=1e-7, atol=1e-9 * scale,
                                       err_msg=stem)
            np.testing.assert_allclose(spread, per_method.std(axis=1, ddof=1, skipna=True), rtol=1e-7,
                                       atol=1e-9 * scale, err_msg=stem)
            self.assertTrue(spread[counts < 2].isna().all(), stem)
            self.assertTrue(mean[counts == 0].isna().all(), stem)
            self.assertTrue((spread[counts >= 2] > 0).any(), stem)
        # The cell's own columns are the nearest-neighbour grid's, which the other outputs show;
        # directions are not averaged.
        np.testing.assert_array_equal(cells["dilatation_per_yr"], cells["dilatation_nn_per_yr"])
        self.assertFalse([c for c in cells.columns if "trend" in c and ("_mean" in c or "_spread" in c)])

    def test_raster_bands_hold_the_table(self):
        info = json.loads(subprocess.run(["gdalinfo", "-json", "-stats", self.raster], capture_output=True,
                                         text=True, check=True).stdout)
        # The statistics with every digit are in the band's metadata (the JSON fields are rounded).
        stats = {b["description"]: b["metadata"][""] for b in info["bands"]}
        for stem, units in compared("_per_yr"):
            for stat in ("mean", "spread"):
                name = f"{stem}_{stat}{units}"
                self.assertIn(name, stats)
                values = self.cells[name].dropna()
                for key, value in (("MEAN", values.mean()), ("MAXIMUM", values.max()), ("MINIMUM", values.min())):
                    self.assertAlmostEqual(float(stats[name]["STATISTICS_" + key]) / value, 1, delta=1e-4,
                                           msg=name + key)
                self.assertAlmostEqual(float(stats[name]["STATISTICS_VALID_PERCENT"]),
                                       100 * len(values) / len(self.cells), delta=0.1, msg=name)
        self.assertIn("methods", stats)

    def test_layers_carry_the_comparison(self):
        listing = subprocess.run(["ogrinfo", "-so", "-ro", self.layers, "cells"], capture_output=True, text=True,
                                 check=True).stdout
        self.assertIn(f"Feature Count: {len(self.cells)}", listing)
        for field in ("methods: Integer", "dilatation_spread_per_yr: Real", "rotation_mean_rad_per_yr: Real",
                      "gradient_xy_delaunay_per_yr: Real"):
            self.assertIn(field, listing)


class HomogeneousField(unittest.TestCase):
    """Velocities of one constant gradient (plain coordinates, no noise): every method fits it
    exactly, so all three give the same strain and the spread is zero to rounding."""

    GRADIENT = np.array([[2e-6, -1e-6], [3e-6, -0.5e-6]])  # d(u_i)/d(x_j)

    def test_methods_agree(self):
        rng = np.random.default_rng(7)
        with tempfile.TemporaryDirectory() as d:
            stations = os.path.join(d, "uniform.txt")
            with open(stations, "w") as f:
                f.write("Xe\t2\n")
                for k, (x, y) in enumerate(np.round(rng.uniform(0, 100, size=(40, 2)), 4)):
                    ux, uy = self.GRADIENT @ (x, y) + (0.001, -0.002)
                    f.write(f"S{k:02d}\t{x:.4f}\t{y:.4f}\t{ux:.12g}\t0.0001\t{uy:.12g}\t0.0001\n")
            table = os.path.join(d, "t.csv")
            run("compute", stations, "--grid-nn", "10:6:40", "--grid-dw", "10:15", "--grid-compare",
                "--table", table)
            cells = pd.read_csv(table)
        cells = cells[cells["methods"] == 3]
        self.assertGreater(len(cells), 20)
        for (i, a), (j, b) in [((0, "x"), (0, "x")), ((0, "x"), (1, "y")), ((1, "y"), (0, "x")),
                               ((1, "y"), (1, "y"))]:
            name = f"gradient_{a}{b}"
            for m in METHODS:
                np.testing.assert_allclose(cells[f"{name}_{m}"], self.GRADIENT[i, j], rtol=1e-6, err_msg=name + m)
            np.testing.assert_allclose(cells[f"{name}_mean"], self.GRADIENT[i, j], rtol=1e-6, err_msg=name)
        for stem, units in compared(""):
            scale = cells[f"{stem}_mean{units}"].abs().max()
            self.assertLess(cells[f"{stem}_spread{units}"].max(), 1e-6 * scale + 1e-15, stem)


class TriangleSampling(unittest.TestCase):
    """A curved velocity field, so that every triangle has its own gradient: each cell takes the
    triangle that scipy's Delaunay triangulation finds around its centre, with the gradient that
    --delaunay gives that triangle, and no value outside the stations' hull."""

    def test_each_cell_takes_the_triangle_around_its_centre(self):
        from scipy.spatial import Delaunay

        rng = np.random.default_rng(11)
        points = np.round(rng.uniform(0, 100, size=(30, 2)), 4)
        with tempfile.TemporaryDirectory() as d:
            stations = os.path.join(d, "curved.txt")
            with open(stations, "w") as f:
                f.write("Xe\t2\n")
                for k, (x, y) in enumerate(points):
                    ux, uy = 1e-7 * x * x + 2e-6 * y, -3e-8 * x * y
                    f.write(f"S{k:02d}\t{x:.4f}\t{y:.4f}\t{ux:.12g}\t0.0001\t{uy:.12g}\t0.0001\n")
            table, triangles = os.path.join(d, "t.csv"), os.path.join(d, "tri.csv")
            run("compute", stations, "--grid-nn", "7:6:40", "--grid-dw", "7:15", "--grid-compare", "--table", table)
            run("compute", stations, "--delaunay", "--table", triangles)
            cells = pd.read_csv(table)
            fitted = pd.read_csv(triangles)
        # Triangles by their centroid, as the table places them.
        by_centroid = {(round(r.x, 6), round(r.y, 6)): r.gradient_xy for r in fitted.itertuples()}
        oracle = Delaunay(points)
        simplex = oracle.find_simplex(cells[["x", "y"]].to_numpy())
        value = cells["gradient_xy_delaunay"]
        self.assertTrue(value[simplex < 0].isna().all())
        inside = (simplex >= 0) & value.notna()
        # The triangulation may lose a sliver on the hull; every other cell inside has its value.
        self.assertGreater(inside.sum(), 0.95 * (simplex >= 0).sum())
        for k in np.flatnonzero(inside):
            centroid = points[oracle.simplices[simplex[k]]].mean(axis=0)
            expected = by_centroid[(round(centroid[0], 6), round(centroid[1], 6))]
            self.assertAlmostEqual(value[k] / expected, 1, delta=1e-9, msg=f"cell {cells['name'][k]}")
        self.assertGreater(value.nunique(), 10)


class UsageErrors(unittest.TestCase):
    def test_refused_before_anything_is_written(self):
        stations = os.path.join(EXAMPLES, "norcal_gnss_velocities_m.txt")
        cases = [
            (["--grid-nn", "25:6:60", "--grid-compare"], "needs --grid-nn SPACING:COUNT:MAXDIST and --grid-dw"),
            (["--grid-dw", "25:40", "--grid-compare"], "needs --grid-nn SPACING:COUNT:MAXDIST and --grid-dw"),
            (["--grid-nn", "25:6:60", "--grid-dw", "30:40", "--grid-compare"], "different spacings (25 and 30)"),
            (["--grid-nn", "25:6:60", "--grid-dw", "25:40", "--grid-compare", "--delaunay"], "leave out --delaunay"),
            (["--grid-nn", "25:6:60", "--grid-dw", "25:40"], "give only one of --delaunay, --grid-nn and --grid-dw"),
        ]
        with tempfile.TemporaryDirectory() as d:
            table = os.path.join(d, "t.csv")
            for args, message in cases:
                with self.subTest(args=args):
                    done = run("compute", stations, *args, "--table", table, expect=1)
                    self.assertIn(message, done.stderr)
                    self.assertFalse(os.path.exists(table))


if __name__ == "__main__":
    CLI, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
