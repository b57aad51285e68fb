"""The correlation of each station's east and north errors, read from psvelo and CSV files, weighs
the best fit: the fit with it is the generalised least-squares fit of an independent oracle
(pyproj and numpy, independent_fit.py), and differs from the fit of the same file with every
correlation zero. A saved document keeps the correlations; a station text file cannot hold
them and `convert` says so once.

Usage: correlation_test.py OSTREL_CLI
"""

import csv
import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import independent_fit  # noqa: E402

CLI = None
# The table's columns of a velocity input and the oracle's names for them.
QUANTITIES = [("emax_per_yr", "emax"), ("emin_per_yr", "emin"), ("dilatation_per_yr", "dilatation"),
              ("rotation_rad_per_yr", "rotation_clockwise")]


def run(*args):
    done = subprocess.run([CLI, *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"ostrel-cli {' '.join(args)} exited {done.returncode}: {done.stderr}")
    return done


def network():
    """Twelve stations over about 2 km, a uniform strain-rate field of a few 1e-7 per year, errors
    of 0.3 to 1.5 mm/yr with strong east-north correlations and noise drawn from them (seeded)."""
    rng = np.random.default_rng(26)
    stations, corr = [], []
    for k in range(12):
        lon = -122.0 + 0.02 * rng.random()
        lat = 38.0 + 0.02 * rng.random()
        x, y = (lon + 121.99) * 87.7e3, (lat - 38.01) * 111e3  # metres from the centre, roughly
        ve = 0.5 + 1e3 * (4e-7 * x + 3e-7 * y)
        vn = -0.2 + 1e3 * (-1e-7 * x - 2e-7 * y)
        se, sn = 0.3 + 1.2 * rng.random(), 0.3 + 1.2 * rng.random()
        rho = -0.9 + 1.8 * rng.random()
        C = np.array([[se * se, rho * se * sn], [rho * se * sn, sn * sn]])
        noise = np.linalg.cholesky(C) @ rng.standard_normal(2)
        ve, vn = ve + noise[0], vn + noise[1]
        # The values as the file will hold them, so that the oracle fits the same numbers.
        lon, lat, ve, vn, se, sn, rho = (float(f"{v:.6f}") for v in (lon, lat, ve, vn, se, sn, rho))
        stations.append((f"S{k:02d}", lon, lat, ve, vn, se, sn))
        corr.append(rho)
    return stations, corr


def write_psvelo(path, stations, corr):
    with open(path, "w") as f:
        for (name, lon, lat, ve, vn, se, sn), rho in zip(stations, corr):
            f.write(f"{lon:.6f} {lat:.6f} {ve:.6f} {vn:.6f} {se:.6f} {sn:.6f} {rho:.6f} {name}\n")


def write_csv(path, stations, corr):
    with open(path, "w") as f:
        f.write("Site,Lon,Lat,dE,dN,sE,sN,rho\n")
        for (name, lon, lat, ve, vn, se, sn), rho in zip(stations, corr):
            f.write(f"{name},{lon:.6f},{lat:.6f},{ve:.6f},{vn:.6f},{se:.6f},{sn:.6f},{rho:.6f}\n")


class Correlation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.stations, cls.corr = network()
        cls.correlated = cls.path("c.vel")
        cls.independent = cls.path("i.vel")
        cls.csv = cls.path("c.csv")
        write_psvelo(cls.correlated, cls.stations, cls.corr)
        write_psvelo(cls.independent, cls.stations, [0.0] * len(cls.stations))
        write_csv(cls.csv, cls.stations, cls.corr)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir.name, name)

    def best_fit(self, *args):
        table = self.path("t.csv")
        run("compute", *args, "--best-fit", "--table", table)
        with open(table, newline="") as f:
            (row,) = list(csv.DictReader(f))
        return {ours: float(row[ours]) for ours, _ in QUANTITIES}

    def oracle(self, corr=None):
        # The files hold mm/yr, the oracle and the table m/yr.
        metres = [(n, lon, lat, ve / 1e3, vn / 1e3, se / 1e3, sn / 1e3) for n, lon, lat, ve, vn, se, sn in self.stations]
        return independent_fit.strain_rate(metres, corr)

    def assert_agrees(self, fit, oracle, what):
        scale = max(abs(oracle["emax"]), abs(oracle["emin"]))
        for ours, theirs in QUANTITIES:
            # The grid and the oracle's tangent plane differ by a few parts in a million over 2 km,
            # with or without correlation; the correlations move the fit by a percent and more.
            self.assertLessEqual(abs(fit[ours] - oracle[theirs]), 1e-5 * scale,
                                 f"{what}: {ours} {fit[ours]!r} against the oracle's {oracle[theirs]!r}")

    def test_the_correlation_weighs_the_fit_as_generalised_least_squares(self):
        with_corr = self.best_fit(self.correlated)
        without = self.best_fit(self.independent)
        self.assert_agrees(with_corr, self.oracle(self.corr), "correlated")
        # The correlations matter: the two fits differ far beyond the agreement asked above.
        scale = max(abs(without["emax_per_yr"]), abs(without["emin_per_yr"]))
        self.assertGreater(max(abs(with_corr[q] - without[q]) for q, _ in QUANTITIES), 1e-2 * scale)
        # A CSV table with a correlation column gives the same fit as the psvelo file.
        from_csv = self.best_fit(self.csv, "--units", "mm/yr")
        for q, _ in QUANTITIES:
            self.assertEqual(from_csv[q], with_corr[q], q)

    def test_a_saved_document_keeps_the_correlations(self):
        document = self.path("c.ostrel")
        run("compute", self.correlated, "--best-fit", "--save", document)
        self.assertEqual(self.best_fit(document), self.best_fit(self.correlated))

    def test_convert_says_once_that_station_files_drop_the_correlations(self):
        done = run("convert", self.correlated, self.path("c.txt"), "--to", "LL")
        warnings = [line for line in done.stderr.splitlines() if "correlation" in line]
        self.assertEqual(len(warnings), 1, done.stderr)
        self.assertIn("12 stations", warnings[0])
        quiet = run("convert", self.path("c.txt"), self.path("again.txt"), "--to", "LL")
        self.assertNotIn("correlation", quiet.stderr)


if __name__ == "__main__":
    CLI = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
