"""Each computation of the module gives the numbers, columns and empty rows of ostrel-cli's tidy
table for the same options, on the bundled NorCal velocities, and the same results file."""
import warnings

import pytest

import ostrel
from conftest import NORCAL, assert_same_table, cli_table, run_cli

# (the module's call, the same computation on the command line)
CASES = [
    ("best_fit", lambda d: d.best_fit(), ["--best-fit"]),
    ("best_fit_selected", lambda d: d.best_fit(select=["P181", "P188", "P198", "P200", "LUTZ"]),
     ["--select", "P181,P188,P198,P200,LUTZ", "--best-fit-selected"]),
    ("at_stations_nn", lambda d: d.at_stations("nn:8:60"), ["--at-stations", "nn:8:60"]),
    ("at_stations_nn_numbers", lambda d: d.at_stations(neighbours=8, max_distance=60), ["--at-stations", "nn:8:60"]),
    ("at_stations_dw", lambda d: d.at_stations(alpha=40), ["--at-stations", "dw:40"]),
    # The second point lies far outside the network: its row is kept empty.
    ("at_points", lambda d: d.at_points([(-122.2, 38.0), (-121.5, 39.2)], "nn:8:100"),
     ["--at-stations", "nn:8:100", "--at-point", "-122.2:38", "--at-point", "-121.5:39.2"]),
    ("delaunay", lambda d: d.delaunay(), ["--delaunay"]),
    ("delaunay_min_angle", lambda d: d.delaunay(min_angle=15), ["--delaunay", "--min-angle", "15"]),
    ("grid_nn", lambda d: d.grid_nn("25:8:60"), ["--grid-nn", "25:8:60"]),
    ("grid_nn_numbers", lambda d: d.grid_nn(spacing=25, neighbours=8, max_distance=60), ["--grid-nn", "25:8:60"]),
    ("grid_dw", lambda d: d.grid_dw("25:40"), ["--grid-dw", "25:40"]),
    ("grid_dw_everywhere", lambda d: (d.set_dw_everywhere(), d.grid_dw(spacing=30, alpha=40))[1],
     ["--dw-everywhere", "--grid-dw", "30:40"]),
]


@pytest.mark.parametrize("name,call,args", CASES, ids=[c[0] for c in CASES])
def test_computation_matches_cli(tmp_path, name, call, args):
    doc = ostrel.read(NORCAL)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        ours = call(doc)
    theirs = cli_table(tmp_path, NORCAL, *args)
    if name == "at_points":
        # The points' method comes from --at-stations, whose station rows the CLI table holds too.
        theirs = theirs[theirs["kind"] == ours["kind"].iloc[0]]
    assert_same_table(ours, theirs)
    # Best fits and points write calculation reports; the report of the call is the history's end.
    assert doc.history.endswith(ours.attrs["report"])
    assert bool(ours.attrs["report"]) == name.startswith(("best_fit", "at_points"))


def test_estimates_without_result_are_told_and_kept(norcal):
    with pytest.warns(RuntimeWarning, match=r"grid: \d+ of \d+ have no result"):
        grid = norcal.grid_dw("25:40")
    empty = grid["emax"].isna()
    assert 0 < empty.sum() < len(grid)
    assert grid.loc[empty, "x_deg"].notna().all()
    assert any("have no result" in m for m in grid.attrs["messages"])


def test_whole_run_writes_the_same_files(tmp_path):
    """Several computations in one document: the results file is byte for byte the CLI's, and the
    table of every estimate is the CLI's table of the same run."""
    doc = ostrel.read(NORCAL)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        doc.best_fit()
        doc.at_stations("nn:6:80")
        doc.grid_nn("40:6:80")
        doc.at_points([(-122.0, 38.5)])
    doc.write_results(tmp_path / "ours.txt")
    doc.write_table(tmp_path / "ours.csv")
    run_cli(NORCAL, "--best-fit", "--at-stations", "nn:6:80", "--grid-nn", "40:6:80", "--at-point", "-122:38.5",
            "--results", tmp_path / "theirs.txt", "--table", tmp_path / "theirs.csv")
    assert (tmp_path / "ours.txt").read_bytes() == (tmp_path / "theirs.txt").read_bytes()
    assert (tmp_path / "ours.csv").read_bytes() == (tmp_path / "theirs.csv").read_bytes()
    import pandas as pd
    assert_same_table(doc.table(), pd.read_csv(tmp_path / "theirs.csv", dtype={"name": str}))


def test_saved_document_reads_back(tmp_path):
    doc = ostrel.read(NORCAL)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        triangles = doc.delaunay()
    doc.save(tmp_path / "norcal.ostrel")
    again = ostrel.read(tmp_path / "norcal.ostrel")
    assert again.station_count == doc.station_count
    # The saved document keeps the strain of each triangle (not every covariance term: the second
    # invariant's error is recomputed from the saved errors).
    import pandas as pd
    kept = ["x_deg", "y_deg", "emax", "emin", "dilatation", "rotation_rad"]
    pd.testing.assert_frame_equal(again.table()[kept], triangles[kept], rtol=1e-9)
    # The CLI reads the module's document as its own.
    theirs = cli_table(tmp_path, tmp_path / "norcal.ostrel")
    assert_same_table(again.table(), theirs)
