"""gelvarn.dask on a local cluster of worker processes against gelvarn.speciate
in this process, on the same table of analyses.

Skipped, with the reason on the status line (pytest -rs), where Dask or its
distributed scheduler does not import (the Debian packages python3-dask and
python3-distributed).
"""

import os
import random
import resource
import signal
import warnings

import pytest

pytest.importorskip("dask.dataframe", reason="Dask is not installed (python3-dask)")
pytest.importorskip("distributed", reason="Dask's scheduler is not installed "
                    "(python3-distributed)")

import dask  # noqa: E402
import dask.dataframe as dd  # noqa: E402
import distributed  # noqa: E402
import pandas  # noqa: E402

import gelvarn  # noqa: E402
import gelvarn.dask  # noqa: E402

# Formula weights (g/mol) of what the columns report.
WEIGHT = {"Ca": 40.078, "Mg": 24.305, "Na": 22.990, "K": 39.098, "Cl": 35.453,
          "SO4": 96.06, "NO3": 62.004, "HCO3": 61.017}


def analyses(n, seed=1, ids=True, start=0):
    """n ground waters (a fixed seed): pH 6.5 to 8.5, the major ions 0.3 to 3
    mmol/L; iron in one sample of two and manganese in one of three, so the
    partitions meet the minerals in different orders."""
    rnd = random.Random(seed)
    rows = []
    for k in range(start, start + n):
        row = {"Sample": "W{:05d}".format(k + 1)} if ids else {}
        row.update({"pH": round(rnd.uniform(6.5, 8.5), 2),
                    "Temp [°C]": round(rnd.uniform(5, 30), 1),
                    "Eh [mV]": round(rnd.uniform(150, 450))})
        for ion in ("Ca", "Mg", "Na", "K", "Cl", "SO4", "NO3", "HCO3"):
            row[ion + " [mg/L]"] = round(rnd.uniform(0.3, 3.0) * WEIGHT[ion], 2)
        row["Fe [µg/L]"] = round(rnd.uniform(5, 500)) if rnd.random() < 0.5 else None
        row["Mn [µg/L]"] = round(rnd.uniform(1, 50)) if rnd.random() < 0.33 else None
        rows.append(row)
    return pandas.DataFrame(rows)


# A water that no calculation can hold: the run passes over it (keep_going).
FAILS = {"pH": 1.0, "Ca [mg/L]": 40.0, "Cl [mg/L]": 71.0, "Na [mg/L]": 46.0,
         "SO4 [mg/L]": 9e5}


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=":0")
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def serial(frame, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return gelvarn.speciate(frame, keep_going=True, **options)


def without_reasons(result):
    """The summary with the warning cells of its failed rows empty, as the
    serial run leaves them (each holds its reason)."""
    failed = result.status == "failed"
    assert (result.warning[failed] != "").all()
    result = result.copy()
    result.loc[failed, "warning"] = ""
    return result


@pytest.mark.parametrize("ids, options", [
    (True, {}),
    (False, {}),  # the samples are "row N" of the whole table
    (True, {"below_detection": "half", "temperature": 12.0, "pe": 6.0, "units": "mg/L"}),
])
def test_the_summary_is_the_serial_one(client, ids, options):
    frame = analyses(2000, ids=ids)
    want, _ = serial(frame, **options)
    ddf = dd.from_pandas(frame, npartitions=8)
    got = gelvarn.dask.speciate(ddf, **options)
    assert got.npartitions == 8
    # The schema is known before anything is computed, and is what comes.
    meta = gelvarn.dask.summary_meta()
    assert list(got.columns) == list(meta.columns)
    result = got.compute()
    assert list(result.dtypes) == list(meta.dtypes)
    assert len(result) == 2000
    # Every mineral column of the serial summary is there; those that no
    # sample shows are empty.
    extra = [c for c in result.columns if c not in want.columns]
    assert extra and all(result[c].isna().all() for c in extra)
    result = without_reasons(result)
    pandas.testing.assert_frame_equal(result[list(want.columns)], want, check_exact=True)
    # ... and in the serial column order once the empty columns are dropped.
    pandas.testing.assert_frame_equal(gelvarn.dask.as_serial(result), want, check_exact=True)
    if not ids:
        assert result.sample_id.iloc[1999] == "row 2001"


def test_a_failed_sample_is_a_row_with_its_reason(client):
    frame = analyses(400)
    frame.loc[257, list(FAILS)] = list(FAILS.values())
    frame.loc[257, "Sample"] = "BAD"
    want, tables = serial(frame)
    got = gelvarn.dask.speciate(dd.from_pandas(frame, npartitions=4)).compute()
    assert (got.status == "failed").sum() == 1
    bad = got[got.status == "failed"].iloc[0]
    assert bad.sample_id == "BAD" and bad.problem == 258
    m = tables["messages"]
    text = "; ".join(" ".join(t.split()) for t in m.text[(m.problem == 258) & (m.kind == "stop")])
    assert bad.warning == text and "CALCULATION TERMINATED!" in text
    # The other cells are those of the serial run that passes over it.
    got.loc[got.status == "failed", "warning"] = ""
    pandas.testing.assert_frame_equal(got[list(want.columns)], want, check_exact=True)


def test_a_killed_worker_does_not_change_the_result():
    frame = analyses(2000, seed=7)
    want, _ = serial(frame)
    cluster = distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                       dashboard_address=":0")
    with distributed.Client(cluster) as c:
        parts = gelvarn.dask.speciate(dd.from_pandas(frame, npartitions=8)).to_delayed()
        futures = c.compute(parts)
        first = next(iter(distributed.as_completed(futures)))
        # The worker that holds the first partition's rows dies (SIGKILL, as
        # the kernel's OOM killer kills): what it held must be computed again.
        holder = next(iter(c.who_has(first).values()))[0]
        pids = c.run(os.getpid)
        held = c.has_what()[holder]
        done = sum(f.done() for f in futures)
        print("partitions done when the worker was killed:", done)
        os.kill(pids[holder], signal.SIGKILL)
        result = pandas.concat(c.gather(futures))
        key = first.key  # the scheduler's log names a key of a tuple as its text
        story = c.run_on_scheduler(lambda dask_scheduler: dask_scheduler.story(key, str(key)))
        after = c.run(os.getpid)
    cluster.close()
    assert held and done < len(futures), done  # killed mid-run
    assert pids[holder] not in after.values()
    # The first partition was computed again: it reached memory twice.
    assert sum(1 for s in story if len(s) > 2 and s[2] == "memory") >= 2, story
    pandas.testing.assert_frame_equal(gelvarn.dask.as_serial(without_reasons(result)), want,
                                      check_exact=True)


@pytest.mark.parametrize("row, column, value, letter, message", [
    (1253, "Ca [mg/L]", "abc", "E", '"abc" is not a number'),
    (0, "pH", "seven", "B", '"seven" is not a number'),
    (1999, "Sample", "", "A", "no sample id"),
])
def test_a_bad_cell_names_its_partition_row_and_column(client, row, column, value, letter,
                                                       message):
    frame = analyses(2000).astype({column: object})
    frame.loc[row, column] = value
    got = gelvarn.dask.speciate(dd.from_pandas(frame, npartitions=8))
    with pytest.raises(gelvarn.dask.PartitionError) as e:
        got.compute()
    k, first = row // 250, row // 250 * 250  # from_pandas: 8 partitions of 250 rows
    assert e.value.partition == k and e.value.rows == (row + 2,)
    assert isinstance(e.value, gelvarn.InputError)
    text = str(e.value)
    assert text.startswith("gelvarn.dask: partition {} (rows {} to {} of the table):".format(
        k, first + 2, first + 251))
    assert 'frame: row {} (row {} of partition {}), column {} ("{}"): {}'.format(
        row + 2, row - first + 2, k, letter, column, message) in text, text
    assert "1 row in error ({};".format(row + 2) in text


def test_memory_per_worker_stays_bounded(client):
    """The peak resident size of each worker after 8 partitions of 250
    analyses and after 64 more: the partitions' states are freed."""
    def peak():
        return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss  # kB

    def batch(parts):
        pieces = [dask.delayed(analyses)(250, seed=k, start=250 * k) for k in range(parts)]
        ddf = dd.from_delayed(pieces, meta=analyses(1).iloc[:0])
        return gelvarn.dask.speciate(ddf).ph.count().compute()

    assert batch(8) == 2000
    before = client.run(peak)
    assert batch(64) == 16000
    after = client.run(peak)
    grown = {w: (after[w] - before[w]) / 1024 for w in after}
    assert all(g < 40 for g in grown.values()), grown  # MB


def test_the_other_tables_count_the_rows_of_the_whole_table(client):
    frame = analyses(600, ids=False)
    _, want = serial(frame)
    names = ["description", "lookmin", "totals", "summary"]
    got = gelvarn.dask.tables(dd.from_pandas(frame, npartitions=3), names=names)
    for name in names:
        t = got[name].compute()
        w = want[name]
        assert list(t.columns) == list(gelvarn.dask.table_meta(name).columns)
        if name == "summary":
            t = gelvarn.dask.as_serial(t)
        assert len(t) == len(w) and set(w.columns) <= set(t.columns)
        for c in w.columns:
            if c == "report_line":  # the line of the partition's report
                continue
            pandas.testing.assert_series_equal(t[c].reset_index(drop=True), w[c],
                                               check_dtype=False, check_exact=True)


def test_decks_already_written(client, tmp_path):
    src = os.environ.get("GELVARN_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
    examples = ["river.inp", "mixing.inp", "titration.inp"]
    paths = [os.path.join(src, "examples", e) for e in examples]
    missing = str(tmp_path / "missing.inp")
    got = gelvarn.dask.run_decks(paths + [missing]).compute()
    assert [g["deck"] for g in got] == paths + [missing]
    for g, path in zip(got, paths):
        r = gelvarn.run(path, keep_going=True)
        assert g["status"] == r.status and g["messages"] == r.messages
        pandas.testing.assert_frame_equal(g["summary"], r.tables["summary"])
    assert got[-1]["status"] == 1 and "missing.inp" in got[-1]["messages"][0]


@pytest.mark.parametrize("data, data_by", [
    (None, "content"), (None, "path"), ("THM", "content"), ("THM", "path"), ("TEXT", "content"),
])
def test_the_data_file_by_content_or_by_path(client, data, data_by):
    src = os.environ.get("GELVARN_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
    thm = os.path.join(src, "GELVARN.THM")
    data = {"THM": thm, "TEXT": open(thm).read()}.get(data, data)
    frame = analyses(500, seed=3)
    want, _ = serial(frame, data=data)
    got = gelvarn.dask.speciate(dd.from_pandas(frame, npartitions=3), data=data,
                                data_by=data_by).compute()
    pandas.testing.assert_frame_equal(gelvarn.dask.as_serial(without_reasons(got)), want,
                                      check_exact=True)


def test_a_table_read_by_dask_from_files(client, tmp_path):
    frame = analyses(600, ids=False, seed=5)
    want, _ = serial(frame)
    for k in range(3):  # each file's rows numbered from 0 by dask's reader
        frame.iloc[200 * k:200 * (k + 1)].to_csv(tmp_path / "t{}.csv".format(k), index=False)
    got = gelvarn.dask.speciate(dd.read_csv(str(tmp_path / "t*.csv"), dtype=str)).compute()
    assert list(got.index) == list(range(600))
    pandas.testing.assert_frame_equal(gelvarn.dask.as_serial(without_reasons(got)), want,
                                      check_exact=True)
