"""Long computations release the interpreter lock, so that other Python threads run meanwhile, and
stop at Ctrl+C (KeyboardInterrupt) leaving the document as it was."""
import os
import signal
import subprocess
import sys
import threading
import time

import pytest

import ostrel
from conftest import EXAMPLES

SOURCE = os.environ.get("OSTREL_SOURCE_DIR", os.path.join(EXAMPLES, ".."))


@pytest.fixture(scope="module")
def many_stations(tmp_path_factory):
    path = tmp_path_factory.mktemp("stations") / "stations.txt"
    subprocess.run([sys.executable, os.path.join(SOURCE, "bench", "make_stations.py"), "20000", str(path)], check=True)
    return path


def test_other_threads_run_during_a_computation(many_stations):
    doc = ostrel.read(many_stations)
    counted = []
    stop = threading.Event()

    def count():
        n = 0
        while not stop.is_set():
            n += 1
        counted.append(n)

    thread = threading.Thread(target=count)
    start = time.monotonic()
    thread.start()
    cells = doc.grid_dw("50:40")
    stop.set()
    thread.join()
    elapsed = time.monotonic() - start
    assert len(cells) == 400 and cells["emax"].notna().all()
    # A thread that never got the lock would count nothing; this one counts freely while the
    # grid is computed (millions a second when it runs at all).
    assert counted[0] > 10000 * elapsed, (counted, elapsed)


CHILD = r"""
import sys, time, warnings
import ostrel
warnings.simplefilter("ignore")
doc = ostrel.read(sys.argv[1])
print("computing", flush=True)
start = time.monotonic()
try:
    doc.grid_dw("2:80")
    print("finished %.2f" % (time.monotonic() - start), flush=True)
except KeyboardInterrupt:
    print("interrupted %.2f %d" % (time.monotonic() - start, len(doc.table())), flush=True)
"""


def test_ctrl_c_stops_a_long_grid(many_stations):
    """A grid of 250,000 cells weighted over 20,000 stations takes minutes; Ctrl+C ends it at once,
    with no cell kept."""
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(many_stations)], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline().strip() == "computing"
        time.sleep(1.5)
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
        stopped_after = time.monotonic() - sent
    finally:
        if child.poll() is None:
            child.kill()
    assert out.startswith("interrupted"), (out, err)
    assert out.split()[2] == "0"  # the document holds no cell of the stopped grid
    assert stopped_after < 10
