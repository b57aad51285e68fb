"""Stations from a DataFrame or numpy arrays: the tidy table out equals ostrel-cli's --table on the
same stations written as a file, and the arrays are read in place."""
import warnings

import numpy as np
import pandas as pd
import pytest

import ostrel
from conftest import NORCAL, assert_same_table, cli_table


def norcal_frame():
    return pd.read_csv(NORCAL, sep=r"\s+", skiprows=1, header=None,
                       names=["name", "lon", "lat", "ve", "se", "vn", "sn"], dtype={"name": str})


@pytest.mark.parametrize("computation,args", [
    (lambda d: d.grid_dw("25:40"), ["--grid-dw", "25:40"]),
    (lambda d: d.delaunay(), ["--delaunay"]),
    (lambda d: d.at_stations("nn:8:60"), ["--at-stations", "nn:8:60"]),
], ids=["grid_dw", "delaunay", "at_stations"])
def test_station_file_as_dataframe(tmp_path, computation, args):
    """The NorCal station file (metres, LL) read with pandas gives the document the file gives."""
    doc = ostrel.from_dataframe(norcal_frame())
    assert (doc.station_count, doc.coordinates, doc.rates_per_year) == (284, "LL", False)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        ours = computation(doc)
    assert_same_table(ours, cli_table(tmp_path, NORCAL, *args))


def test_velocities_in_mm_per_year_with_own_column_names(tmp_path):
    """A GNSS solution in mm/yr with its own column names: the CLI reads the same table as CSV."""
    frame = norcal_frame()
    solution = pd.DataFrame({"Site": frame["name"], "Lon": frame["lon"] + 360.0, "Lat": frame["lat"],
                             "dE": frame["ve"] * 1000, "dN": frame["vn"] * 1000,
                             "sE": frame["se"] * 1000, "sN": frame["sn"] * 1000,
                             "rho": np.linspace(-0.3, 0.3, len(frame))})
    csv = tmp_path / "solution.csv"
    solution.to_csv(csv, index=False, float_format="%.17g")
    doc = ostrel.from_dataframe(solution, units="mm/yr", columns={
        "name": "Site", "lon": "Lon", "lat": "Lat", "ve": "dE", "vn": "dN", "se": "sE", "sn": "sN", "corr": "rho"})
    assert doc.rates_per_year
    ours = doc.best_fit()
    theirs = cli_table(tmp_path, csv, "--units", "mm/yr", "--columns",
                       "name=Site,lon=Lon,lat=Lat,ve=dE,vn=dN,se=sE,sn=sN,corr=rho", "--best-fit")
    assert "emax_per_yr" in ours.columns
    assert_same_table(ours, theirs)


def test_plain_coordinates_in_3d(tmp_path):
    """Plain 3D coordinates from arrays, against the same stations as a 3DXe station file."""
    rng = np.random.default_rng(7)
    xyz = rng.uniform(0, 100, size=(40, 3))
    gradient = np.array([[1e-3, 2e-4, 0], [-3e-4, 5e-4, 1e-4], [0, 2e-4, -4e-4]])
    u = xyz @ gradient.T + rng.normal(0, 1e-4, size=(40, 3))
    names = ["S%02d" % i for i in range(40)]
    path = tmp_path / "stations.txt"
    with open(path, "w") as f:
        f.write("Xe 3\n")
        for n, p, d in zip(names, xyz, u):
            f.write("%s %.17g %.17g %.17g %.17g 0.0001 %.17g 0.0001 %.17g 0.0001\n" % (n, *p, d[0], d[1], d[2]))
    err = np.full(40, 1e-4)
    doc = ostrel.from_arrays(xyz[:, 0], xyz[:, 1], u[:, 0], u[:, 1], z=xyz[:, 2], vu=u[:, 2],
                             se=err, sn=err, su=err, names=names, coordinates="")
    assert doc.dimension == 3
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        ours = doc.at_stations("nn:10:60")
    assert_same_table(ours, cli_table(tmp_path, path, "--at-stations", "nn:10:60"))


def test_strided_columns_are_read_in_place():
    """Columns of a 2D array (every fourth number) need no copy and give the same stations."""
    frame = norcal_frame()
    block = np.ascontiguousarray(frame[["lon", "lat", "ve", "vn"]].to_numpy())
    strided = ostrel.from_arrays(block[:, 0], block[:, 1], block[:, 2], block[:, 3])
    copied = ostrel.from_arrays(block[:, 0].copy(), block[:, 1].copy(), block[:, 2].copy(), block[:, 3].copy())
    pd.testing.assert_frame_equal(strided.best_fit(), copied.best_fit())
