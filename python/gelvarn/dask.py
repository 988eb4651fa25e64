"""gelvarn.dask: the calculation of a table of analyses on a Dask cluster.

    import dask.dataframe as dd
    import gelvarn.dask
    wells = dd.read_csv("wells-*.csv")
    summary = gelvarn.dask.speciate(wells, charge_balance="Na")   # lazy, its meta known
    summary.to_parquet("summary/")                                # computed on the workers

speciate(ddf, **options) computes each partition of a Dask DataFrame of
analyses with gelvarn.speciate in a worker's process and gives the summary
as a Dask DataFrame, one row per sample, whose columns and types are known
before anything is computed.  tables(ddf, names) gives any of the other
tables of gelvarn.speciate the same way, and run_decks(paths) runs decks that
are already written.  docs/PYTHON.md ("On a cluster with Dask") describes the
calls.

Each partition is a pure function of its rows, its place in the table and the
options: a partition that Dask computes again (a worker lost, a retry) gives
the same rows.  A sample whose calculation fails is a row of status "failed"
with the program's reason in its warning cell (keep_going); a bad cell raises
PartitionError, which names the partition, the row and the column.
"""

import hashlib
import os
import re
import warnings

try:
    import dask
    import dask.bag
    import dask.dataframe
    import pandas
except ImportError as e:  # pragma: no cover - a machine without Dask
    raise ImportError("gelvarn.dask needs Dask and pandas: on Debian the packages python3-dask, "
                      "python3-distributed and python3-pandas ({})".format(e)) from e

import gelvarn

__all__ = ["speciate", "tables", "run_decks", "summary_meta", "table_meta", "as_serial",
           "PartitionError"]


class PartitionError(gelvarn.InputError):
    """A partition whose rows gelvarn-deck refuses: the message names the
    partition, each bad row as the table counts it (the header is row 1) and
    as the partition counts it, and the column.  It is an InputError, and it
    survives the trip from a worker to the client (pickled with its fields)."""

    def __init__(self, message, partition=None, rows=()):
        super().__init__(message, None)
        self.partition = partition  # the partition's number, 0 the first
        self.rows = tuple(rows)     # the bad rows, as the table counts them

    def __reduce__(self):
        return (type(self), (str(self), self.partition, self.rows))


# The summary's columns before the minerals' and after them (summary.csv).
_HEAD = ["problem", "sample_id", "kind", "number", "status", "ph", "pe", "temperature_c",
         "ionic_strength_mol_per_kgw", "electrical_balance_eq_per_kgw",
         "charge_balance_error_percent", "log10_pco2_atm", "warning"]
_TAIL = ["data_file", "data_found", "data_sha256"]
_INTEGER = {"problem", "number"}
# The columns of names and words of every table; the others hold numbers.
_WORDS = {"report", "status", "message", "problem_title", "options", "lacked", "kind",
          "solution_title", "neutral_element", "step_type", "boundary_mineral", "stage",
          "element", "species", "sum", "phase", "component", "text", "sample_id",
          "boundary_mark", "warning", "data_file", "data_found", "data_sha256"}

# The keywords that begin a block of a data file or deck (columns 1-8).
_KEYWORDS = {"TEMP", "MINERALS", "SOLUTION", "REACTION", "STEPS", "ELEMENTS", "SPECIES", "END",
             "LOOK MIN", "SUMS", "NEUTRAL"}
_OPTIONS = {"units", "below_detection", "charge_balance", "deck_units", "pe", "temperature",
            "decimal_comma", "strict", "skip_bad_rows", "cards", "name"}


def _look_min(text):
    """The minerals of the LOOK MIN blocks of a data file's or cards' text, in
    their order: each entry's first card names it in columns 1-8; its
    reaction cards begin with a blank."""
    names, inside = [], False
    for line in text.splitlines():
        key = line[:8].rstrip()
        if key.upper() in _KEYWORDS:
            inside = key.upper() == "LOOK MIN"
            continue
        if inside and line[:1] not in ("", " ") and not line[:1].isdigit():
            name = line[:8].rstrip()
            if name and name not in names:
                names.append(name)
    return names


def _cards_text(cards):
    if cards is None:
        return ""
    if isinstance(cards, str) and "\n" in cards:
        return cards
    with open(cards, "rb") as f:
        return f.read().decode("utf-8", "surrogateescape")


class _Data:
    """The data file as the workers receive it.  By content: read once here,
    its text goes to the workers once (one key of the graph) and is handed to
    gelvarn.speciate as text, so no worker reads a file.  By path: the name
    goes to the workers and each call of gelvarn.speciate reads the file, so
    every worker must see it under that name."""

    def __init__(self, data, by):
        if by not in ("content", "path"):
            raise ValueError("gelvarn.dask: data_by is \"content\" or \"path\", not {!r}"
                             .format(by))
        self.by = by
        if data is None:
            path = gelvarn.data_path()
            self.name = os.environ.get("GELVARN_THM", "") or "GELVARN.THM"
            self.found = path
        elif isinstance(data, str) and "\n" in data:
            path, self.name, self.found = None, "<data>", "<data>"
        else:
            path = os.fsdecode(data)
            self.name = self.found = path
        if path is None:
            self.text = data
        elif by == "content":
            with open(path, "rb") as f:
                self.text = f.read().decode("utf-8", "surrogateescape")
        else:
            self.text = None
        self.path = path
        self.given = data  # None: by path, each worker's own gelvarn.data_path()
        self.read = None  # (SHA-256, LOOK MIN minerals), once read (_readings)

    def names(self):
        """The data_file and data_found cells of a run that read the file by
        its path, or None when the workers' runs name it themselves.  (A text
        read here from a file is given to the workers as a text, which a run
        would name "<data>".)"""
        return (self.name, self.found) if self.by == "content" and self.path else None

    def argument(self):
        """What a partition's call gives gelvarn.speciate as data."""
        if self.by == "content" or self.path is None:
            return self.text
        return None if self.given is None else self.path

    def _readings(self):
        """(SHA-256, LOOK MIN minerals) of the data file, read once: from the
        text here, else from the file when this process can read it, else by
        a worker, which sees the file under its path."""
        if self.read is None:
            if self.text is not None:
                self.read = _readings_of_bytes(self.text.encode("utf-8", "surrogateescape"))
            else:
                try:
                    self.read = _readings_of(self.path)
                except OSError:
                    self.read = dask.delayed(_readings_of)(self.path).compute()
        return self.read

    def sha256(self):
        """The SHA-256 of the data file's bytes, by which the summary names the
        minerals of a shipped file in full."""
        return self._readings()[0]

    def look_min(self):
        return self._readings()[1]


def _readings_of_bytes(data):
    return (hashlib.sha256(data).hexdigest(), _look_min(data.decode("utf-8", "surrogateescape")))


def _readings_of(path):
    with open(path, "rb") as f:
        return _readings_of_bytes(f.read())


def _check_options(options):
    for k in options:
        if k not in _OPTIONS:
            raise TypeError("gelvarn.dask: {!r} is not an option of gelvarn.speciate here (the "
                            "options: {}; data and data_by are given apart)".format(
                                k, ", ".join(sorted(_OPTIONS))))


def summary_meta(data=None, cards=None, data_by="content"):
    """The empty summary frame of a table computed with this data file and
    these cards: the columns of summary.csv with a si_ column for every
    mineral of the LOOK MIN lists of the data file and of the cards, in the
    order they are listed there, and the types of gelvarn.speciate's frames
    (problem and number int64, the words object, the numbers float64)."""
    d = data if isinstance(data, _Data) else _Data(data, data_by)
    minerals = d.look_min() + [m for m in _look_min(_cards_text(cards)) if m not in d.look_min()]
    # Named as the summary names them: in full for a shipped data file.
    sha = d.sha256()
    columns = _HEAD + ["si_" + gelvarn._gelvarn.mineral_name(sha, m) for m in minerals] + _TAIL
    return _empty(columns)


def _empty(columns):
    return pandas.DataFrame({c: pandas.Series([], dtype=_dtype(c)) for c in columns},
                            columns=columns)


def _dtype(column):
    if column in _INTEGER:
        return "int64"
    return object if column in _WORDS else "float64"


# A table's columns do not hang on the analyses: they are those of the
# tables of one small analysis, made once per process and data file.
_PROBE = [{"Sample": "probe", "pH": 7.0, "Ca [mg/L]": 40.0, "Cl [mg/L]": 71.0}]
_TABLE_COLUMNS = {}


def table_meta(name, data=None, cards=None, data_by="content"):
    """The empty frame of the table `name` (a table of gelvarn.speciate:
    description, species, lookmin, ...), its columns those of the tables of
    one small analysis computed here with the data file: problem and number
    int64, the words object, every other column float64."""
    d = data if isinstance(data, _Data) else _Data(data, data_by)
    if name == "summary":
        return summary_meta(d, cards)
    key = d.name if d.text is None else hash(d.text)
    if key not in _TABLE_COLUMNS:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            _, t = gelvarn.speciate(_PROBE, data=d.argument() if d.text is None else d.text)
        _TABLE_COLUMNS[key] = {n: list(t[n].columns) for n in t}
    columns = _TABLE_COLUMNS[key]
    if name not in columns:
        raise ValueError("gelvarn.dask: {!r} is not a table of gelvarn.speciate (the tables: {})"
                         .format(name, ", ".join(columns)))
    return _empty(columns[name])


_ROW = re.compile(r"\brow (\d+)\b")
_LISTED = re.compile(r"(in error \()(\d+(?:, ?\d+)*);")


def _in_partition(message, k, offset, n):
    """gelvarn-deck's message about a partition's rows, with each row as the
    table counts it and as the partition counts it."""
    bad = []

    def table_row(m):
        r = int(m.group(1))
        bad.append(r + offset)
        return "row {} (row {} of partition {})".format(r + offset, r, k)

    def listed(m):  # "... in error (3, 7; --skip-bad-rows ...)": the table's rows
        return "{}{};".format(m.group(1), ", ".join(str(int(r) + offset)
                                                     for r in m.group(2).split(",")))

    lines = [_LISTED.sub(listed, _ROW.sub(table_row, line)) for line in message.splitlines()]
    head = "gelvarn.dask: partition {} (rows {} to {} of the table):".format(
        k, offset + 2, offset + n + 1)
    return PartitionError("\n".join([head] + lines), k, bad)


def _auto_ids(ids, n):
    """True when the ids are gelvarn-deck's own ("row 2", ... in increasing
    order within the partition's rows): the table has no sample id column."""
    last = 1
    for i in ids:
        m = _ROW.fullmatch(i) if isinstance(i, str) else None
        if m is None or not last < int(m.group(1)) <= n + 1:
            return False
        last = int(m.group(1))
    return True


def _renumber_ids(ids, offset):
    return [_ROW.sub(lambda m: "row {}".format(int(m.group(1)) + offset), i) for i in ids]


def _title_rows(titles, name, offset):
    """The solution titles ("NAME row N ...", "row N ...") with the table's rows."""
    at = re.compile(r"\A((?:{} )?row )(\d+)".format(re.escape(name)))
    return [at.sub(lambda m: m.group(1) + str(int(m.group(2)) + offset), t)
            if isinstance(t, str) else t for t in titles]


def _compute(frame, k, offset, data, options):
    """gelvarn.speciate of one partition, keep_going; bad rows raise PartitionError."""
    with warnings.catch_warnings():
        # gelvarn-deck's warnings stay on the worker: what it assumed for a
        # sample is in the summary's warning column.
        warnings.simplefilter("ignore")
        try:
            return gelvarn.speciate(frame, data=data, keep_going=True, **options)
        except gelvarn.InputError as e:
            if e.run is not None:
                raise
            raise _in_partition(str(e), k, offset, len(frame)) from None


def _place(frame, k, offset, auto, name, names):
    """A partition's frame with the table's problem numbers, rows and data file
    (auto: its sample ids are the rows; names: the data_file and data_found of
    the run, or None to keep them)."""
    frame = frame.copy()
    if "problem" in frame.columns:
        frame["problem"] = frame["problem"] + offset
    if auto and offset and "sample_id" in frame.columns:
        frame["sample_id"] = _renumber_ids(frame["sample_id"], offset)
    for c in ("problem_title", "solution_title"):
        if c in frame.columns and offset:
            frame[c] = _title_rows(frame[c], name, offset)
    if names is not None:
        for c, v in zip(("data_file", "data_found"), names):
            if c in frame.columns:
                frame[c] = v
    return frame


def _typed(frame, meta, k):
    extra = [c for c in frame.columns if c not in meta.columns]
    if extra:
        raise RuntimeError("gelvarn.dask: partition {}: columns {} are not in the frame's meta "
                           "(its LOOK MIN minerals are those of the data file and cards)"
                           .format(k, ", ".join(extra)))
    frame = frame.reindex(columns=meta.columns)
    for c in meta.columns:
        want = meta[c].dtype
        if frame[c].dtype != want:
            frame[c] = frame[c].astype(want)
    return frame


def _failed_reasons(summary, tables):
    """The summary with the reason of each failed sample in its warning cell:
    the program's message that stopped its calculation (its warnings too when
    there is none), on one line."""
    failed = summary["status"] == "failed"
    if not failed.any():
        return summary
    messages = tables["messages"]
    stops, reasons = {}, {}
    for p, kind, text in zip(messages["problem"], messages["kind"], messages["text"]):
        line = " ".join(str(text).split())
        reasons.setdefault(p, []).append(line)
        if kind == "stop":
            stops.setdefault(p, []).append(line)
    reasons.update(stops)
    summary = summary.copy()
    summary.loc[failed, "warning"] = [
        "; ".join(reasons.get(p, ["the calculation failed"])) for p in summary.loc[failed,
                                                                                     "problem"]]
    return summary


def _summary_part(frame, offsets, data, options, meta, names, partition_info=None):
    k = partition_info["number"]
    offset, n = offsets[k], len(frame)
    if n == 0:
        return meta
    summary, tables = _compute(frame, k, offset, data, options)
    summary = _failed_reasons(summary, tables)
    summary = _place(summary, k, offset, _auto_ids(summary["sample_id"], n),
                     options.get("name") or "frame", names)
    summary.index = pandas.RangeIndex(offset, offset + len(summary))
    return _typed(summary, meta, k)


def _tables_part(frame, k, offsets, data, options, metas, names):
    offset, n = offsets[k], len(frame)
    if n == 0:
        return tuple(metas.values())
    summary, tables = _compute(frame, k, offset, data, options)
    auto = _auto_ids(summary["sample_id"], n)
    out = []
    for name, meta in metas.items():
        t = _failed_reasons(summary, tables) if name == "summary" else tables[name]
        t = _place(t, k, offset, auto, options.get("name") or "frame", names)
        t.index = pandas.RangeIndex(len(t))
        out.append(_typed(t, meta, k))
    return tuple(out)


def _offsets(lengths):
    """The rows before each partition."""
    out, at = [], 0
    for n in lengths:
        out.append(at)
        at += n
    return out


def _partitions(ddf):
    if not isinstance(ddf, dask.dataframe.DataFrame):
        raise TypeError("gelvarn.dask: a dask.dataframe.DataFrame of analyses, not {}".format(
            type(ddf).__name__))
    parts = ddf.to_delayed()
    lengths = ddf.map_partitions(len, enforce_metadata=False).to_delayed()
    return parts, dask.delayed(_offsets, pure=True)(lengths)


def speciate(ddf, data=None, data_by="content", **options):
    """The summary of a Dask DataFrame of analyses (the columns gelvarn.speciate
    takes, one sample a row) as a Dask DataFrame, one row per sample.

    Each partition is computed by gelvarn.speciate in a worker's process with
    keep_going: a sample whose calculation fails is a row of status "failed",
    the reason in its warning cell.  The options are those of gelvarn.speciate
    (units, below_detection, charge_balance, deck_units, pe, temperature,
    decimal_comma, strict, skip_bad_rows, cards, name).  data is the data
    file (a path, its text, or None for gelvarn.data_path()); data_by
    "content" (read here once, sent to the workers as text) or "path" (each
    worker reads it under that name).

    The meta is summary_meta(): a si_ column for every LOOK MIN mineral of the
    data file and cards, in their order (as_serial() gives the columns of the
    serial summary).  problem, sample_id ("row N" where the table has no id
    column) and the index count the rows of the whole table, as
    gelvarn.speciate of the whole table does.  A bad cell raises
    PartitionError when the partition is computed.
    """
    _check_options(options)
    d = _Data(data, data_by)
    meta = summary_meta(d, options.get("cards"))
    _, offsets = _partitions(ddf)
    # The data file's text and the meta are one key each, sent once to each
    # worker, not once to each task.
    thm = dask.delayed(d.argument(), pure=True)
    shared = dask.delayed(meta, pure=True)
    return ddf.map_partitions(_summary_part, offsets, thm, options, shared, d.names(), meta=meta,
                              enforce_metadata=False, align_dataframes=False,
                              transform_divisions=False).clear_divisions()


def tables(ddf, names=("summary",), data=None, data_by="content", **options):
    """{name: Dask DataFrame} of the tables `names` of gelvarn.speciate
    (description, species, lookmin, totals, sums, problems, messages,
    summary, ...), each partition computed once for all of them.  The
    options, data and data_by are those of speciate().  problem, sample_id
    and the row numbers of the titles count the rows of the whole table;
    report_line is the line of the partition's report, and the run table
    has one row per partition."""
    _check_options(options)
    if isinstance(names, str):
        names = [names]
    d = _Data(data, data_by)
    metas = {n: table_meta(n, d, options.get("cards")) for n in names}
    parts, offsets = _partitions(ddf)
    thm, shared = dask.delayed(d.argument(), pure=True), dask.delayed(metas, pure=True)
    both = [dask.delayed(_tables_part, pure=True, nout=len(metas))(p, k, offsets, thm, options,
                                                                   shared, d.names())
            for k, p in enumerate(parts)]
    return {n: dask.dataframe.from_delayed([b[j] for b in both], meta=m, verify_meta=False)
            for j, (n, m) in enumerate(metas.items())}


def as_serial(summary):
    """A computed summary (a pandas DataFrame) with the columns that
    gelvarn.speciate of the whole table has: the si_ columns that some sample
    shows, in the order the samples first show them."""
    si = [c for c in summary.columns if c.startswith("si_")]
    seen = []
    shown = summary[si].notna().to_numpy()
    for row in shown:
        for j in row.nonzero()[0]:
            if si[j] not in seen:
                seen.append(si[j])
    columns = [c for c in summary.columns if not c.startswith("si_")]
    at = columns.index("warning") + 1
    return summary[columns[:at] + seen + columns[at:]]


def _run_deck(path, data, keep_going):
    """One deck: {deck, status, messages, summary} (status 1 with the message
    for a deck the program stops on, or that cannot be read)."""
    path = os.fsdecode(path)
    try:
        r = gelvarn.run(path, data=data, keep_going=keep_going)
    except gelvarn.GelvarnError as e:
        r = e.run
        return {"deck": path, "status": 1, "messages": str(e).splitlines(),
                "summary": r.tables["summary"] if r is not None and len(r.tables) else None}
    except OSError as e:
        return {"deck": path, "status": 1, "messages": [str(e)], "summary": None}
    return {"deck": path, "status": r.status, "messages": r.messages,
            "summary": r.tables["summary"]}


def run_decks(paths, data=None, keep_going=True):
    """Runs decks that are already written, each with gelvarn.run in a worker's
    process: paths is a Dask Bag of paths or a list (one partition a deck).
    Gives a Dask Bag of {"deck", "status", "messages", "summary"} (the
    summary a pandas DataFrame), in the order of the paths: status as the
    command line's, 1 with the message for a deck the program stops on or
    cannot read.  data is a path every worker can read (None: each worker's
    gelvarn.data_path()) or the data file's text."""
    if not isinstance(paths, dask.bag.Bag):
        paths = list(paths)
        paths = dask.bag.from_sequence(paths, npartitions=max(1, len(paths)))
    return paths.map(_run_deck, data, keep_going)
