"""gelvarn.speciate against the command line: gelvarn-deck, the program and
gelvarn-tables run as processes on the same table of analyses.

GELVARN_DECK is gelvarn-deck of the build tree (the other variables as in
test_run.py).  Every table of the run must be the one gelvarn-tables writes
from the report of the deck that gelvarn-deck writes, cell by cell, for the
table given as a path, as a DataFrame and as a list of dicts.
"""

import csv
import os
import pathlib
import subprocess

import pytest

import gelvarn
from test_run import EXE, SRC, TABLES, rows_of, same_cell

DECK = os.environ["GELVARN_DECK"]
WELLS = SRC / "examples" / "wells.csv"
THM = str(SRC / "GELVARN.THM")


def command_line(table, tmp, args=()):
    """{table name: (header, rows)} of gelvarn-deck | gelvarn | gelvarn-tables."""
    deck, report, out = tmp / "cli.inp", tmp / "cli.out", tmp / "cli-tables"
    p = subprocess.run([DECK, "--data", THM, *args, str(table), "-o", str(deck)],
                       capture_output=True, text=True)
    assert p.returncode == 0, p.stderr
    # The shipped data file by its name, as speciate names it in the report's heading.
    p = subprocess.run([EXE, "-d", "GELVARN.THM", str(deck), str(report)], capture_output=True,
                       cwd=tmp)
    assert p.returncode in (0, 2), p.stderr
    p = subprocess.run([TABLES, "--data", "GELVARN.THM", str(report), str(out)],
                       capture_output=True, cwd=tmp)
    assert p.returncode == 0, p.stderr
    tables = {}
    for f in out.glob("*.csv"):
        with open(f, newline="") as h:
            reader = csv.reader(h)
            tables[f.stem] = (next(reader), list(reader))
    return tables


def check_table(name, table, want):
    head, cells = want
    rows, columns = rows_of(table)
    if columns is not None:
        assert columns == head, name
    assert len(rows) == len(cells), name
    for k, (row, line) in enumerate(zip(rows, cells)):
        assert list(row) == head, (name, k)
        for column, cell in zip(head, line):
            # The run table names the report: the deck's .out on the command
            # line, "-" for the deck that speciate hands over as text.
            if name == "run" and column == "report":
                continue
            assert same_cell(cell, row[column]), (name, k, column, cell, row[column])


def check_all(summary, tables, want, table=WELLS):
    assert sorted(tables) == sorted(want)
    assert summary is tables["summary"]
    assert len(rows_of(summary)[0]) == len(dict_rows(table))  # one row per sample
    for name in want:
        check_table(name, tables[name], want[name])


def dict_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


# The options as keyword arguments and as gelvarn-deck's command line.
OPTIONS = [
    ({}, []),
    ({"below_detection": "half", "charge_balance": "Na", "deck_units": "mg/L"},
     ["--below-detection", "half", "--charge-balance", "Na", "--deck-units", "mg/L"]),
    ({"pe": 8.5, "temperature": 10, "below_detection": "limit", "charge_balance": "Na,Cl"},
     ["--pe", "8.5", "--temperature", "10", "--below-detection", "limit",
      "--charge-balance", "Na,Cl"]),
]


@pytest.mark.parametrize("options, args", OPTIONS)
def test_wells_as_a_path_and_a_data_frame_are_the_command_lines(options, args, tmp_path):
    pandas = pytest.importorskip("pandas")
    want = command_line(WELLS, tmp_path, args)
    with pytest.warns(UserWarning, match="columns not recognised"):
        summary, tables = gelvarn.speciate(str(WELLS), **options)
    check_all(summary, tables, want)
    with pytest.warns(UserWarning, match="columns not recognised"):
        summary, tables = gelvarn.speciate(pandas.read_csv(WELLS), name="wells.csv", **options)
    check_all(summary, tables, want)


def test_a_large_table_read_as_its_report_is_written_is_the_command_lines(tmp_path):
    # A deck of more than 16 kB has its report read while the run writes it.
    rows = dict_rows(WELLS)
    big = []
    for k in range(12):
        for r in rows:
            r = dict(r)
            r["Sample ID"] = "{}-{}".format(r["Sample ID"], k)
            r["pH (field)"] = "{:.2f}".format(float(r["pH (field)"]) + 0.05 * k)
            big.append(r)
    table = tmp_path / "big.csv"
    with open(table, "w", newline="", encoding="utf-8") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0]))
        w.writeheader()
        w.writerows(big)
    want = command_line(table, tmp_path)
    deck = (tmp_path / "cli.inp").read_text()
    assert len(deck) > 16384
    with pytest.warns(UserWarning):
        summary, tables = gelvarn.speciate(str(table))
    assert len(rows_of(summary)[0]) == len(big)
    for name in want:
        check_table(name, tables[name], want[name])
    r = gelvarn.run(deck, data="GELVARN.THM")
    assert r.report.encode() == (tmp_path / "cli.out").read_bytes()
    check_table("summary", r.tables["summary"], want["summary"])


def test_a_list_of_dicts_without_pandas(monkeypatch, tmp_path):
    want = command_line(WELLS, tmp_path)
    monkeypatch.setattr(gelvarn, "_pandas", None)
    with pytest.warns(UserWarning):
        summary, tables = gelvarn.speciate(dict_rows(WELLS), name="wells.csv")
    assert isinstance(summary, list) and isinstance(summary[0], dict)
    check_all(summary, tables, want)
    assert [r["sample_id"] for r in summary] == [r["Sample ID"] for r in dict_rows(WELLS)]


def test_cards_and_units_reach_the_deck(tmp_path):
    # Headers without units: mmol/L by units=; a SUMS block in every problem.
    table = tmp_path / "plain.csv"
    table.write_text("Sample,pH,Ca,Mg,Na,Cl,Alkalinity\nS1,7.3,1.2,0.4,2.0,1.5,3.1\n"
                     "S2,6.9,2.5,0.9,1.1,1.0,5.8\n")
    cards = tmp_path / "cards.txt"
    sums = "SUMS\nCaC-tot    2\n  37  38\n           0\n"
    cards.write_text(sums)
    want = command_line(table, tmp_path, ["--units", "mmol/L", "--cards", str(cards)])
    with pytest.warns(UserWarning, match='column C "Ca" gives no unit: taken as mmol/L'):
        summary, tables = gelvarn.speciate(str(table), units="mmol/L", cards=str(cards))
    for name in want:
        check_table(name, tables[name], want[name])
    assert "CaC-tot" in [r["sum"] for r in rows_of(tables["sums"])[0]]
    with pytest.warns(UserWarning):
        _, text = gelvarn.speciate(dict_rows(table), units="mmol/L", cards=sums,
                                   name="plain.csv")
    for name in want:
        check_table(name, text[name], want[name])


def test_a_bad_cell_is_an_input_error_naming_its_row_and_column(tmp_path):
    rows = [{"Sample": "A", "pH": 7.1, "Ca [mg/L]": 40, "Cl [mg/L]": 20},
            {"Sample": "B", "pH": 7.2, "Ca [mg/L]": "abc", "Cl [mg/L]": 22}]
    with pytest.raises(gelvarn.InputError) as e:
        gelvarn.speciate(rows)
    # gelvarn-deck's own messages for the same table as a file.
    table = tmp_path / "bad.csv"
    with open(table, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0]))
        w.writeheader()
        w.writerows(rows)
    p = subprocess.run([DECK, "--data", THM, str(table)], capture_output=True, text=True)
    assert p.returncode == 2 and p.stdout == ""
    assert str(e.value) == p.stderr.strip().replace(str(table), "frame")
    assert str(e.value).splitlines()[0] == \
        'gelvarn-deck: frame: row 3, column C ("Ca [mg/L]"): "abc" is not a number'
    assert e.value.run is None
    with pytest.raises(gelvarn.InputError) as e:
        gelvarn.speciate(str(table))
    assert str(e.value) == p.stderr.strip()
    # skip_bad_rows: the row is left out with gelvarn-deck's warning.
    with pytest.warns(UserWarning, match=r"row 3, column C"):
        summary, _ = gelvarn.speciate(rows, skip_bad_rows=True)
    assert [r["sample_id"] for r in rows_of(summary)[0]] == ["A"]


@pytest.mark.parametrize("options, message", [
    ({"deck_units": "foo"}, 'the deck unit "foo" is none of'),
    ({"units": "furlongs"}, '--units "furlongs" is not a concentration unit'),
    ({"below_detection": "some"}, "below_detection is zero, half or limit"),
    ({"pe": "high"}, "pe and temperature are numbers"),
])
def test_a_bad_option_is_a_value_error(options, message):
    with pytest.raises(ValueError, match=message):
        gelvarn.speciate([{"Sample": "A", "pH": 7, "Ca [mg/L]": 40}], **options)


def test_strict_refuses_a_column_not_recognised():
    rows = [{"Sample": "A", "pH": 7.1, "Colour": "clear", "Ca [mg/L]": 40, "Cl [mg/L]": 71}]
    with pytest.raises(gelvarn.InputError, match=r'frame: .*"Colour"'):
        gelvarn.speciate(rows, strict=True)
    with pytest.warns(UserWarning, match=r'columns not recognised, left out: C "Colour"'):
        gelvarn.speciate(rows)


def test_a_missing_table_is_an_os_error():
    with pytest.raises(FileNotFoundError):
        gelvarn.speciate(pathlib.Path("no/such/table.csv"))


def test_the_redox_forms_of_a_sheet_are_states_and_its_assumed_pe_is_said(tmp_path):
    # Nitrate, nitrite, ammonium, Fe2+, Fe3+ and sulfide held as measured;
    # the row without Eh has only its manganese split by the assumed pe,
    # said as gelvarn-deck says it and in the summary's warning column.
    sheet = SRC / "tests" / "tools" / "data" / "lab_redox.csv"
    want = command_line(sheet, tmp_path, [])
    with pytest.warns(UserWarning) as said:
        summary, tables = gelvarn.speciate(str(sheet))
    check_all(summary, tables, want, sheet)
    lines = [str(w.message) for w in said]
    assert ("gelvarn-deck: warning: {}: row 4: Mn given as a total without pe or Eh: its split "
            "between redox states rests on the assumed pe 4 (--pe)".format(sheet)) in lines
    rows = summary.to_dict("records") if hasattr(summary, "to_dict") else summary
    assert [r["warning"] or "" for r in rows] == ["", "", "pe 4 assumed for Mn"]
    totals = tables["totals"]
    totals = totals.to_dict("records") if hasattr(totals, "to_dict") else totals
    states = [t["element"] for t in totals if t["sample_id"] == "RED-1"]
    assert states[states.index("Fe"):states.index("Fe") + 3] == ["Fe", "Fe(III)", "Fe(II)"]
    assert "S(-II)" in states and "N(-III)" in states and "N(V)" not in states
