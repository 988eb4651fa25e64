"""gelvarn.inverse: the mass-balance models between waters of a report,
by the companion program gelvarn-inverse (docs/INVERSE.md).

    models = gelvarn.inverse("flow.out", initial=1, final=2,
                             phases=["Calcite", "Gypsum", "Halite", "CO2(g)"])
    models.models       # one row per model and phase: transfer, min, max
    models.fractions    # one row per model and initial water
    models.adjustments  # one row per model and adjusted total

The program is looked for as $GELVARN_INVERSE, then beside the module's
build (build/tools/gelvarn-inverse for build/python/gelvarn), then on PATH.
"""

import json
import os
import shutil
import subprocess
import tempfile

try:
    import pandas as _pandas
except ImportError:  # the tables are then lists of dicts
    _pandas = None


class InverseError(Exception):
    """gelvarn-inverse refused its input (a report cut short, a problem not
    in it, an unknown phase...): the program's one-line message."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class Inverse:
    """The answer of gelvarn-inverse.

    models        model, phase, transfer_mol_per_kgw, min, max, misfit
    fractions     model, problem, fraction, min, max
    adjustments   model, problem, adjusted, adjustment, in_uncertainties
    closest_misfit  the least misfit with every phase when no model is found, else None
    listing       the program's text listing
    document      the JSON document as a dict
    """

    __slots__ = ("models", "fractions", "adjustments", "closest_misfit", "listing", "document")

    def __repr__(self):
        return "<gelvarn.Inverse {} model(s)>".format(len(self.document["models"]))


def program():
    """The path of gelvarn-inverse, or None."""
    env = os.environ.get("GELVARN_INVERSE")
    if env:
        return env
    here = os.path.dirname(os.path.abspath(__file__))
    beside = os.path.join(here, os.pardir, os.pardir, "tools", "gelvarn-inverse")
    if os.access(beside, os.X_OK):
        return os.path.normpath(beside)
    return shutil.which("gelvarn-inverse")


def _table(rows, columns):
    if _pandas is not None:
        return _pandas.DataFrame(rows, columns=columns)
    return rows


def _numbers(v, what):
    if isinstance(v, (int, str)):
        v = [v]
    return ",".join(str(int(x)) for x in v)


def _uncertainty(u):
    if u is None:
        return None
    if isinstance(u, (int, float)):
        return repr(float(u))
    if isinstance(u, dict):  # {"Ca": 0.02, "pH": 0.1, (2, "Cl"): 0.01, 2: 0.03}
        items = []
        for k, x in u.items():
            if isinstance(k, tuple):
                items.append("{}:{}={}".format(k[0], k[1], x))
            elif isinstance(k, int):
                items.append("{}:{}".format(k, x))
            elif k in ("", "all", None):
                items.append(str(x))
            else:
                items.append("{}={}".format(k, x))
        return ",".join(items)
    return str(u)


def inverse(report, initial, final, phases, uncertainty=None, data=None, cards=None):
    """The minimal models that turn the initial waters (problem numbers of the
    report: an int or a list) into the final one.  report: a path, a gelvarn.Run,
    or a report's text (a str with a line end).  phases: names as on the
    command line (Calcite+ dissolves only, Gypsum- precipitates only).
    uncertainty: a number (of every total), a dict ({"Ca": 0.02, "pH": 0.1,
    2: 0.03, (2, "Cl"): 0.01}) or the text of --uncertainty.  data: the data
    file (default: the one the report names).  cards: a file of more LOOK MIN
    and MINERALS blocks."""
    exe = program()
    if exe is None:
        raise OSError("gelvarn-inverse not found (set GELVARN_INVERSE or put it on PATH)")
    tmp = None
    try:
        if hasattr(report, "report") and hasattr(report, "data_file"):  # a Run
            text = report.report
            if data is None and report.data_file and os.path.exists(report.data_file):
                data = report.data_file
        elif isinstance(report, str) and "\n" in report:
            text = report
        else:
            text = None
            path = os.fspath(report)
        if text is not None:
            tmp = tempfile.NamedTemporaryFile("w", suffix=".out", delete=False, encoding="utf-8")
            tmp.write(text)
            tmp.close()
            path = tmp.name
        if isinstance(phases, str):
            phases = [phases]
        cmd = [exe, path, "--initial", _numbers(initial, "initial"), "--final", _numbers(final, "final"),
               "--phases", ",".join(phases)]
        u = _uncertainty(uncertainty)
        if u is not None:
            cmd += ["--uncertainty", u]
        if data is not None:
            cmd += ["--data", os.fspath(data)]
        for c in ([cards] if isinstance(cards, (str, os.PathLike)) else (cards or [])):
            cmd += ["--cards", os.fspath(c)]
        p = subprocess.run(cmd + ["--json", "-"], capture_output=True, text=True)
        if p.returncode != 0:
            raise InverseError(p.stderr.strip(), p.returncode)
        doc = json.loads(p.stdout)
        listing = subprocess.run(cmd, capture_output=True, text=True).stdout
    finally:
        if tmp is not None:
            os.unlink(tmp.name)
    r = Inverse()
    r.document = doc
    r.listing = listing
    r.closest_misfit = doc["closest_misfit"]
    r.models = _table([dict(model=m["model"], phase=x["phase"], transfer_mol_per_kgw=x["transfer_mol_per_kgw"],
                            min=x["min"], max=x["max"], misfit=m["misfit"])
                       for m in doc["models"] for x in m["phases"]],
                      ["model", "phase", "transfer_mol_per_kgw", "min", "max", "misfit"])
    r.fractions = _table([dict(model=m["model"], problem=x["problem"], fraction=x["fraction"], min=x["min"],
                               max=x["max"]) for m in doc["models"] for x in m["fractions"]],
                         ["model", "problem", "fraction", "min", "max"])
    r.adjustments = _table([dict(model=m["model"], problem=x["problem"], adjusted=x["adjusted"],
                                 adjustment=x["adjustment"], in_uncertainties=x["in_uncertainties"])
                            for m in doc["models"] for x in m["adjustments"]],
                           ["model", "problem", "adjusted", "adjustment", "in_uncertainties"])
    return r
