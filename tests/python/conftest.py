"""What the module's tests share: the ostrel-cli program of the same build, the bundled examples and
a runner that gives the CLI's tidy table as pandas reads it."""
import os
import subprocess

import pandas as pd
import pytest

CLI = os.environ.get("OSTREL_CLI", "ostrel-cli")
EXAMPLES = os.environ.get("OSTREL_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
NORCAL = os.path.join(EXAMPLES, "norcal_gnss_velocities_m.txt")


def run_cli(*args, check=True):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([CLI, "compute", *map(str, args)], capture_output=True, text=True, env=env)
    if check and done.returncode != 0:
        raise AssertionError("ostrel-cli compute %s failed: %s" % (" ".join(map(str, args)), done.stderr))
    return done


def cli_table(tmp_path, *args):
    """The tidy table of `ostrel-cli compute ARGS --table`, read as a user reads it."""
    path = tmp_path / "cli-table.csv"
    run_cli(*args, "--table", path)
    return pd.read_csv(path, dtype={"name": str})


def assert_same_table(ours, theirs):
    """Same columns, rows and numbers (the text holds ten significant digits), empty where empty."""
    assert list(ours.columns) == list(theirs.columns)
    assert len(ours) == len(theirs)
    assert list(ours["kind"]) == list(theirs["kind"])
    assert list(ours["name"]) == list(theirs["name"])
    numbers = [c for c in ours.columns if c not in ("kind", "name")]
    pd.testing.assert_frame_equal(ours[numbers].reset_index(drop=True).astype(float),
                                  theirs[numbers].reset_index(drop=True).astype(float),
                                  check_exact=False, rtol=1e-9, atol=1e-300)
    # Counts are whole numbers where every row has one, as pandas reads them from the text.
    if "stations_used" in ours and ours["stations_used"].notna().all():
        assert ours["stations_used"].dtype.kind == "i"


@pytest.fixture
def norcal():
    import ostrel
    return ostrel.read(NORCAL)
