"""Refusals become ostrel.OstrelError carrying ostrel-cli's message: the file and line of bad input,
the row and column of a bad DataFrame value, the CLI's words for a bad method."""
import warnings

import numpy as np
import pandas as pd
import pytest

import ostrel
from conftest import NORCAL, run_cli


def cli_message(*args):
    done = run_cli(*args, check=False)
    assert done.returncode != 0
    return done.stderr.splitlines()[0].split(": ", 1)[1]  # without "ostrel-cli[ compute]: "


@pytest.mark.parametrize("text,where", [
    ("Xe 2 LL\nA -122.0 38.0 0.01 0.001 0.02 0.001\nB -122.5 95.0 0.01 0.001 0.02 0.001\n", ':3: latitude "95.0"'),
    ("Xe 2 LL\nA -122.0 38.0 0.01 0.001 0.02\n", ":2: 6 fields where a 2DXe station has 7"),
    ("Q 2 LL\nA -122.0 38.0 0.01 0.001 0.02 0.001\n", ":1: unknown station format keyword"),
    ("Xe 2 LL\nA -122.0 38.0 0.01 -0.001 0.02 0.001\n", ':2: error "-0.001"'),
], ids=["latitude", "fields", "header", "negative_error"])
def test_bad_station_file_names_file_and_line(tmp_path, text, where):
    path = tmp_path / "stations.txt"
    path.write_text(text)
    with pytest.raises(ostrel.OstrelError) as raised:
        ostrel.read(path)
    message = str(raised.value)
    assert message.startswith(str(path) + where)
    assert message == cli_message(path, "--best-fit")


def test_missing_file_and_bad_reading_options(tmp_path):
    with pytest.raises(ostrel.OstrelError, match="nowhere.txt"):
        ostrel.read(tmp_path / "nowhere.txt")
    with pytest.raises(ostrel.OstrelError) as raised:
        ostrel.read(NORCAL, units="furlongs")
    assert str(raised.value) == cli_message(NORCAL, "--units", "furlongs", "--best-fit")


@pytest.mark.parametrize("change,expected", [
    (lambda f: f.loc.__setitem__((2, "lat"), 95.0), 'DataFrame: row 3: latitude "95" (column lat) is outside -90..90'),
    (lambda f: f.loc.__setitem__((4, "se"), -1.0), 'DataFrame: row 5: error "-1" (column se) is negative'),
    (lambda f: f.__setitem__("corr", np.r_[np.zeros(len(f) - 1), 2.0]),
     "DataFrame: row 284: correlation 2 (column corr) is outside -1..1"),
], ids=["latitude", "negative_error", "correlation"])
def test_bad_dataframe_value_names_row_and_column(change, expected):
    frame = pd.read_csv(NORCAL, sep=r"\s+", skiprows=1, header=None,
                        names=["name", "lon", "lat", "ve", "se", "vn", "sn"])
    change(frame)
    with pytest.raises(ostrel.OstrelError) as raised:
        ostrel.from_dataframe(frame)
    assert str(raised.value).startswith(expected)


def test_dataframe_without_a_needed_column():
    with pytest.raises(ostrel.OstrelError, match="no column 'vn'"):
        ostrel.from_dataframe(pd.DataFrame({"lon": [1.0], "lat": [2.0], "ve": [0.1]}))


@pytest.mark.parametrize("call,args", [
    (lambda d: d.at_stations("nn:2"), ["--at-stations", "nn:2"]),
    (lambda d: d.at_stations("nn:2:50"), ["--at-stations", "nn:2:50"]),
    (lambda d: d.grid_nn("25:8"), ["--grid-nn", "25:8"]),
    (lambda d: d.grid_nn(spacing=25, neighbours=2.5, max_distance=60), ["--grid-nn", "25:2.5:60"]),
    (lambda d: d.grid_dw("0:40"), ["--grid-dw", "0:40"]),
    (lambda d: d.grid_dw("0.0001:40"), ["--grid-dw", "0.0001:40"]),
    (lambda d: d.delaunay(min_angle=75), ["--delaunay", "--min-angle", "75"]),
], ids=["nn_words", "nn_count", "grid_nn_words", "grid_nn_count", "grid_dw_spacing", "grid_too_fine", "min_angle"])
def test_bad_method_says_what_the_cli_says(norcal, call, args):
    with pytest.raises(ostrel.OstrelError) as raised:
        call(norcal)
    assert str(raised.value) == cli_message(NORCAL, *args)
    assert norcal.table().empty  # nothing was computed


def test_empty_product_raises_with_the_cli_message(tmp_path):
    path = tmp_path / "two.txt"
    path.write_text("Xe 2 LL\nA -122.0 38.0 0.01 0.001 0.02 0.001\nB -122.5 38.5 0.01 0.001 0.02 0.001\n")
    doc = ostrel.read(path)
    with pytest.raises(ostrel.OstrelError) as raised:
        doc.best_fit()
    assert str(raised.value) == cli_message(path, "--best-fit")


def test_points_without_any_result_raise(norcal):
    with pytest.raises(ostrel.OstrelError) as raised:
        norcal.at_points([(-100, 10)])
    assert str(raised.value) == cli_message(NORCAL, "--at-point", "-100:10")
    # One point with a result among them: the others are empty rows, told as warnings.
    with pytest.warns(RuntimeWarning, match="no result at point -100:10"):
        points = norcal.at_points([(-100, 10), (-122.2, 38.0)])
    assert list(points["emax"].isna()) == [True, False]


def test_write_failure_names_the_path(norcal, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        norcal.delaunay()
    for write in (norcal.write_results, norcal.write_table, norcal.save):
        with pytest.raises(ostrel.OstrelError, match="cannot write .*missing/out"):
            write(tmp_path / "missing" / "out")
    with pytest.raises(ostrel.OstrelError, match="--export-raster"):
        norcal.export_raster(tmp_path / "cells.tif")
