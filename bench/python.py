#!/usr/bin/python3
"""The Python module against the command line, on the same analyses.

    bench/python.py [BUILD] [N]      (default build-release and 10000)

Makes a table of N ground-water analyses (a fixed seed; waters like those of
the benchmark deck, bench/analysis.tmpl: pH 6.5 to 8.5, each major ion 0.3 to
3 mmol/L, a few traces, written as a laboratory writes them: mg/L and µg/L,
bicarbonate, Eh in mV, 15 C) and computes it

  in process:        gelvarn.speciate(frame) -> the summary, one row a sample
  on the command line: gelvarn-deck TABLE -o DECK; gelvarn DECK REPORT;
                     gelvarn-tables REPORT DIR (summary.csv among them)
  and the deck alone: gelvarn.run(DECK) against gelvarn DECK REPORT

and checks that both give the same summary, cell for cell.  Then one small
analysis, many times over: gelvarn.run of its deck (the report), the same
with its summary as a DataFrame, speciate of one row, and the program run
as a process on the deck, with the start of a process alone (a program
that does nothing) for scale.  Every time is the best of REPS repetitions
(default 3, REPS in the environment), each repetition making every
measurement once, in turn; runs are pinned to one core with taskset when
CPU is set.  The figures go to docs/PERFORMANCE.md by hand.
"""

import csv
import os
import random
import subprocess
import sys
import tempfile
import time
import warnings

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SRC, "build-release"))
N = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
REPS = int(os.environ.get("REPS", "3"))
sys.path.insert(0, os.path.join(BUILD, "python"))

import pandas  # noqa: E402

import gelvarn  # noqa: E402

THM = os.path.join(SRC, "GELVARN.THM")
EXE = os.path.join(BUILD, "gelvarn")
DECK = os.path.join(BUILD, "tools", "gelvarn-deck")
TABLES = os.path.join(BUILD, "tools", "gelvarn-tables")
PIN = ["taskset", "-c", os.environ["CPU"]] if os.environ.get("CPU") else []

# Formula weights (g/mol) of what the columns report.
WEIGHT = {"Ca": 40.078, "Mg": 24.305, "Na": 22.990, "K": 39.098, "Cl": 35.453,
          "SO4": 96.06, "NO3": 62.004, "HCO3": 61.017, "SiO2": 60.084}


def analyses(n, seed=1):
    """n waters: pH 6.5 to 8.5, each major ion 0.3 to 3 mmol/L, fixed traces."""
    rnd = random.Random(seed)
    rows = []
    for k in range(n):
        row = {"Sample": "W{:05d}".format(k + 1), "pH": round(rnd.uniform(6.5, 8.5), 2),
               "Temp [°C]": 15.0, "Eh [mV]": round(rnd.uniform(300, 450))}
        for ion in ("Ca", "Mg", "Na", "K", "Cl", "SO4", "NO3", "HCO3"):
            row[ion + " [mg/L]"] = round(rnd.uniform(0.3, 3.0) * WEIGHT[ion], 2)
        row["SiO2 [mg/L]"] = round(rnd.uniform(0.1, 0.5) * WEIGHT["SiO2"], 2)
        row.update({"Fe [µg/L]": 20, "Mn [µg/L]": 5, "Sr [mg/L]": 0.4, "F [mg/L]": 0.2,
                    "B [mg/L]": 0.05, "Ba [µg/L]": 40})
        rows.append(row)
    return pandas.DataFrame(rows)


def interleaved(jobs, reps=REPS):
    """The best time of a call of each job, (what, f, calls): each repetition
    makes the calls of every job in turn, so that a change in the machine's
    load reaches them all."""
    times = {what: [] for what, _, _ in jobs}
    for _ in range(reps):
        for what, f, calls in jobs:
            t = time.perf_counter()
            for _ in range(calls):
                f()
            times[what].append((time.perf_counter() - t) / calls)
    return {what: min(t) for what, t in times.items()}


def sh(*args):
    subprocess.run(PIN + list(args), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def same_summary(frame, path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    head, rows = rows[0], rows[1:]
    assert list(frame.columns) == head, "the columns differ"
    assert len(frame) == len(rows), "the rows differ"
    records = frame.to_dict("records")
    for k, (rec, cells) in enumerate(zip(records, rows)):
        for c, cell in zip(head, cells):
            v = rec[c]
            if isinstance(v, str):
                ok = v == cell
            elif v != v:
                ok = cell == ""
            else:
                ok = cell != "" and float(cell) == float(v)
            assert ok, (k, c, cell, v)


def main():
    if PIN:
        os.sched_setaffinity(0, {int(os.environ["CPU"])})
    warnings.simplefilter("ignore")  # gelvarn-deck's notes on the columns taken
    frame = analyses(N)
    work = tempfile.mkdtemp(prefix="gelvarn-bench-")
    table = os.path.join(work, "analyses.csv")
    frame.to_csv(table, index=False)
    print("== {} analyses ({} columns), {} repetitions, core {}".format(
        N, len(frame.columns), REPS, os.environ.get("CPU", "any")))

    deck, report, out = (os.path.join(work, f) for f in ("analyses.inp", "analyses.out", "t"))
    sh(DECK, "--data", THM, table, "-o", deck)
    got = {}

    def speciate():
        got["summary"] = gelvarn.speciate(frame, data=THM)[0]

    def speciate_all():
        _, tables = gelvarn.speciate(frame, data=THM)
        for name in tables:
            tables[name]

    jobs = [
        ("in process   speciate(frame)", speciate, 1),
        ("in process   speciate, then every table", speciate_all, 1),
        ("in process   gelvarn.run(DECK).report", lambda: gelvarn.run(deck, data=THM).report, 1),
        ("in process   gelvarn.run(DECK).tables['summary']",
         lambda: gelvarn.run(deck, data=THM).tables["summary"], 1),
        ("command line gelvarn-deck TABLE -o DECK",
         lambda: sh(DECK, "--data", THM, table, "-o", deck), 1),
        ("command line gelvarn DECK REPORT (the run of the deck)",
         lambda: sh(EXE, "-q", "-d", THM, deck, report), 1),
        ("command line gelvarn-tables REPORT DIR",
         lambda: sh(TABLES, "--data", THM, report, out), 1),
    ]
    fig = interleaved(jobs)
    for what, _, _ in jobs:
        print("{:56s} {:8.3f} s".format(what, fig[what]))
    three = sum(fig[w] for w, _, _ in jobs[4:])
    print("{:56s} {:8.3f} s".format("command line the three", three))
    same_summary(got["summary"], os.path.join(out, "summary.csv"))
    print("the summaries are the same, cell for cell ({} rows)".format(len(got["summary"])))

    print("== one small analysis")
    one = analyses(1)
    one_csv = os.path.join(work, "one.csv")
    one.to_csv(one_csv, index=False)
    one_deck = os.path.join(work, "one.inp")
    sh(DECK, "--data", THM, one_csv, "-o", one_deck)
    with open(one_deck) as f:
        text = f.read()
    one_out = os.path.join(work, "one.out")
    jobs = [
        ("in process   gelvarn.run(deck).report", lambda: gelvarn.run(text, data=THM).report, 200),
        ("in process   gelvarn.run(deck).tables['summary']",
         lambda: gelvarn.run(text, data=THM).tables["summary"], 200),
        ("in process   gelvarn.speciate(one row)", lambda: gelvarn.speciate(one, data=THM), 200),
        ("process      gelvarn DECK REPORT", lambda: sh(EXE, "-q", "-d", THM, one_deck, one_out), 50),
        ("process      /bin/true (a process start alone)", lambda: sh("/bin/true"), 50),
    ]
    fig = interleaved(jobs)
    for what, _, _ in jobs:
        print("{:56s} {:8.0f} µs".format(what, fig[what] * 1e6))
    subprocess.run(["rm", "-rf", work], check=True)


if __name__ == "__main__":
    main()
