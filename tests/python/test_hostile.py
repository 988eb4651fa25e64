"""The module held against what users hand it: sample ids a spreadsheet would
take for formulas, missing values of every kind, ids in a frame's index,
data files that are not files, a Ctrl-C during a long run, and no pandas.

The variables are those of test_run.py and test_frames.py.
"""

import csv
import os
import subprocess
import sys
import textwrap
import threading

import pytest

import gelvarn
from test_frames import DECK, THM, WELLS, check_table, command_line, dict_rows
from test_run import SRC, rows_of

# Sample ids that a spreadsheet reads as formulas, with some that it reads as
# numbers or text (the CSV files escape the first, the frames hold them all as given).
HOSTILE = ["=cmd|' /C calc'!A0", "+SUM(1)", "-x", "@x", "'quoted", "-1.5", "+3", "1e-5",
           "plain, comma", "-2+3", "=1+2\"q\"", "BH-01"]


def wells_rows(ids=None):
    rows = dict_rows(WELLS)[:len(ids) if ids else None]
    if ids:
        for r, i in zip(rows, ids):
            r["Sample ID"] = i
    return rows


def write_table(path, rows):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0]), lineterminator="\r\n")
        w.writeheader()
        w.writerows(rows)


# The module of these tests, for a child interpreter.
CHILD_ENV = dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(
    os.path.abspath(gelvarn.__file__))))


def column(table, name):
    return [r[name] for r in rows_of(table)[0]]


# ---------------------------------------------------------------------------
# Ids as given in the frames; the command line's CSV cells read back to them.

@pytest.mark.parametrize("reader", ["columns", "pandas", "no pandas"])
def test_hostile_ids_are_kept_as_given_in_the_frames(reader, tmp_path, monkeypatch):
    table = tmp_path / "hostile.csv"
    write_table(table, wells_rows(HOSTILE))
    want = command_line(table, tmp_path)  # gelvarn-deck | gelvarn | gelvarn-tables
    # The command line's summary has them escaped: a quote before each formula.
    head, cells = want["summary"]
    ids = [r[head.index("sample_id")] for r in cells]
    assert ids[:5] == ["'=cmd|' /C calc'!A0", "'+SUM(1)", "'-x", "'@x", "''quoted"]
    assert ids[5:8] == ["-1.5", "+3", "1e-5"]
    if reader == "no pandas":
        monkeypatch.setattr(gelvarn, "_pandas", None)
    elif reader == "pandas":  # pandas' CSV reader, as for a large table
        if gelvarn._pandas is None:
            pytest.skip("pandas is not installed")
        monkeypatch.setattr(gelvarn, "_READ_CSV_ROWS", 0)
    with pytest.warns(UserWarning):
        summary, tables = gelvarn.speciate(str(table))
    assert column(summary, "sample_id") == HOSTILE
    assert column(tables["problems"], "problem_title") == HOSTILE
    assert column(tables["description"], "sample_id") == HOSTILE
    for name in want:  # every cell, the CSV's unescaped
        check_table(name, tables[name], want[name])
    r = gelvarn.run((tmp_path / "cli.inp").read_text())
    assert column(r.tables["summary"], "sample_id") == HOSTILE


# ---------------------------------------------------------------------------
# Missing values of every kind are empty cells.

def test_missing_values_of_every_kind_are_empty_cells():
    pandas = pytest.importorskip("pandas")
    numpy = pytest.importorskip("numpy")
    rows = wells_rows()[:7]
    kinds = [None, float("nan"), numpy.nan, numpy.float32("nan"), pandas.NA, pandas.NaT,
             numpy.datetime64("NaT")]
    given = pandas.DataFrame(rows)
    given["F [mg/L]"] = pandas.Series(kinds, dtype=object)
    # Nullable columns hold pandas.NA.
    given["Cl [mg/L]"] = pandas.to_numeric(given["Cl [mg/L]"]).astype("Float64")
    given.loc[2, "Cl [mg/L]"] = pandas.NA
    given["Sample ID"] = given["Sample ID"].astype("string")
    empty = [dict(r) for r in rows]
    for r in empty:
        r["F [mg/L]"] = ""
    empty[2]["Cl [mg/L]"] = ""
    with pytest.warns(UserWarning):
        s_given, _ = gelvarn.speciate(given)
    with pytest.warns(UserWarning):
        s_empty, _ = gelvarn.speciate(empty)
    assert s_given.equals(s_empty)
    assert list(s_given["sample_id"]) == [r["Sample ID"] for r in rows]


# ---------------------------------------------------------------------------
# A named index is the sample id.

def test_a_named_index_is_the_sample_id():
    pandas = pytest.importorskip("pandas")
    frame = pandas.read_csv(WELLS)
    ids = list(frame["Sample ID"])
    with pytest.warns(UserWarning):
        want, _ = gelvarn.speciate(frame)
    assert list(want["sample_id"]) == ids
    with pytest.warns(UserWarning):
        by_index, _ = gelvarn.speciate(frame.set_index("Sample ID"))
    assert by_index.equals(want)
    # An index whose name is no id header of gelvarn-deck is the id all the same.
    measured = frame.drop(columns=["Date", "Lab code"])
    well = measured.set_index("Sample ID")
    well.index.name = "Well"
    with pytest.warns(UserWarning):
        by_well, _ = gelvarn.speciate(well)
    assert list(by_well["sample_id"]) == ids
    # An unnamed RangeIndex is no column: the ids come from the columns, as before.
    with pytest.warns(UserWarning):
        default, _ = gelvarn.speciate(measured)
    assert list(default["sample_id"]) == ids


def test_an_unnamed_index_of_texts_is_said_and_left_out():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame({"pH": [7.1, 7.3], "Ca [mg/L]": [40, 55], "Cl [mg/L]": [20, 30]},
                             index=["W1", "W2"])
    with pytest.warns(UserWarning, match="the frame's index has no name") as said:
        summary, _ = gelvarn.speciate(frame)
    assert any("no sample id column" in str(w.message) for w in said)
    assert list(summary["sample_id"]) == ["row 2", "row 3"]


@pytest.mark.parametrize("index, message", [
    ("pH", "the frame's index and one of its columns are both named 'pH'"),
    (["Sample", "Site"], r"the frame's index has 2 levels \(Sample, Site\)"),
])
def test_an_index_that_cannot_be_the_id_is_a_value_error(index, message):
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame({"Sample": ["A", "B"], "Site": ["x", "y"], "pH": [7.1, 7.2],
                              "Ca [mg/L]": [40, 42]})
    frame = frame.set_index(index)
    if index == "pH":
        frame["pH"] = [7.1, 7.2]
    with pytest.raises(ValueError, match=message):
        gelvarn.speciate(frame)


# ---------------------------------------------------------------------------
# A path that is not a regular file is refused at once.

def refused(call, path, tmp_path):
    """The OSError call raises, within seconds (a FIFO opened would wait)."""
    out = {}

    def target():
        try:
            call()
        except Exception as e:  # noqa: BLE001 (the test looks at what it is)
            out["error"] = e

    t = threading.Thread(target=target, daemon=True)
    t.start()
    t.join(10)
    if t.is_alive():  # release the open that waits, then fail
        fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK) if os.path.exists(path) else None
        if fd is not None:
            os.close(fd)
        pytest.fail("{} was opened and waited".format(path))
    return out.get("error")


@pytest.mark.parametrize("what", ["data", "deck", "speciate data", "table", "cards"])
@pytest.mark.parametrize("kind", ["fifo", "device", "directory"])
def test_a_path_that_is_not_a_regular_file_is_refused(what, kind, tmp_path):
    if kind == "fifo":
        path = str(tmp_path / "pipe")
        os.mkfifo(path)
    elif kind == "device":
        path = "/dev/null"
    else:
        path = str(tmp_path)
    deck = str(SRC / "examples" / "river.inp")
    rows = [{"Sample": "A", "pH": 7.1, "Ca [mg/L]": 40, "Cl [mg/L]": 71}]
    call = {"data": lambda: gelvarn.run(deck, data=path),
            "deck": lambda: gelvarn.run(path),
            "speciate data": lambda: gelvarn.speciate(rows, data=path),
            "table": lambda: gelvarn.speciate(path),
            "cards": lambda: gelvarn.speciate(rows, cards=path)}[what]
    e = refused(call, path, tmp_path)
    if kind == "directory":
        assert isinstance(e, IsADirectoryError), repr(e)
    else:
        assert isinstance(e, OSError), repr(e)
        text = "a FIFO" if kind == "fifo" else "a character device"
        assert "it is not a regular file ({})".format(text) in str(e)
    assert e.filename == path


# ---------------------------------------------------------------------------
# A Ctrl-C during a long run is raised between problems, long before its end.

INTERRUPTED = textwrap.dedent("""
    import os, signal, sys, threading, time, warnings
    import gelvarn
    deck = open(sys.argv[1]).read() * int(sys.argv[2])
    kind = sys.argv[3]
    def one():
        if kind == "run":
            gelvarn.run(deck)
        else:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                gelvarn.speciate(sys.argv[4])
    t = time.monotonic(); one(); whole = time.monotonic() - t
    after = whole / 10
    threading.Timer(after, lambda: os.kill(os.getpid(), signal.SIGINT)).start()
    t = time.monotonic()
    try:
        one()
        print("not interrupted", whole)
    except KeyboardInterrupt:
        print("interrupted", whole, time.monotonic() - t)
    r = gelvarn.run(deck[:deck.index("END") + 4])  # the next call is a whole run
    print("next", r.status, len(r.tables["problems"]))
""")


@pytest.mark.parametrize("kind", ["run", "speciate"])
def test_a_ctrl_c_is_a_keyboard_interrupt_between_problems(kind, tmp_path):
    table = tmp_path / "many.csv"
    rows = dict_rows(WELLS)
    write_table(table, [dict(r, **{"Sample ID": "{}-{}".format(r["Sample ID"], k)})
                        for k in range(150) for r in rows])
    deck = SRC / "tests" / "tools" / "data" / "wells.inp"
    p = subprocess.run([sys.executable, "-c", INTERRUPTED, str(deck), "800", kind, str(table)],
                       capture_output=True, text=True, cwd=tmp_path, timeout=300, env=CHILD_ENV)
    assert p.returncode == 0, p.stderr
    lines = p.stdout.splitlines()
    said = lines[0].split()
    assert said[0] == "interrupted", p.stdout
    whole, interrupted = float(said[1]), float(said[2])
    # Raised a tenth of the run in, checked at most every 20 ms: well before the end.
    assert interrupted < whole / 2, p.stdout
    assert lines[1] == "next 0 1", p.stdout
    assert sorted(os.listdir(tmp_path)) == ["many.csv"]  # nothing written beside it


# ---------------------------------------------------------------------------
# Without pandas, the tables are lists of dicts, said once.

NO_PANDAS = textwrap.dedent("""
    import sys, warnings
    sys.modules["pandas"] = None  # pandas does not import
    import gelvarn
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        for k in range(2):
            r = gelvarn.run(sys.argv[1])
            for name in r.tables:
                assert isinstance(r.tables[name], list)
    for w in said:
        print(w.category.__name__, w.filename, w.message)
""")


def test_without_pandas_it_is_said_once():
    p = subprocess.run([sys.executable, "-c", NO_PANDAS, str(SRC / "examples" / "river.inp")],
                       capture_output=True, text=True, env=CHILD_ENV)
    assert p.returncode == 0, p.stderr
    assert p.stdout.splitlines() == [
        "UserWarning <string> gelvarn: pandas does not import: the tables are lists of dicts, "
        "one a row (this is said once)"]
