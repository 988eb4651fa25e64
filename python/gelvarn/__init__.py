"""gelvarn: the geochemical calculation of the program gelvarn, in process.

    run = gelvarn.run("examples/seawater.inp")
    run.report                    # the report, as `gelvarn INPUT REPORT` writes it
    run.tables["description"]     # the tables of gelvarn-tables, as data frames

run(deck, data=None, keep_going=False) computes every problem of a deck
(a path, or the deck's text: a str with a line end) with a data file (a path, or its text; the
shipped GELVARN.THM when None) and returns a Run.  A card the program
refuses raises InputError, a calculation that fails raises
CalculationError (its .run holds the report and the tables up to the
failure), a file that cannot be read raises OSError (so does a path that is
not a regular file: a directory, a FIFO, a device), and a Ctrl-C (or any
signal whose handler raises) is raised between two problems, as
KeyboardInterrupt, the run abandoned.

speciate(frame, **options) computes a table of analyses (a DataFrame, a
list of dicts, or the path of a CSV or TSV file) as gelvarn-deck and the
program do, and returns (summary, tables).  docs/PYTHON.md
describes the calls.
"""

import collections.abc
import csv
import errno
import io
import math
import numbers
import os
import re
import stat
import threading
import warnings

from . import _gelvarn
from .inverse import inverse, Inverse, InverseError  # mass-balance models (gelvarn-inverse)

__all__ = ["run", "speciate", "Run", "GelvarnError", "InputError", "CalculationError", "version",
           "data_path"]

try:
    import numpy as _numpy
    import pandas as _pandas
except ImportError:  # the tables are then lists of dicts (said once, _without_pandas)
    _pandas = None

_ENCODING = "utf-8"


class GelvarnError(Exception):
    """A run that the program ended with a fatal stop; .run is its Run."""

    def __init__(self, message, run):
        super().__init__(message)
        self.run = run


class InputError(GelvarnError):
    """The program refused a card of the deck or of the data file (status 1)."""


class CalculationError(GelvarnError):
    """A calculation failed (status 1); .run holds the partial report and tables."""


class Run:
    """The outcome of one run of a deck.

    report    the report's text, byte for byte what the program writes
    status    the exit status the command line gives: 0 every problem computed,
              1 a fatal stop, 2 a problem skipped or a card not understood,
              3 a failed problem passed over (keep_going)
    messages  the lines the command line writes on standard error
    listing   the solver listing of unit 20 ("" when the deck asks for none)
    data_file the data file by the name the report's heading gives it: the path
              or name given as data, its value when GELVARN_THM chose it,
              GELVARN.THM for the shipped file, "<data>" for a text
    data_sha256  the SHA-256 (64 hex digits) of the data file's bytes as read
    tables    the tables of gelvarn-tables by the name of their CSV file without
              .csv (run, problems, description, steps, totals, species, sums,
              lookmin, phases, reaction, messages, summary): pandas.DataFrame
              when pandas imports, else lists of dicts (a UserWarning says so
              once, at the first table made); texts as the report gives them
    """

    __slots__ = ("report", "status", "messages", "listing", "tables", "data_file", "data_sha256")

    def __init__(self, report, status, messages, listing, tables, data_file="", data_sha256=""):
        self.report = report
        self.status = status
        self.messages = messages
        self.listing = listing
        self.tables = tables
        self.data_file = data_file
        self.data_sha256 = data_sha256

    def __repr__(self):
        return "<gelvarn.Run status {} problems {} report lines {}>".format(
            self.status, len(self.tables.get("problems", ())), self.report.count("\n"))


def version():
    """The version of gelvarn this module was built from."""
    return _gelvarn.VERSION


def _in_build_tree(here):
    build = os.path.realpath(_gelvarn.BUILD_PACKAGE)
    return os.path.realpath(here) == build


def data_path():
    """The data file a run reads when data is None.

    The file named by the environment variable GELVARN_THM; else the copy
    installed with the module (share/gelvarn/GELVARN.THM under its prefix);
    else, for the module of a build tree, the source tree's copy.  Unlike
    the program, the current directory is not looked at.  FileNotFoundError
    names the places when none holds the file.
    """
    env = os.environ.get("GELVARN_THM", "")
    if env:
        return env
    here = _gelvarn.module_dir() or os.path.dirname(os.path.abspath(__file__))
    installed = os.path.normpath(os.path.join(here, _gelvarn.INSTALLED_THM))
    if os.path.exists(installed):
        return installed
    places = ["GELVARN_THM: not set", installed + " (installed with the module): not there"]
    if _gelvarn.SOURCE_THM and _in_build_tree(here):
        if os.path.exists(_gelvarn.SOURCE_THM):
            return _gelvarn.SOURCE_THM
        places.append(_gelvarn.SOURCE_THM + " (the source tree): not there")
    else:
        places.append("the source tree's copy: not looked at, the module is not in its build tree")
    raise FileNotFoundError("gelvarn: no data file GELVARN.THM was found; the places looked at: "
                            + "; ".join(places) + "; name one with data= or GELVARN_THM")


def _shipped(name):
    """The shipped data file of that name (installed with the module, or for the
    module of a build tree the source tree's), or None."""
    here = _gelvarn.module_dir() or os.path.dirname(os.path.abspath(__file__))
    places = [os.path.join(os.path.dirname(os.path.normpath(os.path.join(
        here, _gelvarn.INSTALLED_THM))), name)]
    if _gelvarn.SOURCE_THM and _in_build_tree(here):
        places.append(os.path.join(os.path.dirname(_gelvarn.SOURCE_THM), name))
    return next((p for p in places if os.path.isfile(p)), None)


def _data_source(data):
    """(text or path, True when a path, the name the report's heading gives it) of
    a data argument, as the program takes --data: a path as given; a bare name
    that is not in the current directory, the shipped data file of that name."""
    if data is None:
        env = os.environ.get("GELVARN_THM", "")
        return data_path(), True, env or "GELVARN.THM"
    value, is_path = _source(data, "data")
    if not is_path:
        return value, False, "<data>"
    name = os.fsdecode(value)
    if os.sep not in name and not os.path.lexists(name):
        found = _shipped(name)
        if found is not None:
            return found, True, name
    return value, True, name


def _source(value, what):
    """(text or path, True when a path) of a deck or data argument."""
    if isinstance(value, os.PathLike):
        return os.fspath(value), True
    if isinstance(value, bytes):
        return value, False
    if not isinstance(value, str):
        raise TypeError("gelvarn.run: {} must be a path or the file's text, not {}".format(
            what, type(value).__name__))
    # No deck and no data file fits on one line: a str without a line end is
    # a path, and one that names no file is a FileNotFoundError.
    return value, "\n" not in value


# What a file that is not a regular file is, by its type.
_KINDS = ((stat.S_ISFIFO, "a FIFO"), (stat.S_ISCHR, "a character device"),
          (stat.S_ISBLK, "a block device"), (stat.S_ISSOCK, "a socket"))


def _readable(path):
    """Raises OSError (with the file's name) when path cannot be read as a file.

    As the command line refuses it, a path that is not a regular file is refused
    before it is opened: a FIFO would wait for a writer, a device never end.
    """
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    mode = os.stat(path).st_mode
    if stat.S_ISDIR(mode):
        raise IsADirectoryError(errno.EISDIR, "Is a directory", path)
    if not stat.S_ISREG(mode):
        kind = next((k for test, k in _KINDS if test(mode)), "not a file")
        raise OSError(errno.EINVAL, "it is not a regular file ({})".format(kind), path)
    with open(path, "rb"):
        pass


# The columns of the tables that hold names and words; every other column
# holds numbers (an empty cell: no value).
_TEXT = {"report", "status", "message", "problem_title", "options", "lacked", "kind",
         "solution_title", "neutral_element", "step_type", "boundary_mineral", "stage",
         "element", "species", "sum", "phase", "component", "text", "sample_id",
         "boundary_mark", "warning", "data_file", "data_found", "data_sha256"}
_INT = re.compile(r"[+-]?\d+\Z")


def _unescaped(cell):
    """A text cell as given: the CSV writers put a single quote before a text that a
    spreadsheet would take for a formula (=, +, -, @, a tab or a CR first) or that
    begins with a single quote, so that the spreadsheet shows it as text."""
    return cell[1:] if cell.startswith("'") else cell


def _number(cell):
    if cell == "":
        return None
    if _INT.match(cell):
        return int(cell)
    return float(cell)


def _typed(column, cells):
    """The cells of a column as values: numbers, or the text when a cell is not one."""
    if column in _TEXT:
        return [_unescaped(c) for c in cells]
    try:
        return [_number(c) for c in cells]
    except ValueError:
        return [_unescaped(c) for c in cells]


def _header(text):
    return next(csv.reader(io.StringIO(text[:text.find("\n") + 1], newline="")))


def _frame(text, pandas):
    """A table's CSV text as a DataFrame, typed as _typed types its columns."""
    head = _header(text)
    if len(set(head)) == len(head) and text.count("\n") > _READ_CSV_ROWS:
        numeric = [c for c in head if c not in _TEXT]
        frame = pandas.read_csv(io.StringIO(text, newline=""), dtype={c: object for c in head
                                                                      if c in _TEXT},
                                keep_default_na=False, na_values={c: [""] for c in numeric},
                                float_precision="round_trip")
        for c in numeric:
            column = frame[c]
            if column.dtype == object:  # a cell that is not a number: the column as text
                frame[c] = _pandas_text(text, head.index(c), pandas)
        for c in head:
            if c in _TEXT:
                column = frame[c]
                quoted = column.str.startswith("'", na=False)
                if quoted.any():
                    frame[c] = column.where(~quoted, column.str[1:])
        return frame
    return _small_frame(text, pandas)


def _pandas_text(text, k, pandas):
    reader = csv.reader(io.StringIO(text, newline=""))
    next(reader)
    return pandas.Series([_unescaped(r[k]) for r in reader], dtype=object)


def _columns(text):
    """(header, number of rows, the columns typed as _typed types them) of a CSV text."""
    reader = csv.reader(io.StringIO(text, newline=""))
    head = next(reader)
    rows = list(reader)
    return head, len(rows), [_typed(c, [r[k] for r in rows]) for k, c in enumerate(head)]


def _small_frame(text, pandas):
    """A table of few rows (or with a repeated column name), column by column."""
    head, _, columns = _columns(text)
    frame = {}
    for c, v in zip(head, columns):
        if c in _TEXT:
            frame[c] = _numpy.array(v, dtype=object)
        elif all(isinstance(x, int) for x in v):
            frame[c] = _numpy.array(v, dtype="int64")
        elif all(x is None or isinstance(x, (int, float)) for x in v):
            frame[c] = _numpy.array([math.nan if x is None else float(x) for x in v],
                                   dtype="float64")
        else:
            frame[c] = _numpy.array(v, dtype=object)
    return pandas.DataFrame(frame, columns=head, copy=False)


# Tables of more rows than this are read by pandas' own CSV reader.
_READ_CSV_ROWS = 500


def _dicts(text):
    head, n, columns = _columns(text)
    return [{c: v[i] for c, v in zip(head, columns)} for i in range(n)]


class _Tables(collections.abc.Mapping):
    """The tables of a run by name, each made when it is first looked at.

    The summary is made while the run writes its report when speciate asks
    for it, else read alone from the report when first looked at; the other
    tables are read from the report on the first look at one of them.
    """

    def __init__(self, out, thm, found, pandas):
        self._report, self._name, self._thm = out["report"], out["report_name"], thm
        self._found = found  # the data file read: its path, or <data>
        self._error = out["tables_error"]
        self._none = not out["report"]  # no report, no table
        self._texts = {"summary": out["summary"]} if out["summary"] else {}
        self._all = False  # every table's text is in _texts
        self._made = {}
        self._pandas = pandas
        self._lock = threading.Lock()

    def _check(self):
        if self._error:
            raise RuntimeError("gelvarn: the tables of the report cannot be read: " + self._error)

    def _text(self, name):
        self._check()
        if name not in self._texts and not self._all and not self._none:
            # The summary alone when it is the table asked for: the others
            # cost as much again to write.
            texts, self._error = _gelvarn.tables(self._report, self._name, self._thm,
                                                 self._found, name == "summary")
            self._check()
            for file, text in texts.items():
                self._texts.setdefault(file[:-4], text)
            self._all = name != "summary"
        return self._texts[name]

    def __getitem__(self, name):
        with self._lock:  # made once, by the first thread that looks
            if name not in self._made:
                text = _decode(self._text(name))
                if self._pandas is None:
                    _without_pandas()
                self._made[name] = (_frame(text, self._pandas) if self._pandas is not None
                                    else _dicts(text))
            return self._made[name]

    def __iter__(self):
        self._check()
        return iter(() if self._none else _NAMES)

    def __len__(self):
        self._check()
        return 0 if self._none else len(_NAMES)

    def __repr__(self):
        return "<gelvarn tables: {}>".format(", ".join(self))


_told_without_pandas = False


def _without_pandas():
    """Says once in the process, at the first table made without pandas, that the
    tables are lists of dicts."""
    global _told_without_pandas
    if _told_without_pandas:
        return
    _told_without_pandas = True
    warnings.warn("gelvarn: pandas does not import: the tables are lists of dicts, one a row "
                  "(this is said once)", UserWarning, stacklevel=3)


# The tables of a report, in the order of gelvarn-tables' files.
_NAMES = ("description", "lookmin", "messages", "phases", "problems", "reaction", "run", "species",
          "steps", "summary", "sums", "totals")


def _encode(value, is_path):
    if isinstance(value, bytes):
        return value
    return os.fsencode(value) if is_path else value.encode(_ENCODING, "surrogateescape")


def _decode(b):
    return b.decode(_ENCODING, "surrogateescape")


def run(deck, data=None, keep_going=False):
    """Runs every problem of a deck, as `gelvarn -d DATA [-k] DECK REPORT` does.

    deck: a path (str or os.PathLike), or the deck's text (a str that holds a
    line end).  data: the data file, likewise; None
    is data_path().  keep_going: a problem whose calculation fails is reported
    and the run goes on (status 3) instead of raising CalculationError.
    """
    return _run(deck, data, keep_going, False)


def _run(deck, data, keep_going, summary, data_name=None):
    """run(), and with summary the summary table made as the report is written.
    data_name: data is already a path or text of _data_source, of that name."""
    deck, deck_is_path = _source(deck, "deck")
    if data_name is None:
        data, data_is_path, data_name = _data_source(data)
    else:
        data, data_is_path = _source(data, "data")
    for value, is_path in ((deck, deck_is_path), (data, data_is_path)):
        if is_path:
            _readable(value)
    out = _gelvarn.compute(_encode(deck, deck_is_path), deck_is_path, _encode(data, data_is_path),
                           data_is_path, _encode(data_name, True), bool(keep_going), summary)
    if out["error"]:
        raise OSError(out["error"])
    thm = out["thm"] if data_is_path else _encode(data, False)
    found = _encode(data, True) if data_is_path else b"<data>"
    tables = _Tables(out, thm, found, _pandas)
    console = _decode(out["console"])
    result = Run(_decode(out["report"]), out["status"], console.splitlines(),
                 _decode(out["listing"]), tables, data_name, out["data_sha256"])
    ending = out["ending"]
    if ending == _gelvarn.ENDING_DONE:
        return result
    message = console.strip() or "gelvarn: the run stopped with status {}".format(out["status"])
    if ending == _gelvarn.ENDING_INPUT:
        raise InputError(message, result)
    if ending == _gelvarn.ENDING_CALCULATION:
        raise CalculationError(message, result)
    raise OSError(message)


# ---------------------------------------------------------------------------
# speciate: a table of analyses through gelvarn-deck's code and a run.

_DECK = "gelvarn-deck"
_FRAME = "frame"  # the name of a table given as data in gelvarn-deck's messages


def _missing(value):
    """A missing value of any kind pandas and numpy have: None, NaN, pandas.NA, NaT."""
    if value is None:
        return True
    if _pandas is not None:
        try:
            return _pandas.api.types.is_scalar(value) and bool(_pandas.isna(value))
        except (TypeError, ValueError):
            return False
    try:
        return bool(value != value)  # NaN, and any other value unequal to itself
    except (TypeError, ValueError):
        return False


def _cell(value, decimal_comma):
    """A cell of a table given as data, as gelvarn-deck reads it from a CSV file."""
    kind = type(value)
    if kind is float:  # most cells of a table of analyses: the same text as below, sooner
        if value != value:
            return ""
        text = repr(value)
        return text.replace(".", ",") if decimal_comma else text
    if kind is str:
        return value
    if _missing(value):
        return ""
    if isinstance(value, str):
        return value
    if isinstance(value, bool):
        return str(value)
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        v = float(value)
        if math.isnan(v):
            return ""
        text = repr(v)  # the shortest text that reads back as the same double
        return text.replace(".", ",") if decimal_comma else text
    return str(value)


def _rows(frame):
    """(header, rows) of a DataFrame-like object or of a list of dicts.

    A frame's named index is its first column, the sample id (its name is the
    column's header); an unnamed index is no column.
    """
    if hasattr(frame, "columns") and hasattr(frame, "to_numpy"):
        header = list(frame.columns)
        rows = frame.to_numpy(dtype=object).tolist()
        index = getattr(frame, "index", None)
        names = [n for n in getattr(index, "names", ()) if n is not None]
        if len(getattr(index, "names", ())) > 1 and names:
            raise ValueError("gelvarn.speciate: the frame's index has {} levels ({}): give the "
                             "sample id as one named index or as a column".format(
                                 len(index.names), ", ".join(map(str, index.names))))
        if names:
            name = names[0]
            if name in header:
                raise ValueError("gelvarn.speciate: the frame's index and one of its columns "
                                 "are both named {!r}".format(name))
            ids = index.to_numpy(dtype=object).tolist()
            return [name] + header, [[i] + r for i, r in zip(ids, rows)]
        kind = getattr(getattr(index, "dtype", None), "kind", "")
        if kind and kind in "OSU":  # texts in an unnamed index: ids, perhaps
            warnings.warn("gelvarn.speciate: the frame's index has no name, so its values are "
                          "not taken as the sample ids (name it, frame.index.name = "
                          "\"Sample ID\", to take them)", UserWarning, stacklevel=4)
        return header, rows
    rows = list(frame)
    header = []
    for k, row in enumerate(rows):
        if not isinstance(row, dict):
            raise TypeError("gelvarn.speciate: row {} of the table is a {}, not a dict".format(
                k, type(row).__name__))
        for c in row:
            if c not in header:
                header.append(c)
    return header, [[row.get(c) for c in header] for row in rows]


def _csv_text(frame, decimal_comma):
    header, rows = _rows(frame)
    for c in header:
        if not isinstance(c, str):
            raise TypeError("gelvarn.speciate: the column name {!r} is not a str".format(c))
    out = io.StringIO(newline="")
    w = csv.writer(out, lineterminator="\r\n")
    w.writerow(header)
    for row in rows:
        w.writerow([_cell(v, decimal_comma) for v in row])
    return out.getvalue().encode("utf-8", "surrogateescape")


def _text_or_file(value, what):
    """(bytes, name) of the cards: a path, or the cards' text (a str with a line end)."""
    value, is_path = _source(value, what)
    if not is_path:
        return _encode(value, False), what
    _readable(value)
    with open(value, "rb") as f:
        return f.read(), os.fsdecode(value)


def speciate(frame, units="mg/L", below_detection="zero", charge_balance="",
             deck_units="mmol/L", pe=4.0, temperature=25.0, decimal_comma=False,
             strict=False, skip_bad_rows=False, cards=None, data=None, name=None, keep_going=False):
    """Computes a table of analyses, one sample a row, as
    `gelvarn-deck TABLE | gelvarn | gelvarn-tables` does, and returns
    (summary, tables): the summary table (one row per sample) and every
    table of the run, as Run.tables.

    frame: a pandas.DataFrame, a list of dicts (one a row; the columns in
    the order they first appear), or the path of a CSV or TSV file.  Its
    headers follow gelvarn-deck's rules.  A DataFrame's named index is the
    sample id: it is the table's first column, headed by the index's name.
    An unnamed index (the default RangeIndex 0, 1, ... among them) is no
    column, and the sample id is found among the columns as gelvarn-deck
    finds it (without one the samples are "row 2", "row 3", ...); an
    unnamed index of texts is said with a UserWarning.  A missing value of
    any kind (None, float or numpy NaN, pandas.NA, pandas.NaT) is an empty
    cell.  The summary and the tables hold the sample ids as given (the
    single quote that the CSV files put before a text that a spreadsheet
    would read as a formula is no part of them).  The options are gelvarn-deck's:
    units, below_detection ("zero", "half", "limit"), charge_balance ("",
    "pH", "Na", "Na,Cl"), deck_units, pe, temperature, decimal_comma,
    strict, skip_bad_rows; cards is a path or the cards' text; data is the
    data file (a path or its text; data_path() when None).  name is the
    table's name in the messages and in each sample's solution title
    ("<name> row N"): a path's own name, else "frame" when None.

    A bad cell or header raises InputError with gelvarn-deck's messages,
    which name the row (as a spreadsheet counts it: the header is row 1, so
    a frame's first row is row 2) and the column (A, B, ... and its
    header).  A bad option raises ValueError.  gelvarn-deck's warnings
    (a column not recognised, a row left out by skip_bad_rows, ...) are
    issued with the warnings module, category UserWarning, one a line.
    The run itself raises as run() does.
    """
    if isinstance(frame, (str, bytes, os.PathLike)):
        path = os.fsdecode(frame)
        _readable(path)
        with open(path, "rb") as f:
            table = f.read()
        name = path if name is None else str(name)
        encoding = ""  # found from the bytes, as gelvarn-deck finds it
    else:
        name = _FRAME if name is None else str(name)
        table = _csv_text(frame, bool(decimal_comma))
        encoding = "utf-8"
    data, data_is_path, data_file = _data_source(data)
    if data_is_path:
        _readable(data)
        with open(data, "rb") as f:
            thm = f.read()
    else:
        thm = _encode(data, False)
    card_text, card_name = (b"", "") if cards is None else _text_or_file(cards, "cards")
    try:
        pe, temperature = float(pe), float(temperature)
    except (TypeError, ValueError):
        raise ValueError("gelvarn.speciate: pe and temperature are numbers, not {!r} and {!r}"
                         .format(pe, temperature)) from None
    d = _gelvarn.make_deck(table, name, thm, encoding, str(units), str(below_detection),
                           bool(decimal_comma), bool(strict), bool(skip_bad_rows),
                           str(charge_balance), str(deck_units), pe, temperature, card_text,
                           card_name)
    if d["data_error"]:
        data_name = os.fsdecode(data) if data_is_path else "data"
        raise InputError("{}: {}: {}".format(_DECK, data_name, d["data_error"]), None)
    for w in d["warnings"]:
        warnings.warn("{}: warning: {}".format(_DECK, w), UserWarning, stacklevel=2)
    if not d["ok"]:
        message = "\n".join("{}: {}".format(_DECK, e) for e in d["errors"])
        if d["bad_option"]:
            raise ValueError(message)
        raise InputError(message, None)
    r = _run(_decode(d["deck"]), data if data_is_path else _decode(thm), keep_going, True, data_file)
    return r.tables["summary"], r.tables
