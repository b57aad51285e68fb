"""The computation settings of the module (frame, errors and their method, 3D slices, 3D data as
2D, scaled errors, the cells' outline, the outlier screen, the comparison of grid methods) give the
table ostrel-cli gives with the matching options, and the same messages."""
import os
import warnings

import pytest

import ostrel
from conftest import EXAMPLES, NORCAL, assert_same_table, cli_table, run_cli

THREE_D = os.path.join(EXAMPLES, "formats", "3DXe.txt")
BAY = os.path.join(EXAMPLES, "bay.txt")


@pytest.fixture(scope="module")
def shifted(tmp_path_factory):
    """NorCal with one station's east velocity 20 mm/yr off: the outlier screen names it."""
    lines = open(NORCAL).read().splitlines()
    fields = lines[3].split("\t")
    fields[3] = "%.6f" % (float(fields[3]) + 0.020)
    lines[3] = "\t".join(fields)
    path = tmp_path_factory.mktemp("shifted") / "norcal_shifted.txt"
    path.write_text("\n".join(lines) + "\n")
    return str(path)


def best_fit(d):
    return d.best_fit()


# (name, input, keyword settings of read, the computation, the same run's options on the command line)
CASES = [
    ("frame_final", NORCAL, dict(frame="f"), lambda d: d.at_stations("nn:8:60"),
     ["--frame", "f", "--at-stations", "nn:8:60"]),
    ("two_sigma", NORCAL, dict(errors="2s"), best_fit, ["--errors", "2s", "--best-fit"]),
    ("perturbation", NORCAL, dict(error_method="perturbation"), lambda d: d.grid_nn("40:8:80"),
     ["--error-method", "perturbation", "--grid-nn", "40:8:80"]),
    ("scale_errors", NORCAL, dict(scale_errors=True), lambda d: d.delaunay(), ["--scale-errors", "--delaunay"]),
    ("as_2d", THREE_D, dict(as_2d=True), best_fit, ["--as-2d", "--best-fit"]),
    ("slice_avgz", THREE_D, dict(slice="avgZ"), best_fit, ["--slice", "avgZ", "--best-fit"]),
    ("slice_xz", THREE_D, dict(slice="XZ", datum=0.5, width=1), best_fit,
     ["--slice", "XZ", "--datum", "0.5", "--width", "1", "--best-fit"]),
    ("inclined", THREE_D, dict(inclined=(0.5, 0.5, 0.5, 30, 60, 1)), best_fit,
     ["--inclined", "0.5:0.5:0.5:30:60:1", "--best-fit"]),
    ("inclined_text", THREE_D, dict(inclined="0.5:0.5:0.5:30:60:1", frame="f"), best_fit,
     ["--frame", "f", "--inclined", "0.5:0.5:0.5:30:60:1", "--best-fit"]),
    ("outline_grid", NORCAL, {}, lambda d: d.grid_dw("25:40", outline=BAY), ["--grid-dw", "25:40", "--outline", BAY]),
    ("outline_triangles", NORCAL, {}, lambda d: d.delaunay(outline=BAY), ["--delaunay", "--outline", BAY]),
    ("flag_outliers", "SHIFTED", dict(flag_outliers=True), lambda d: d.at_stations("nn:8:60"),
     ["--flag-outliers", "--at-stations", "nn:8:60"]),
    ("deactivate_outliers", "SHIFTED", dict(deactivate_outliers=True), best_fit,
     ["--deactivate-outliers", "--best-fit"]),
    ("grid_compare", NORCAL, {}, lambda d: d.grid_compare("25:8:60", "25:40", min_angle=10),
     ["--grid-nn", "25:8:60", "--grid-dw", "25:40", "--grid-compare", "--min-angle", "10"]),
    ("grid_compare_outline", NORCAL, {}, lambda d: d.grid_compare((25, 6, 60), (25, 40), outline=BAY),
     ["--grid-nn", "25:6:60", "--grid-dw", "25:40", "--grid-compare", "--outline", BAY]),
]


def cli_messages(done):
    """ostrel-cli's lines on standard error without the program's name."""
    out = []
    for line in done.stderr.splitlines():
        for prefix in ("ostrel-cli compute: ", "ostrel-cli: "):
            if line.startswith(prefix):
                line = line[len(prefix):]
                break
        out.append(line)
    return out


@pytest.mark.parametrize("name,source,settings,call,args", CASES, ids=[c[0] for c in CASES])
def test_setting_matches_cli(tmp_path, shifted, name, source, settings, call, args):
    source = shifted if source == "SHIFTED" else source
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        ours = call(ostrel.read(source, **settings))
    theirs = cli_table(tmp_path, source, *args)
    assert_same_table(ours, theirs[theirs["kind"] == ours["kind"].iloc[0]])
    done = run_cli(source, *args, "--results", tmp_path / "r.txt")
    assert sorted(str(w.message) for w in told) == sorted(cli_messages(done))


def test_outliers_are_named_and_flagged(shifted):
    doc = ostrel.read(shifted)
    station = open(shifted).read().splitlines()[3].split("\t")[0]
    with pytest.warns(RuntimeWarning, match=station):
        assert doc.flag_outliers() == [station]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # stations without enough neighbours
        rows = doc.at_stations("nn:8:60")
    assert list(rows.loc[rows["outlier"] == 1, "name"]) == [station]


# (settings, the CLI's message); each refused before anything changes.
REFUSALS = [
    (dict(frame="x"), "--frame takes i or f"),
    (dict(errors="3s"), "--errors takes 1s or 2s"),
    (dict(error_method="bootstrap"), "--error-method takes propagated or perturbation"),
    (dict(slice="xy"), "--slice takes XY, XZ, YZ or avgZ"),
    (dict(slice="XY"), "slice options need 3D data"),
    (dict(datum=0.5), "slice options need 3D data"),
    (dict(as_2d=True), "--as-2d needs 3D data"),
    (dict(inclined=(1, 2, 3)), "--inclined takes X:Y:Z:STRIKE:DIP:WIDTH"),
    (dict(inclined="1:2:x:4:5:6"), "--inclined takes X:Y:Z:STRIKE:DIP:WIDTH"),
]


@pytest.mark.parametrize("settings,message", REFUSALS, ids=[m for _, m in REFUSALS])
def test_bad_settings_raise_the_cli_message(settings, message):
    with pytest.raises(ostrel.OstrelError, match=message.replace("+", r"\+")):
        ostrel.read(NORCAL, **settings)
    doc = ostrel.read(NORCAL)
    with pytest.raises(ostrel.OstrelError):
        doc.configure(**dict({"errors": "2s"}, **settings))
    # Nothing of the refused call is applied, the valid setting beside it neither.
    assert "(1 sigma errors shown below)" in doc.best_fit().attrs["report"]


def test_outline_refusals_name_the_file(tmp_path):
    two_points = tmp_path / "two.txt"
    two_points.write_text("Ostrelpolygon\tLL\n-122 38\n-121 38\nend\n")
    doc = ostrel.read(NORCAL)
    with pytest.raises(ostrel.OstrelError, match=str(two_points) + ": the outline needs a polygon of at least"):
        doc.grid_dw("25:40", outline=two_points)
    with pytest.raises(ostrel.OstrelError, match=r"--outline needs a horizontal view"):
        ostrel.read(THREE_D, slice="XZ").delaunay(outline=BAY)
    with pytest.raises(ostrel.OstrelError, match="different spacings"):
        doc.grid_compare("25:8:60", "30:40")
