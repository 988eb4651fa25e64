#!/usr/bin/python3
"""gelvarn.dask on a local cluster against one process and the command line's
split path, on the same table of analyses.

    bench/dask/scaling.py [BUILD] [N]      (default build and 100000)

Makes a table of N ground-water analyses (a fixed seed: pH 6.5 to 8.5, the
major ions 0.3 to 3 mmol/L, iron in one sample of two, Eh in mV, 5 to 30 C)
and computes its summary

  in one process:   gelvarn.speciate(frame)
  on Dask:          gelvarn.dask.speciate(dd.from_pandas(frame, chunksize=S))
                    on a LocalCluster of W worker processes of T threads,
                    W x T = 1, 2, 4, 8 and all cores
  split path:       gelvarn-deck TABLE -o DECK (once, not timed in the runs);
                    gelvarn-split --parts W; W runs of gelvarn -k at once
                    (xargs -P W), timed apart from gelvarn-split --join,
                    which checks the reports (gelvarn-tables of
                    the joined report, every table, timed apart: it has no
                    way to write the summary alone)

and checks that Dask's summary is the one process's.  Then the cost of a
partition: all cores with partitions of S rows for several S, and the fixed
cost of one call of gelvarn.speciate (the data file given by its path and by
its text).  Times are wall times, the median of REPS runs (3, REPS in the
environment); each cluster is started and warmed up before it is timed.
The figures go to docs/SCALING.md by hand.
"""

import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

SRC = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SRC, "build"))
N = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
REPS = int(os.environ.get("REPS", "3"))
sys.path.insert(0, os.path.join(BUILD, "python"))

import dask.dataframe as dd  # noqa: E402
import distributed  # noqa: E402
import pandas  # noqa: E402

import gelvarn  # noqa: E402
import gelvarn.dask  # noqa: E402

THM = os.path.join(SRC, "GELVARN.THM")
EXE = os.path.join(BUILD, "gelvarn")
TOOLS = os.path.join(BUILD, "tools")
CORES = len(os.sched_getaffinity(0))
WEIGHT = {"Ca": 40.078, "Mg": 24.305, "Na": 22.990, "K": 39.098, "Cl": 35.453,
          "SO4": 96.06, "NO3": 62.004, "HCO3": 61.017}


def analyses(n, seed=1):
    rnd = random.Random(seed)
    rows = []
    for k in range(n):
        row = {"Sample": "W{:06d}".format(k + 1), "pH": round(rnd.uniform(6.5, 8.5), 2),
               "Temp [°C]": round(rnd.uniform(5, 30), 1), "Eh [mV]": round(rnd.uniform(150, 450))}
        for ion in ("Ca", "Mg", "Na", "K", "Cl", "SO4", "NO3", "HCO3"):
            row[ion + " [mg/L]"] = round(rnd.uniform(0.3, 3.0) * WEIGHT[ion], 2)
        row["Fe [µg/L]"] = round(rnd.uniform(5, 500)) if rnd.random() < 0.5 else None
        rows.append(row)
    return pandas.DataFrame(rows)


def median_time(f, reps=REPS):
    times = []
    for _ in range(reps):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def one_process(frame):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return gelvarn.speciate(frame, data=THM)[0]


def on_dask(frame, workers, threads, chunk, check=None):
    cluster = distributed.LocalCluster(n_workers=workers, threads_per_worker=threads,
                                       processes=True, dashboard_address=":0")
    with distributed.Client(cluster) as client:
        run = lambda: gelvarn.dask.speciate(dd.from_pandas(frame, chunksize=chunk),  # noqa: E731
                                            data=THM).compute()
        gelvarn.dask.speciate(dd.from_pandas(frame.iloc[:2 * workers * threads], npartitions=(
            workers * threads)), data=THM).compute()  # every worker imports gelvarn
        client.run(lambda: None)
        if check is not None:
            got = gelvarn.dask.as_serial(run())
            pandas.testing.assert_frame_equal(got, check, check_exact=True)
        t = median_time(run)
    cluster.close()
    return t


def split_path(deck, jobs, tmp):
    """(cut and run, join): the median times of the two stages."""
    times = []
    for _ in range(REPS):
        d = os.path.join(tmp, "split")
        shutil.rmtree(d, ignore_errors=True)
        t0 = time.perf_counter()
        subprocess.run([os.path.join(TOOLS, "gelvarn-split"), "--parts", str(jobs), deck, d],
                       check=True, capture_output=True)
        decks = sorted(f for f in os.listdir(d) if f.endswith(".inp"))
        subprocess.run("ls p*.inp | xargs -P {} -I{{}} sh -c '{} -k -q -d {} {{}} "
                       "$(basename {{}} .inp).out'".format(jobs, EXE, THM), shell=True, cwd=d,
                       check=True)
        t1 = time.perf_counter()
        reports = [os.path.join(d, f[:-4] + ".out") for f in decks]
        subprocess.run([os.path.join(TOOLS, "gelvarn-split"), "--join", "-o",
                        os.path.join(tmp, "joined.out")] + reports, check=True,
                       capture_output=True)
        times.append((t1 - t0, time.perf_counter() - t1))
    return statistics.median(t[0] for t in times), statistics.median(t[1] for t in times)


def tables_of_report(tmp):
    return median_time(lambda: subprocess.run(
        [os.path.join(TOOLS, "gelvarn-tables"), "--data", THM, os.path.join(tmp, "joined.out"),
         os.path.join(tmp, "tables")], check=True, capture_output=True))


def fixed_cost():
    one = analyses(1)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        text = open(THM).read()
        by_path = median_time(lambda: [gelvarn.speciate(one, data=THM) for _ in range(50)], 5)
        by_text = median_time(lambda: [gelvarn.speciate(one, data=text) for _ in range(50)], 5)
    return by_path / 50, by_text / 50


def main():
    frame = analyses(N)
    print("{} analyses, {} cores, REPS {}".format(N, CORES, REPS), flush=True)
    want = one_process(frame)
    serial = median_time(lambda: one_process(frame))
    print("one process, gelvarn.speciate: {:.2f} s ({:.0f} us an analysis)".format(
        serial, serial / N * 1e6), flush=True)
    path, text = fixed_cost()
    print("a call of gelvarn.speciate on one row: {:.2f} ms (data by path), {:.2f} ms "
          "(by text)".format(path * 1e3, text * 1e3), flush=True)

    tmp = tempfile.mkdtemp(prefix="gelvarn-dask-bench-")
    try:
        table, deck = os.path.join(tmp, "table.csv"), os.path.join(tmp, "table.inp")
        frame.to_csv(table, index=False)
        subprocess.run([os.path.join(TOOLS, "gelvarn-deck"), "--data", THM, table, "-o", deck],
                       check=True, capture_output=True)
        chunk = int(os.environ.get("CHUNK", "1000"))
        print("\n| cores | Dask workers x threads | Dask (partitions of {} rows) | ratio | "
              "split path: cut and run | ratio | and the join |".format(chunk))
        print("|---|---|---|---|---|---|---|")
        for cores in sorted({1, 2, 4, 8, CORES}):
            t = on_dask(frame, cores, 1, chunk, check=want if cores == CORES else None)
            run, join = split_path(deck, cores, tmp)
            print("| {} | {} x 1 | {:.2f} s | {:.1f} | {:.2f} s | {:.1f} | +{:.2f} s |".format(
                cores, cores, t, serial / t, run, serial / run, join), flush=True)
        print("\ngelvarn-tables of the joined report (every table): {:.2f} s\n".format(
            tables_of_report(tmp)), flush=True)
        t = on_dask(frame, CORES, 2, chunk)
        print("| {} | {} x 2 | {:.2f} s | {:.1f} | | | |".format(CORES, CORES, t, serial / t),
              flush=True)
        if CORES % 3 == 0:
            t = on_dask(frame, CORES // 3, 3, chunk)
            print("| {} | {} x 3 | {:.2f} s | {:.1f} | | | |".format(CORES, CORES // 3, t,
                                                                  serial / t), flush=True)
        per = -(-N // (8 * CORES))  # eight partitions a worker
        t = on_dask(frame, CORES, 1, per)
        print("| {} | {} x 1, partitions of {} rows | {:.2f} s | {:.1f} | | | |".format(
            CORES, CORES, per, t, serial / t), flush=True)
        t = on_dask(frame, 1, CORES, chunk)
        print("| {} | 1 x {} | {:.2f} s | {:.1f} | | | |".format(CORES, CORES, t, serial / t),
              flush=True)

        # The cost of a partition, on one worker (no other worker to wait
        # for): T(S) = N c + (N / S) o, from partitions of 100 and 5000 rows.
        part = frame.iloc[:20000]
        small, large = on_dask(part, 1, 1, 100), on_dask(part, 1, 1, 5000)
        o = (small - large) / (len(part) / 100 - len(part) / 5000)
        c = (large - o * len(part) / 5000) / len(part)
        print("\none worker, 20000 analyses: partitions of 100 rows {:.2f} s, of 5000 rows "
              "{:.2f} s: {:.1f} ms a partition, {:.0f} us an analysis; a partition of {:.0f} "
              "rows or more costs under 10 %".format(small, large, o * 1e3, c * 1e6,
                                                    o / (0.1 * c)), flush=True)
        print("\n| rows a partition | partitions | all cores | ratio |")
        print("|---|---|---|---|")
        for size in (100, 250, 500, 1000, 2000, 5000):
            t = on_dask(frame, CORES, 1, size)
            print("| {} | {} | {:.2f} s | {:.1f} |".format(size, -(-N // size), t, serial / t),
                  flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
