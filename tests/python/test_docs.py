"""The worked example of docs/PYTHON.md, run as it stands: it must compute
the wells, leave none out, and draw its figure."""

import os
import re
import shutil
import subprocess
import sys

import pytest

from test_run import SRC

MARK = "<!-- the worked example: tests/python/test_docs.py runs this block as it stands -->"


def worked_example():
    text = (SRC / "docs" / "PYTHON.md").read_text(encoding="utf-8")
    at = text.index(MARK)
    m = re.compile(r"```python\n(.*?)```", re.S).search(text, at)
    return m.group(1)


def test_the_worked_example_runs_and_draws_its_figure(tmp_path):
    pytest.importorskip("pandas")
    pytest.importorskip("matplotlib")
    (tmp_path / "examples").mkdir()
    shutil.copy(SRC / "examples" / "wells.csv", tmp_path / "examples")
    (tmp_path / "example.py").write_text(worked_example(), encoding="utf-8")
    p = subprocess.run([sys.executable, "-W", "error::DeprecationWarning", "example.py"],
                       cwd=tmp_path, capture_output=True, text=True, env=dict(os.environ))
    assert p.returncode == 0, p.stderr
    assert p.stdout.startswith("0 analyses left out\n"), p.stdout
    assert "CaSO4" in p.stdout and "CaHCO3+" in p.stdout, p.stdout
    png = (tmp_path / "wells-si.png").read_bytes()
    assert png.startswith(b"\x89PNG") and len(png) > 10000
