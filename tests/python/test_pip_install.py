"""`pip install .` in a fresh virtual environment builds the module through pyproject.toml and the
project's CMake, and the installed module computes what the build tree's does. Needs
scikit-build-core, which this machine may lack (it is no Debian package): then skipped."""
import os
import subprocess
import sys
import warnings

import pytest

import ostrel
from conftest import NORCAL

SOURCE = os.environ.get("OSTREL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


def test_version_agrees_with_cmake():
    with open(os.path.join(SOURCE, "pyproject.toml")) as f:
        assert 'version = "%s"' % ostrel.__version__ in f.read()


def test_pip_install_into_a_virtual_environment(tmp_path):
    pytest.importorskip("scikit_build_core",
                        reason="scikit-build-core is not installed: pip install . cannot be tried here")
    venv = tmp_path / "venv"
    # The system's numpy and pandas serve the environment; the build uses the system's pybind11.
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-deps", SOURCE], check=True,
                   env=env, cwd=tmp_path)
    script = ("import ostrel, sys; doc = ostrel.read(sys.argv[1]); print(ostrel.__file__); "
              "print(repr(float(doc.best_fit()['dilatation'].iloc[0])))")
    out = subprocess.run([python, "-c", script, NORCAL], check=True, capture_output=True, text=True, env=env,
                         cwd=tmp_path).stdout.split()
    assert out[0].startswith(str(venv))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert float(out[1]) == float(ostrel.read(NORCAL).best_fit()["dilatation"].iloc[0])
