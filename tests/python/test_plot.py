"""Pictures of the map drawn from Python are ostrel-cli's pictures for the same computations and
plot options on the NorCal velocities, byte for byte (PDF and EPS apart from their creation date),
and a bad option is refused with the CLI's message, writing nothing."""
import os
import re
import warnings

import pytest

import ostrel
from conftest import EXAMPLES, NORCAL, run_cli

COAST = os.path.join(EXAMPLES, "norcal_coastline.geojson")


def undated(data):
    """The picture without the creation date that PDF and EPS files carry."""
    return re.sub(rb"(/CreationDate \(D:\d+Z?\)|%%CreationDate: [^\n]*)", b"", data)


# (name, the computation, then the plot's keyword arguments and the same run's options on the command
# line; the picture's and scale bar's names are filled in)
CASES = [
    ("grid_svg_overlay_title", lambda d: d.grid_dw("25:40"), ["--grid-dw", "25:40"],
     dict(color_by="dilatation", limits="robust", title="NorCal", overlay=[COAST + ":steelblue:0.5"]),
     ["--overlay", COAST + ":steelblue:0.5", "--color-by", "dilatation", "--limits", "robust", "--title", "NorCal"],
     "svg", "png"),
    ("triangles_png_layers_limits", lambda d: d.delaunay(min_angle=10), ["--delaunay", "--min-angle", "10"],
     dict(size=(640, 480), show=["labels", "ellipses"], hide="stations", ramp=2, glyph_scale="fixed", labels="all",
          limits=(-1e-7, 1e-7), hide_insignificant=True),
     ["--size", "640x480", "--show", "labels,ellipses", "--hide", "stations", "--ramp", "2", "--glyph-scale",
      "fixed", "--labels", "all", "--limits=-1e-07:1e-07", "--hide-insignificant"],
     "png", None),
    ("stations_pdf", lambda d: d.at_stations("nn:8:60"), ["--at-stations", "nn:8:60"],
     dict(show="atstations", hide=["frame", "legend"], glyph_scale="auto", overlay=(COAST, "#1f4e79", 1.2)),
     ["--show", "atstations", "--hide", "frame,legend", "--glyph-scale", "auto", "--overlay", COAST + ":#1f4e79:1.2"],
     "pdf", None),
    ("grid_eps_scale_bar", lambda d: d.grid_nn("40:8:80"), ["--grid-nn", "40:8:80"],
     dict(color_by="shear", limits="symmetric", show="colorscale"),
     ["--color-by", "shear", "--limits", "symmetric", "--show", "colorscale"],
     "eps", "eps"),
]


@pytest.mark.parametrize("name,compute,cli_compute,options,cli_options,ext,bar", CASES, ids=[c[0] for c in CASES])
def test_plot_is_the_cli_picture(tmp_path, name, compute, cli_compute, options, cli_options, ext, bar):
    doc = ostrel.read(NORCAL)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        compute(doc)
    ours, theirs = tmp_path / ("ours." + ext), tmp_path / ("theirs." + ext)
    kwargs = dict(options)
    extra = []
    if bar:
        kwargs["scale_bar"] = tmp_path / ("ours_bar." + bar)
        extra = ["--scale-bar", tmp_path / ("theirs_bar." + bar)]
    doc.plot(ours, **kwargs)
    run_cli(NORCAL, *cli_compute, *cli_options, "--plot", theirs, *extra, "--results", tmp_path / "r.txt")
    assert undated(ours.read_bytes()) == undated(theirs.read_bytes())
    if bar:
        assert undated(kwargs["scale_bar"].read_bytes()) == undated(extra[1].read_bytes())


def test_plotting_again_draws_the_same_picture_with_one_of_each_overlay(tmp_path):
    doc = ostrel.read(NORCAL)
    doc.plot(tmp_path / "a.svg", overlay=[COAST])
    doc.plot(tmp_path / "b.svg", overlay=[COAST])
    assert (tmp_path / "a.svg").read_bytes() == (tmp_path / "b.svg").read_bytes()
    run_cli(NORCAL, "--overlay", COAST, "--plot", tmp_path / "c.svg")
    assert (tmp_path / "a.svg").read_bytes() == (tmp_path / "c.svg").read_bytes()


# (keyword arguments, the CLI's message)
REFUSALS = [
    (dict(), "--plot takes a file ending in .pdf, .eps, .svg or .png", "map.jpg"),
    (dict(size=(8, 600)), "--size takes WxH, each from 16 to 20000", None),
    (dict(show="coastline"), "unknown layer 'coastline' in --show", None),
    (dict(color_by="strain"), "unknown quantity 'strain' for --color-by", None),
    (dict(ramp=4), "--ramp takes 0 to 3", None),
    (dict(limits=(1, 0)), "--limits takes auto, symmetric, robust or MIN:MAX with MIN below MAX", None),
    (dict(glyph_scale="large"), "--glyph-scale takes auto or fixed", None),
    (dict(labels="some"), "--labels takes thinned or all", None),
    (dict(scale_bar="bar.png"), "bar.png: no cell has a value to colour", None),
    (dict(overlay="missing.gpkg:notacolour"), "'notacolour' is not a colour", None),
]


@pytest.mark.parametrize("kwargs,message,name", REFUSALS, ids=[m for _, m, _ in REFUSALS])
def test_bad_plot_options_raise_the_cli_message_and_write_nothing(tmp_path, kwargs, message, name):
    doc = ostrel.read(NORCAL)
    if "scale_bar" in kwargs:
        kwargs = dict(kwargs, scale_bar=tmp_path / kwargs["scale_bar"])
    with pytest.raises(ostrel.OstrelError, match=re.escape(message)):
        doc.plot(tmp_path / (name or "map.png"), **kwargs)
    assert list(tmp_path.iterdir()) == []


def test_unwritable_picture_is_reported(tmp_path):
    with pytest.raises(ostrel.OstrelError, match=re.escape(str(tmp_path / "missing" / "map.png"))):
        ostrel.read(NORCAL).plot(tmp_path / "missing" / "map.png")
