"""The Python module gelvarn against the program and gelvarn-tables.

Run from CTest (python/CMakeLists.txt) with PYTHONPATH on the module of the
build tree, GELVARN_SOURCE the source tree, GELVARN_EXE the program and
GELVARN_TABLES gelvarn-tables.  Each example runs through gelvarn.run and
through the program as a process; the report, the status, the messages and
every cell of every table must be the same.
"""

import concurrent.futures
import csv
import glob
import hashlib
import math
import os
import pathlib
import subprocess

import pytest

import gelvarn

SRC = pathlib.Path(os.environ["GELVARN_SOURCE"])
EXE = os.environ["GELVARN_EXE"]
TABLES = os.environ["GELVARN_TABLES"]
EXAMPLES = sorted(pathlib.Path(p).stem for p in glob.glob(str(SRC / "examples" / "*.inp")))
MINE = {"minewater", "zincwater"}  # the decks computed on GELVARN-MINE.THM

RIVER = ("MEAN RIVER WATER IN MG/L\n"
         " 9 15 2          7.5      8.45      15.0       1.0\n"
         "   4       15.0   5        4.1   6        6.3   7        2.3  13       13.1\n"
         "  14        7.8  15       58.4  16       11.2  17      0.226\n")
GOOD = "GOOD RIVER WATER\n0000000000 0 0\nSOLUTION 1\n" + RIVER + "END\n"
# Alkalinity with the pH from the charge balance: refused while computed.
REFUSED = ("ALKALINITY WITH PH FROM THE CHARGE BALANCE\n0100000000 0 0\nSOLUTION 1\n"
           + RIVER + "END\n")
# A card refused while it is read.
BAD_OPTION = "BAD OPTION CARD\n00000*0000 0 0\nSOLUTION 1\n" + RIVER + "END\n"


def data_of(name):
    # A shipped data file by its name, which the report's heading then gives: the program and
    # the module find it among the shipped files, as the examples are run.
    return "GELVARN-MINE.THM" if name in MINE else "GELVARN.THM"


def deck_of(name):
    return str(SRC / "examples" / (name + ".inp"))


def raw(text):
    return text.encode("utf-8", "surrogateescape")


def command_line(deck, data, tmp, keep_going=False):
    """(status, report bytes, standard error lines) of the program on deck."""
    report = tmp / "cli.out"
    args = [EXE, "-d", data] + (["-k"] if keep_going else []) + [deck, str(report)]
    p = subprocess.run(args, capture_output=True, cwd=tmp, env=dict(os.environ, LC_ALL="C"))
    assert p.stdout == b""
    return p.returncode, report.read_bytes(), p.stderr.decode("utf-8", "surrogateescape").splitlines()


# ---------------------------------------------------------------------------
# The examples: the report byte for byte, the status and the messages of the
# command line.

def test_every_example_is_there():
    assert len(EXAMPLES) == 13, EXAMPLES


@pytest.mark.parametrize("name", EXAMPLES)
def test_example_report_is_the_programs(name, tmp_path):
    r = gelvarn.run(deck_of(name), data=data_of(name))
    assert raw(r.report) == (SRC / "examples" / (name + ".out")).read_bytes()
    status, report, messages = command_line(deck_of(name), data_of(name), tmp_path)
    assert raw(r.report) == report
    assert r.status == status
    assert r.messages == messages


# ---------------------------------------------------------------------------
# The tables: every cell as gelvarn-tables writes it from the same report.

def unescaped(csv_cell):
    """A text cell of the CSV files as given: they put a single quote before a
    text that a spreadsheet would take for a formula, or that begins with one."""
    return csv_cell[1:] if csv_cell.startswith("'") else csv_cell


def same_cell(csv_cell, value):
    if isinstance(value, str):
        return unescaped(csv_cell) == value
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return csv_cell == ""
    return csv_cell != "" and float(csv_cell) == float(value)


def rows_of(table):
    """The rows of a table of Run.tables as lists of dicts."""
    if isinstance(table, list):
        return table, None
    return table.to_dict("records"), list(table.columns)


def check_tables(tables, report_path, data, tmp):
    out = tmp / "tables"
    p = subprocess.run([TABLES, "--data", data, str(report_path), str(out)], capture_output=True)
    assert p.returncode == 0, p.stderr
    files = sorted(f.stem for f in out.glob("*.csv"))
    assert sorted(tables) == files
    # The summary first: read alone from the report, before the others.
    for name in sorted(files, key=lambda f: f != "summary"):
        with open(out / (name + ".csv"), newline="") as f:
            reader = csv.reader(f)
            head = next(reader)
            want = list(reader)
        rows, columns = rows_of(tables[name])
        assert len(rows) == len(want), name
        if columns is not None:
            assert columns == head, name
        for k, (row, cells) in enumerate(zip(rows, want)):
            assert list(row) == head, (name, k)
            for column, cell in zip(head, cells):
                assert same_cell(cell, row[column]), (name, k, column, cell, row[column])


@pytest.mark.parametrize("name", EXAMPLES)
def test_example_tables_are_gelvarn_tables(name, tmp_path):
    r = gelvarn.run(deck_of(name), data=data_of(name))
    # The report as the program writes it beside its deck.
    check_tables(r.tables, SRC / "examples" / (name + ".out"), data_of(name), tmp_path)
    assert len(r.tables["problems"]) > 0
    assert len(r.tables["description"]) > 0


def test_tables_without_pandas_are_the_same_lists_of_dicts(monkeypatch, tmp_path):
    monkeypatch.setattr(gelvarn, "_pandas", None)
    r = gelvarn.run(deck_of("mixing"), data=data_of("mixing"))
    assert all(isinstance(t, list) for t in r.tables.values())
    assert isinstance(r.tables["description"][0], dict)
    check_tables(r.tables, SRC / "examples" / "mixing.out", data_of("mixing"), tmp_path)


def test_tables_are_made_when_first_looked_at():
    r = gelvarn.run(deck_of("river"))
    assert sorted(r.tables) == sorted(["run", "problems", "description", "steps", "totals",
                                       "species", "sums", "lookmin", "phases", "reaction",
                                       "messages", "summary"])
    assert r.tables._made == {}
    d = r.tables["description"]
    assert r.tables["description"] is d and list(r.tables._made) == ["description"]


def test_tables_are_typed():
    d = gelvarn.run(deck_of("seawater")).tables["description"]
    if isinstance(d, list):
        pytest.skip("pandas is not installed")
    assert d["ph"].dtype.kind == "f" and d["iterations"].dtype.kind == "i"
    assert d["sample_id"].dtype == object and d["problem_title"].dtype == object


# ---------------------------------------------------------------------------
# Errors: the exception, and the program's own message.

def test_a_refused_card_is_an_input_error_with_the_programs_message(tmp_path):
    deck = tmp_path / "bad.inp"
    deck.write_text(GOOD + BAD_OPTION)
    with pytest.raises(gelvarn.InputError) as e:
        gelvarn.run(str(deck))
    status, report, messages = command_line(str(deck), "GELVARN.THM", tmp_path)
    assert status == 1
    assert str(e.value) == "\n".join(messages).strip()
    assert 'bad.inp, LINE 10, COLUMN 6: "*" IS NOT AN INTEGER' in str(e.value)
    assert e.value.run.status == 1 and raw(e.value.run.report) == report
    # A deck given as text is named <deck> in the messages.
    with pytest.raises(gelvarn.InputError) as e:
        gelvarn.run(GOOD + BAD_OPTION)
    assert '<deck>, LINE 10, COLUMN 6: "*" IS NOT AN INTEGER' in str(e.value)


def test_a_failed_calculation_is_a_calculation_error_with_the_partial_tables(tmp_path):
    deck = tmp_path / "refused.inp"
    deck.write_text(GOOD + REFUSED + GOOD)
    with pytest.raises(gelvarn.CalculationError) as e:
        gelvarn.run(deck)
    status, report, messages = command_line(str(deck), "GELVARN.THM", tmp_path)
    run = e.value.run
    assert status == 1 and run.status == 1
    assert str(e.value) == "\n".join(messages).strip()
    assert "IT IS THEORETICALLY IMPOSSIBLE TO FIX THE ALKALINITY" in str(e.value)
    assert raw(run.report) == report
    problems, _ = rows_of(run.tables["problems"])
    assert [p["status"] for p in problems] == ["computed", "stopped"]
    # The partial tables are those gelvarn-tables reads from the cut report.
    deck.with_suffix(".out").write_bytes(report)
    check_tables(run.tables, deck.with_suffix(".out"), "GELVARN.THM", tmp_path)


def test_keep_going_returns_the_failure_in_the_run(tmp_path):
    deck = tmp_path / "refused.inp"
    deck.write_text(GOOD + REFUSED + GOOD)
    r = gelvarn.run(str(deck), keep_going=True)
    status, report, messages = command_line(str(deck), "GELVARN.THM", tmp_path, True)
    assert r.status == status == 3
    assert raw(r.report) == report and r.messages == messages
    problems, _ = rows_of(r.tables["problems"])
    assert [p["status"] for p in problems] == ["computed", "failed", "computed"]


@pytest.mark.parametrize("deck, data, error", [
    ("no/such/deck.inp", None, FileNotFoundError),
    (str(SRC / "examples"), None, IsADirectoryError),
    (str(SRC / "examples" / "seawater.inp"), "/no/such/data.thm", FileNotFoundError),
    (pathlib.Path("no-such-deck.inp"), None, FileNotFoundError),
])
def test_files_that_cannot_be_read_are_os_errors(deck, data, error):
    with pytest.raises(error) as e:
        gelvarn.run(deck, data=data)
    assert e.value.filename in (os.fspath(deck), data)


def test_a_bad_argument_type_is_a_type_error():
    with pytest.raises(TypeError):
        gelvarn.run(42)


# ---------------------------------------------------------------------------
# The deck and the data file as text or as paths; nothing on the console,
# nothing left in the temporary directory or the working directory.

def test_a_deck_as_text_and_as_a_path_give_the_same(tmp_path):
    path = gelvarn.run(deck_of("titration"))
    text = gelvarn.run((SRC / "examples" / "titration.inp").read_text(),
                       data=(SRC / "GELVARN.THM").read_text())
    # The heading names the data file: the shipped one by its name, a text as <data>.
    assert path.data_file == "GELVARN.THM" and text.data_file == "<data>"
    assert text.data_sha256 == path.data_sha256
    assert text.report == path.report.replace("NAMED GELVARN.THM.", "NAMED <data>.")
    assert text.status == path.status
    assert text.messages == path.messages
    for name in path.tables:
        a, b = path.tables[name], text.tables[name]
        if name == "run":  # the report's name: the deck's .out, or "-" for a text
            a, b = a.drop(columns="report"), b.drop(columns="report")
        if name in ("run", "summary"):  # the data file's name and where it was read
            a, b = a.drop(columns=["data_file", "data_found"]), b.drop(columns=["data_file", "data_found"])
            assert (text.tables[name]["data_found"] == "<data>").all(), name
        assert a.equals(b), name


def test_nothing_on_the_console_nothing_left_behind(tmp_path, monkeypatch, capfd):
    scratch, cwd = tmp_path / "tmp", tmp_path / "cwd"
    scratch.mkdir()
    cwd.mkdir()
    monkeypatch.setenv("TMPDIR", str(scratch))
    monkeypatch.chdir(cwd)
    gelvarn.run(deck_of("seawater"))
    gelvarn.run(GOOD, keep_going=True)
    with pytest.raises(gelvarn.CalculationError):
        gelvarn.run(GOOD + REFUSED)
    with pytest.raises(gelvarn.InputError):
        gelvarn.run(BAD_OPTION)
    out, err = capfd.readouterr()
    assert out == "" and err == ""
    assert list(scratch.iterdir()) == [] and list(cwd.iterdir()) == []


# ---------------------------------------------------------------------------
# Threads: four at once give what one gives.

def digest(r):
    return (r.report, r.status, r.messages,
            {k: (v.to_csv() if hasattr(v, "to_csv") else repr(v)) for k, v in r.tables.items()})


def test_four_threads_give_the_results_of_one():
    jobs = [(deck_of(n), data_of(n)) for n in EXAMPLES] * 3
    one = [digest(gelvarn.run(d, data=t)) for d, t in jobs]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        four = list(pool.map(lambda j: digest(gelvarn.run(j[0], data=j[1])), jobs))
    assert four == one


# ---------------------------------------------------------------------------
# version() and data_path().

def test_version_is_the_programs():
    p = subprocess.run([EXE, "-V"], capture_output=True, text=True)
    assert p.stdout.splitlines()[0] == "gelvarn " + gelvarn.version()


def test_data_path(monkeypatch, tmp_path):
    monkeypatch.delenv("GELVARN_THM", raising=False)
    assert os.path.samefile(gelvarn.data_path(), SRC / "GELVARN.THM")  # the build tree's
    mine = tmp_path / "MINE.THM"
    mine.write_bytes((SRC / "GELVARN-MINE.THM").read_bytes())
    monkeypatch.setenv("GELVARN_THM", str(mine))
    assert gelvarn.data_path() == str(mine)
    r = gelvarn.run(deck_of("zincwater"))
    # The heading names the file by GELVARN_THM's value; the Run holds its name and hash.
    kept = (SRC / "examples" / "zincwater.out").read_bytes()
    assert raw(r.report) == kept.replace(b"NAMED GELVARN-MINE.THM.", b"NAMED " + raw(str(mine)) + b".")
    assert r.data_file == str(mine)
    assert r.data_sha256 == hashlib.sha256(mine.read_bytes()).hexdigest()


def test_pandas_reader_and_the_column_builder_make_the_same_frames(monkeypatch):
    # Large tables go through pandas' CSV reader, small ones are built column
    # by column: both must give the same values and types.
    if gelvarn._pandas is None:
        pytest.skip("pandas is not installed")
    for name in EXAMPLES:
        r = gelvarn.run(deck_of(name), data=data_of(name))
        texts = {k: gelvarn._decode(r.tables._text(k)) for k in r.tables}
        for k, text in texts.items():
            if text.count("\n") < 2:
                continue
            small = gelvarn._small_frame(text, gelvarn._pandas)
            monkeypatch.setattr(gelvarn, "_READ_CSV_ROWS", 0)
            large = gelvarn._frame(text, gelvarn._pandas)
            monkeypatch.undo()
            assert list(small.dtypes) == list(large.dtypes), (name, k)
            assert small.equals(large), (name, k)
