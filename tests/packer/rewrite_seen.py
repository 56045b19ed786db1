"""A packing run started and caught in the middle of a rewrite, for the tests
that act while quern-pack works."""
import os
import subprocess
import time


def start_until_rewrite(pack, folder, base, timeout=60):
    """Starts PACK in FOLDER and returns it once a working file of a rewrite
    stands in BASE; fails if the run ends first or none shows in TIMEOUT s."""
    run = subprocess.Popen([pack], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + timeout
    while not any(n.endswith(".qrn-new") or n.startswith("$$$") for n in os.listdir(base)):
        if run.poll() is not None:
            raise AssertionError("the run ended before its rewrite was seen")
        if time.monotonic() >= deadline:
            run.kill()
            raise AssertionError("no rewrite was seen in %d s" % timeout)
        time.sleep(0.001)
    return run
