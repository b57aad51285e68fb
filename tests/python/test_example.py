"""The example script runs as a user runs it: it computes the NorCal grid and, where matplotlib is
installed, draws it."""
import os
import subprocess
import sys

from conftest import EXAMPLES


def test_norcal_example(tmp_path):
    picture = tmp_path / "norcal.png"
    done = subprocess.run([sys.executable, os.path.join(EXAMPLES, "norcal_strain_grid.py"), str(picture)],
                          capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].startswith("284 stations, ") and "with a result" in lines[0]
    low, high = [float(w) for w in lines[1].split(":")[1].split()[0:3:2]]
    assert low < 0 < high  # the network both shortens and extends
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        assert lines[-1] == "matplotlib is not installed: no picture drawn"
        return
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
