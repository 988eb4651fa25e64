"""Tests of gelvarn-plot: the choice of the x axis, of the minerals, the
Piper projection, the names of the minerals, the footnotes held to the
data, the command line, and the figures drawn from the examples.

    /usr/bin/python3 -W error plot_test.py BUILDDIR SOURCEDIR

The script is imported as a module for the functions; the figures are
drawn both in this process (to look at what is drawn) and by the script as
a program (exit status, standard error, the file written).  Every warning
is an error: of Python (-W error, and in this process a filter), and of
matplotlib, which also warns through its logger.
"""

import argparse
import csv
import hashlib
import re
import logging
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import types
import unittest
import warnings
import xml.etree.ElementTree as ET

BUILD, SOURCE = (os.path.abspath(p) for p in sys.argv[1:3])
del sys.argv[1:3]
TOOLS = os.path.join(BUILD, "tools")
SCRIPT = os.path.join(TOOLS, "gelvarn-plot")
H = math.sqrt(3.0) / 2.0


def load_script():
    """The script as a module (its name is not __main__, so it does not run)."""
    module = types.ModuleType("gelvarn_plot")
    module.__file__ = SCRIPT
    with open(SCRIPT, encoding="utf-8") as f:
        exec(compile(f.read(), SCRIPT, "exec"), module.__dict__)
    return module


gp = load_script()


class Logged(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.records = []

    def emit(self, record):
        self.records.append(record)


def step_rows(step_type, column=None, values=(), temperatures=None, statuses=None):
    """Rows of steps.csv of one problem, one per value."""
    n = max(len(values), len(temperatures or ()))
    rows = []
    for k in range(n):
        r = {c: "" for c in gp.COLUMNS["steps.csv"]}
        r.update(problem=1, kind="step", number=k + 1, step_type=str(step_type),
                 status=(statuses or ["computed"] * n)[k])
        if column:
            r[column] = repr(values[k])
        if temperatures:
            r["temperature_c"] = repr(temperatures[k])
        rows.append(r)
    return rows


class PathAxis(unittest.TestCase):
    """What a path is drawn against, for each step type."""

    def test_each_step_type(self):
        # (rows, start temperature, quantity, x of the steps, words of the label, log axis)
        cases = [
            (step_rows(1, "fraction_solution_1", [0.25, 0.5, 0.75]), 15.0, "mixing",
             [0.25, 0.5, 0.75], "fraction of solution 1", False),
            (step_rows(2, "volume_added_units", [0.5, 1.0, 10.0]), 10.0, "titration",
             [0.5, 1.0, 10.0], "solution 2 added (volume units", False),
            # given amounts of reaction, 0.1 mol and more: in mol
            (step_rows(3, "reaction_added_mol", [0.1, 0.5, 2.0]), 25.0, "reaction",
             [0.1, 0.5, 2.0], "reaction added (mol per kg of water)", False),
            # equal increments of 5E-5 mol: in mmol
            (step_rows(4, "reaction_added_mol", [5e-5, 1e-4, 1.5e-4]), 10.0, "reaction",
             [0.05, 0.1, 0.15], "(mmol per kg of water)", False),
            # amounts over more than two decades: a logarithmic axis
            (step_rows(3, "reaction_added_mol", [0.01, 0.1, 1.0, 30.0]), 15.0, "reaction",
             [0.01, 0.1, 1.0, 30.0], "logarithmic", True),
            # one step to a phase boundary
            (step_rows(6, "boundary_reaction_mol", [8.208216e-4]), 25.0, "boundary",
             [0.8208216], "up to the phase boundary", False),
            # equilibrium with minerals, heated in steps: the temperature
            (step_rows(5, temperatures=[20.0, 30.0, 40.0]), 10.0, "temperature",
             [20.0, 30.0, 40.0], "temperature (\u00b0C)", False),
            # one step of equilibrium at another temperature than the start
            (step_rows(5, temperatures=[60.0]), 10.0, "temperature", [60.0], "temperature", False),
            # reaction steps that all give the same amount, heated: the temperature
            (step_rows(3, "reaction_added_mol", [0.001] * 3, [25.0, 50.0, 75.0]), 25.0,
             "temperature", [25.0, 50.0, 75.0], "temperature", False),
            # equilibrium with minerals and nothing else: the step number
            (step_rows(5, values=[None]), 25.0, "step", [1.0], "step number", False),
            # one temperature for every step, the one of the start: the step number
            (step_rows(5, temperatures=[25.0, 25.0]), 25.0, "step", [1.0, 2.0], "step number", False),
        ]
        for rows, start, quantity, xs, words, log in cases:
            with self.subTest(quantity=quantity, words=words):
                axis = gp.path_axis(rows, start_temperature=start)
                self.assertEqual(axis["quantity"], quantity)
                got = [axis["x"][r["number"]] for r in rows]
                for g, w in zip(got, xs):
                    self.assertAlmostEqual(g, w, places=9)
                self.assertIn(words, axis["label"])
                self.assertEqual(axis["log"], log)

    def test_temperature_named_beside_the_reaction(self):
        rows = step_rows(4, "reaction_added_mol", [0.001, 0.002, 0.003], [35.0, 45.0, 60.0])
        axis = gp.path_axis(rows, start_temperature=25.0, reaction="C")
        self.assertEqual(axis["quantity"], "reaction")
        self.assertIn("reaction added: C (mmol per kg of water)", axis["label"])
        self.assertIn("the temperature changes too: 35 to 60 \u00b0C", axis["label"])

    def test_steps_that_did_not_converge(self):
        # The failed step is where the path was to go: heated from 25 C, the
        # converged step still at 25 C, the failed one at 100 C.
        rows = step_rows(5, temperatures=[25.0, 100.0], statuses=["computed", "failed"])
        axis = gp.path_axis(rows, start_temperature=25.0)
        self.assertEqual(axis["quantity"], "temperature")
        self.assertEqual(axis["x"], {1: 25.0, 2: 100.0})
        # A converged step without its value: the quantity is not measured.
        rows = step_rows(3, "reaction_added_mol", [0.01, 0.02])
        rows[1]["reaction_added_mol"] = ""
        self.assertEqual(gp.path_axis(rows)["quantity"], "step")
        # A failed step without its value: the others decide.
        rows[1]["status"] = "stopped"
        axis = gp.path_axis(rows)
        self.assertEqual(axis["quantity"], "reaction")
        self.assertIsNone(axis["x"][2])

    def test_reaction_formula(self):
        rows = [{"component": "Ca", "moles_per_mol_reaction": "1.00"},
                {"component": "C", "moles_per_mol_reaction": "2.00"},
                {"component": "S", "moles_per_mol_reaction": "-0.50"}]
        self.assertEqual(gp.reaction_formula(rows), "Ca + 2 C \u2212 0.5 S")


class Minerals(unittest.TestCase):
    """The saturation curves drawn by default and by name."""

    def test_rule(self):
        nan = math.nan
        series = {
            "Crosses": [-2.0, -0.5, 0.7],        # crosses zero
            "Near": [-1.8, -1.2, -0.9],          # comes within 1 of zero
            "Edge": [-1.0, -3.0, nan],           # exactly 1 from zero
            "Far": [-1.2, -4.0, -9.0],           # never within 1
            "Above": [1.5, 2.0, 3.0],            # supersaturated, never within 1
            "Empty": [nan, nan, nan],
            "AtZero": [0.0, 0.0, 0.0],           # held at equilibrium
        }
        drawn, near_left, far, empty = gp.choose_minerals(series)
        self.assertEqual(drawn, ["Crosses", "Near", "Edge", "AtZero"])
        self.assertEqual(near_left, [])
        self.assertEqual(far, ["Far", "Above"])
        self.assertEqual(empty, ["Empty"])

    def test_at_most_eight_the_crossing_then_the_closest(self):
        series = {"N%d" % k: [-1.0 + 0.05 * k, -2.0] for k in range(8)}   # near, not crossing
        series.update({"X%d" % k: [-0.5, 0.1 * (k + 1)] for k in range(3)})  # crossing
        drawn, near_left, far, empty = gp.choose_minerals(series)
        self.assertEqual(len(drawn), 8)
        self.assertTrue(all("X%d" % k in drawn for k in range(3)))
        # of the near ones, the five closest to zero: N7 (-0.65) ... N3 (-0.85)
        self.assertEqual(sorted(n for n in drawn if n.startswith("N")),
                         ["N3", "N4", "N5", "N6", "N7"])
        self.assertEqual(near_left, ["N2", "N1", "N0"])
        self.assertEqual((far, empty), ([], []))
        self.assertEqual(list(series).index(drawn[0]) < list(series).index(drawn[-1]), True)

    def test_named(self):
        # Those left out keep what is true of them: Quartz, not named, is
        # near saturation all the same; Halite is far from it.
        series = {"Calcite": [-1.0], "Gypsum": [-3.0], "Quartz": [0.1], "Halite": [-5.0]}
        drawn, near_left, far, empty = gp.choose_minerals(series, ["gypsum", "Calcite"])
        self.assertEqual(drawn, ["Gypsum", "Calcite"])
        self.assertEqual((near_left, far, empty), (["Quartz"], ["Halite"], []))
        # by the full name as by the card's
        full = {"Aragonit": "Aragonite"}.get
        series = {"Aragonit": [0.2], "Calcite": [0.3]}
        for wanted in (["Aragonit"], ["aragonite"], ["Aragonite", "ARAGONIT"]):
            drawn, *_ = gp.choose_minerals(series, wanted, names=lambda n: full(n, n))
            self.assertEqual(drawn, ["Aragonit"])
        with self.assertRaises(KeyError):
            gp.choose_minerals(series, ["Halite"])
        with self.assertRaises(ValueError):
            gp.choose_minerals({"M%d" % k: [0.0] for k in range(9)}, ["M%d" % k for k in range(9)])

    def test_footnotes(self):
        # (near left, far, empty, named, where, everywhere) -> the notes, each true of its minerals
        cases = [
            ([], ["Halite"], [], False, "in every analysis", None,
             ["not drawn, |log IAP/KT| > 1 in every analysis: Halite"]),
            (["Quartz"], [], [], True, "in every analysis", None,
             ["near saturation (|log IAP/KT| \u2264 1 somewhere) but not drawn (not named by "
              "--minerals): Quartz"]),
            (["Quartz"], [], [], False, "at every point drawn", None,
             ["near saturation (|log IAP/KT| \u2264 1 somewhere) but not drawn (at most 8; "
              "choose with --minerals): Quartz"]),
            ([], ["Halite", "Hematite"], ["Gibbsite"], False, "in every analysis",
             lambda m: m != "Hematite",
             ["not drawn, |log IAP/KT| > 1 in every analysis: Halite",
              "not drawn, |log IAP/KT| > 1 wherever the report gives it (not in every analysis): "
              "Hematite",
              "not drawn, no value in the report: Gibbsite"]),
        ]
        for near_left, far, empty, named, where, everywhere, want in cases:
            with self.subTest(want=want[0]):
                got = gp.left_out_note(near_left, far, empty, 8, named, where,
                                       everywhere=everywhere)
                self.assertEqual(got, want)
        many = ["M%02d" % k for k in range(20)]
        note = gp.left_out_note([], many, [], 8, False, "at every step",
                                lambda n: {"M00": "Mineral 0"}.get(n, n))
        self.assertTrue(note[0].startswith("not drawn, |log IAP/KT| > 1 at every step: "
                                           "Mineral 0, M01, "), note[0])
        self.assertTrue(note[0].endswith(", M13, and 6 more"), note[0])

    def test_curves_look_apart(self):
        styles = [gp.style(i) for i in range(gp.MAX_CURVES)]
        self.assertEqual(len({s["marker"] for s in styles}), gp.MAX_CURVES)
        self.assertEqual(len({s["color"] for s in styles}), gp.MAX_CURVES)
        samples = [gp.sample_style(i) for i in range(24)]
        self.assertEqual(len({(s["marker"], s["markerfacecolor"] == "white") for s in samples}), 24)


class Piper(unittest.TestCase):
    """The projection of the Piper diagram."""

    def test_hand_computed_point(self):
        # Ca 50 %, Mg 30 %, Na + K 20 %; HCO3 60 %, SO4 30 %, Cl 10 %; the gap 0.2.
        # Cation point: x = 0.20 + 0.30/2 = 0.35, y = 0.30 * 0.866025 = 0.259808.
        # Anion point: x = 1.2 + 0.10 + 0.30/2 = 1.45, y = 0.259808.
        # Diamond: x = 1.1 + (0.2 - 0.6)/2 = 0.9, y = 0.2 * 0.866025 + 0.866025 * (2 - 0.8)
        #          = 0.173205 + 1.039230 = 1.212436.
        self.assertEqual(gp.GAP, 0.2)
        cations, anions = gp.piper_percent({"Ca": 2.0, "Mg": 1.2, "Na": 0.6, "K": 0.2,
                                            "HCO3": 2.4, "SO4": 1.2, "Cl": 0.4})
        for got, want in zip(cations + anions, (50.0, 30.0, 20.0, 60.0, 30.0, 10.0)):
            self.assertAlmostEqual(got, want, places=9)
        for got, want in ((gp.cation_xy(50, 30, 20), (0.35, 0.259808)),
                          (gp.anion_xy(60, 30, 10), (1.45, 0.259808)),
                          (gp.diamond_xy(20, 60), (0.9, 1.212436))):
            self.assertAlmostEqual(got[0], want[0], places=6)
            self.assertAlmostEqual(got[1], want[1], places=6)

    def test_vertices(self):
        cases = [(gp.cation_xy(100, 0, 0), (0, 0)), (gp.cation_xy(0, 0, 100), (1, 0)),
                 (gp.cation_xy(0, 100, 0), (0.5, H)), (gp.anion_xy(100, 0, 0), (1.2, 0)),
                 (gp.anion_xy(0, 0, 100), (2.2, 0)), (gp.anion_xy(0, 100, 0), (1.7, H)),
                 # the diamond: Na-HCO3 waters at the bottom, Ca-Mg-SO4-Cl at the top
                 (gp.diamond_xy(100, 100), (1.1, 0.2 * H)), (gp.diamond_xy(0, 0), (1.1, 2.2 * H)),
                 (gp.diamond_xy(0, 100), (0.6, 1.2 * H)), (gp.diamond_xy(100, 0), (1.6, 1.2 * H))]
        for got, want in cases:
            self.assertAlmostEqual(got[0], want[0], places=9)
            self.assertAlmostEqual(got[1], want[1], places=9)

    def test_projection_lines_meet_in_the_diamond(self):
        # From the cation point parallel to the Mg edge (60 degrees), from the
        # anion point parallel to the SO4 edge (120 degrees): both reach the
        # diamond point.
        rnd = random.Random(16)
        for _ in range(200):
            c = [rnd.random() for _ in range(3)]
            a = [rnd.random() for _ in range(3)]
            ca, mg, nak = (100 * v / sum(c) for v in c)
            hco3, so4, cl = (100 * v / sum(a) for v in a)
            pc, pa, pd = gp.cation_xy(ca, mg, nak), gp.anion_xy(hco3, so4, cl), gp.diamond_xy(nak, hco3)
            for p, (ux, uy) in ((pc, (0.5, H)), (pa, (-0.5, H))):
                cross = (pd[0] - p[0]) * uy - (pd[1] - p[1]) * ux
                self.assertAlmostEqual(cross, 0.0, places=9)
                self.assertGreaterEqual(pd[1], p[1])

    def test_no_cations(self):
        cations, anions = gp.piper_percent({"Cl": 100.0})
        self.assertIsNone(cations)
        self.assertEqual(anions, (0.0, 0.0, 100.0))


def run(args, cwd=None, stdin=None):
    return subprocess.run(args, cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, errors="replace")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


class Figures(unittest.TestCase):
    """The figures of the examples, drawn without a warning."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="gelvarn-plot-test.")
        cls.tables = {}
        for name, deck in [("calcite", "examples/calcite.inp"), ("titration", "examples/titration.inp"),
                           ("mixing", "examples/mixing.inp"), ("heating", "examples/heating.inp"),
                           ("heatfail", "tests/tools/data/heatfail.inp")]:
            inp = os.path.join(cls.work, name + ".inp")
            shutil.copyfile(os.path.join(SOURCE, deck), inp)
            r = run([os.path.join(BUILD, "gelvarn"), "-q", "-k", inp, name + ".out"], cwd=cls.work)
            assert r.returncode in (0, 3), (name, r.returncode, r.stderr)
            cls.tables[name] = cls.make_tables(name)
        # The worked example: the spreadsheet made a deck, run, its tables.
        shutil.copyfile(os.path.join(SOURCE, "examples", "wells.csv"), os.path.join(cls.work, "wells.csv"))
        r = run([os.path.join(TOOLS, "gelvarn-deck"), "wells.csv", "-o", "wells.inp"], cwd=cls.work)
        assert r.returncode == 0, r.stderr
        r = run([os.path.join(BUILD, "gelvarn"), "-q", "wells.inp", "wells.out"], cwd=cls.work)
        assert r.returncode == 0, r.stderr
        cls.tables["wells"] = cls.make_tables("wells")
        # More samples than the panels take: the wells three times over, and once more.
        with open(os.path.join(cls.work, "wells.csv"), newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        with open(os.path.join(cls.work, "many.csv"), "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f)
            w.writerow(rows[0])
            for k in range(gp.MAX_SI_PANELS + 12):
                row = list(rows[1 + k % (len(rows) - 1)])
                row[0] = "W-%03d" % k
                w.writerow(row)
        r = run([os.path.join(TOOLS, "gelvarn-deck"), "many.csv", "-o", "many.inp"], cwd=cls.work)
        assert r.returncode == 0, r.stderr
        r = run([os.path.join(BUILD, "gelvarn"), "-q", "many.inp", "many.out"], cwd=cls.work)
        assert r.returncode == 0, r.stderr
        cls.tables["many"] = cls.make_tables("many")

    @classmethod
    def make_tables(cls, name):
        out = os.path.join(cls.work, "t_" + name)
        r = run([os.path.join(TOOLS, "gelvarn-tables"), os.path.join(cls.work, name + ".out"), out])
        assert r.returncode == 0, (name, r.stderr)
        return out

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def draw(self, what, tables, **options):
        """Draws in this process; fails on any warning of Python or matplotlib."""
        a = argparse.Namespace(tables=tables, problem=None, minerals=None, output=None, title=None,
                               format=None)
        for k, v in options.items():
            setattr(a, k, v)
        log = Logged()
        logging.getLogger("matplotlib").addHandler(log)
        try:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                fig, out = what(gp.Tables(tables), a)
                fig.canvas.draw()
        finally:
            logging.getLogger("matplotlib").removeHandler(log)
        self.assertEqual([str(w.message) for w in caught], [])
        self.assertEqual([r.getMessage() for r in log.records], [])
        self.addCleanup(gp.pyplot().close, fig)
        return fig

    def assert_legends_outside(self, fig):
        """Every legend stands beside its axes, never on the data."""
        renderer = fig.canvas.get_renderer()
        legends = 0
        for ax in fig.axes:
            leg = ax.get_legend()
            if leg is None or not ax.get_visible():
                continue
            legends += 1
            a, b = ax.get_window_extent(renderer), leg.get_window_extent(renderer)
            apart = a.x1 <= b.x0 or b.x1 <= a.x0 or a.y1 <= b.y0 or b.y1 <= a.y0
            self.assertTrue(apart, "a legend covers the axes %r" % ax.get_ylabel())
        legends += len(fig.legends)
        self.assertGreater(legends, 0, "no legend")

    def program(self, args, out):
        r = run([sys.executable, "-W", "error", SCRIPT] + args + ["-o", out])
        self.assertEqual((r.returncode, r.stderr), (0, ""), " ".join(args))
        self.assertEqual(r.stdout, out + "\n")
        if out.endswith(".png"):
            size = png_size(out)
            self.assertIsNotNone(size, out + " is not a PNG")
            self.assertGreater(min(size), 300)
        elif out.endswith(".pdf"):
            with open(out, "rb") as f:
                self.assertEqual(f.read(5), b"%PDF-")
        else:
            root = ET.parse(out).getroot()
            self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
            self.assertGreater(len(list(root.iter())), 100)

    def test_paths_of_the_examples(self):
        # (example, words of the x axis, number of steps drawn)
        # (example, words of the x axis, points drawn: the steps and the
        # initial solution, or both end members of a mixture, and where they stand)
        cases = [("calcite", "reaction added: Ca + C (mmol per kg of water)", 13, [0.0]),
                 ("titration", "solution 2 added (volume units; solution 1 is 100 volume units)",
                  15, [0.0]),
                 ("mixing", "fraction of solution 1 in the mixture", 10, [0.0, 1.0]),
                 ("heating", "temperature (\u00b0C)", 9, [10.0])]
        for name, words, n, starts in cases:
            with self.subTest(example=name):
                fig = self.draw(gp.draw_path, self.tables[name])
                axes = [ax for ax in fig.axes if ax.get_visible()]
                self.assertIn(words, axes[-1].get_xlabel())
                ph = axes[0].get_lines()[0]
                self.assertEqual(len(ph.get_xdata()), n)
                start = axes[0].get_lines()[1]  # the initial solutions, marked
                self.assertEqual(sorted(start.get_xdata()), starts)
                self.assertEqual(min(ph.get_xdata()), starts[0])
                self.assertTrue(fig._suptitle.get_text().startswith("Problem "))
                # at most 8 curves of saturation, each one in its own look
                curves = [l for l in axes[1].get_lines() if not l.get_label().startswith("_")]
                self.assertLessEqual(len(curves), gp.MAX_CURVES)
                looks = {(l.get_color(), l.get_marker(), l.get_linestyle()) for l in curves}
                self.assertEqual(len(looks), len(curves))
                self.assert_legends_outside(fig)
                for ext in ("png", "svg", "pdf"):
                    self.program([self.tables[name]], os.path.join(self.work, "%s.%s" % (name, ext)))

    def test_the_heating_path_shows_its_temperatures(self):
        fig = self.draw(gp.draw_path, self.tables["heating"])
        xs = list(fig.axes[0].get_lines()[0].get_xdata())
        # from the initial solution at 10 C
        self.assertEqual(xs, [10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0])

    def test_a_step_that_did_not_converge(self):
        t = self.tables["heatfail"]
        with open(os.path.join(t, "description.csv"), newline="", encoding="utf-8") as f:
            status = [(r["number"], r["status"]) for r in csv.DictReader(f) if r["kind"] == "step"]
        self.assertEqual(status, [("1", "computed"), ("2", "computed"), ("3", "failed")],
                         "the deck heatfail.inp no longer fails at its third step: make it fail again")
        fig = self.draw(gp.draw_path, t)
        ph = fig.axes[0].get_lines()[0]
        self.assertEqual(list(ph.get_xdata()), [10.0, 25.0, 50.0])  # the failed step is no result
        for ax in fig.axes:  # the band at 100 C, in every panel
            spans = [p for p in ax.patches if p.get_hatch()]
            self.assertEqual(len(spans), 1)
            xy = spans[0].get_xy()
            x0, x1 = min(p[0] for p in xy), max(p[0] for p in xy)
            self.assertLess(x0, 100.0)
            self.assertGreater(x1, 100.0)
        texts = [t.get_text() for t in fig.axes[0].get_legend().get_texts()]
        self.assertIn("step 3 did not converge (failed): no result drawn", texts)
        self.assertIn("steps 4\u20136 not run (the problem ended)", texts)
        self.program([t], os.path.join(self.work, "heatfail.png"))

    def test_piper_of_the_wells(self):
        fig = self.draw(gp.draw_piper, self.tables["wells"])
        ax = fig.axes[0]
        labels = [c.get_text() for c in ax.get_children() if type(c).__name__ == "Annotation"]
        self.assertEqual(len(labels), 20)
        self.assertIn("BH-01", labels)
        self.assertEqual(len(ax.get_legend().get_texts()), 20)
        self.assert_legends_outside(fig)
        for ext in ("png", "svg"):
            self.program(["--piper", self.tables["wells"]], os.path.join(self.work, "piper." + ext))

    def test_piper_numbers_of_bh01(self):
        # BH-01 of wells.csv by hand, in meq/L: Ca 96 / 40.078 * 2 = 4.7906, Mg 0.782,
        # Na 21.8 / 22.990 = 0.9482, K 0.0307; Cl 18 / 35.453 = 0.5077,
        # SO4 22 / 96.06 * 2 = 0.4580, alkalinity 265 / 50.043 = 5.2954.
        # Cations 6.5516: Ca 73.12 %, Mg 11.94 %, Na + K 14.94 %.
        # Anions 6.2612: HCO3 + CO3 84.58 %, SO4 7.32 %, Cl 8.11 %.
        # (The tables give molalities and the computed alkalinity: a few
        # hundredths of a percent apart.)
        samples = gp.piper_samples(gp.Tables(self.tables["wells"]))
        self.assertEqual(len(samples), 20)
        label, status, meq = samples[0]
        self.assertEqual((label, status), (("BH-01", 1), "computed"))
        cations, anions = gp.piper_percent(meq)
        for got, want in zip(cations + anions, (73.12, 11.94, 14.94, 84.58, 7.32, 8.11)):
            self.assertAlmostEqual(got, want, delta=0.06)

    def test_saturation_chart_of_the_wells(self):
        fig = self.draw(gp.draw_si, self.tables["wells"])
        panels = [ax for ax in fig.axes if ax.get_visible()]
        self.assertEqual(len(panels), 20)
        self.assertEqual(panels[0].get_title(), "BH-01  (pH 7.21)")
        minerals = [t.get_text() for t in panels[0].get_yticklabels()]
        self.assertLessEqual(len(minerals), gp.MAX_SI_MINERALS)
        self.assertIn("Calcite", minerals)
        self.assertNotIn("Halite", minerals)  # -4.9 at its highest
        self.assertEqual(len(fig.legends), 1)
        # "near saturation" is the rule of the choice (within 1): the band of
        # half a unit is not called so
        legend = [t.get_text() for t in fig.legends[0].get_texts()]
        self.assertIn("within \u00b10.5 of saturation", legend)
        self.assertFalse(any("near" in t for t in legend), legend)
        for ext in ("png", "svg"):
            self.program(["--si", self.tables["wells"]], os.path.join(self.work, "si." + ext))
        fig = self.draw(gp.draw_si, self.tables["wells"], minerals="Halite,calcite")
        self.assertEqual([t.get_text() for t in fig.axes[0].get_yticklabels()], ["Halite", "Calcite"])

    def test_errors(self):
        t = self.tables["wells"]
        cases = [(["--si", "--minerals", "Unobtainium", t], 1,
                  "--minerals: the report has no LOOK MIN mineral Unobtainium"),
                 (["--piper", "--minerals", "Calcite", t], 1, "the Piper diagram draws no minerals"),
                 (["--piper", "--problem", "2", t], 1, "--problem: the Piper diagram"),
                 (["--piper", "--si", t], 1, "not allowed with argument"),
                 ([self.tables["calcite"], "--minerals", "A,B,C,D,E,F,G,H,I"], 1,
                  "problem 1 has no LOOK MIN mineral A"),
                 (["--si", "--minerals", "Calcite,Aragonit,Dolomite,Rhodochr,Magnesit,Gypsum,"
                   "Anhydrit,Halite,Sylvite,Fluorite,Mirabili,Quartz,Chalcedy", t], 1,
                  "--minerals: at most 12 minerals in a panel"),
                 ([t], 2, "the report has no reaction steps")]
        for args, status, words in cases:
            with self.subTest(args=args):
                r = run([sys.executable, "-W", "error", SCRIPT] + args + ["-o", os.path.join(self.work, "e.png")])
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                self.assertTrue(r.stderr.startswith("gelvarn-plot: "), r.stderr)
                self.assertIn(words, r.stderr)


    # ------------------------------------------------- names and footnotes --

    def lookmin(self, tables, keep):
        """{card name: [SI]} of the rows of lookmin.csv that keep(row) takes
        (NaN for a point without the mineral), and those points' keys."""
        with open(os.path.join(tables, "lookmin.csv"), newline="", encoding="utf-8") as f:
            rows = [r for r in csv.DictReader(f) if keep(r)]
        points = sorted({(r["problem"], r["kind"], r["number"]) for r in rows})
        values = {}
        for r in rows:
            values.setdefault(r["phase"], {})[(r["problem"], r["kind"], r["number"])] = \
                float(r["log10_iap_kt"])
        return {m: [v.get(p, math.nan) for p in points] for m, v in values.items()}

    def assert_footnotes_true(self, fig, values, drawn, full):
        """Every mineral not drawn is named once under the figure, and what
        the note says of it holds for its values in the tables."""
        text = " ".join(t.get_text() for t in fig.texts)
        for ax in fig.axes:
            text += " " + " ".join(c.get_text() for c in ax.get_children()
                                   if type(c).__name__ == "Annotation")
        text = " ".join(text.split())
        card = {full.get(m, m): m for m in values}
        named = {}
        for note in re.split(r"(?=near saturation \(|not drawn, )", text)[1:]:
            head, _, listed = note.strip().rpartition(": ")
            items = listed.split(", ")
            # the last name of a note may run into the text after it
            items[-1] = max((c for c in card if items[-1] == c or items[-1].startswith(c + " ")),
                            key=len, default=items[-1])
            for name in items:
                name = name.strip()
                if name in card:
                    self.assertNotIn(card[name], named, "named twice: " + name)
                    named[card[name]] = head
        for m, v in values.items():
            if m in drawn:
                self.assertNotIn(m, named)
                continue
            self.assertIn(m, named, "left out without a word: " + m)
            given = [x for x in v if math.isfinite(x)]
            head = named[m]
            if head.startswith("near saturation"):
                self.assertTrue(min(abs(x) for x in given) <= 1 or min(given) <= 0 <= max(given),
                                "%s is not near saturation: %s" % (m, given))
            elif "no value" in head:
                self.assertEqual(given, [])
            else:
                self.assertTrue(given and all(abs(x) > 1 for x in given),
                                "%s: %r while %s" % (m, head, given))
                self.assertEqual(len(given) == len(v), "wherever" not in head, m)

    def test_footnotes_say_what_is_true(self):
        wells = self.tables["wells"]
        full = gp.Tables(wells).name
        names = {m: full(m) for m in self.lookmin(wells, lambda r: True)}
        solutions = self.lookmin(wells, lambda r: r["kind"] == "solution")
        # the saturation chart, by default and with minerals named (Quartz,
        # at +0.15 to +0.49, is near saturation whether drawn or not)
        for minerals in (None, "Calcite,Dolomite", "Gypsum"):
            with self.subTest(minerals=minerals):
                fig = self.draw(gp.draw_si, wells, minerals=minerals)
                drawn = [card for card in solutions
                         if names[card] in [t.get_text() for t in fig.axes[0].get_yticklabels()]]
                self.assertEqual(len(drawn), len(fig.axes[0].get_yticklabels()))
                self.assert_footnotes_true(fig, solutions, drawn, names)
                quartz = [x for x in solutions["Quartz"] if math.isfinite(x)]
                self.assertTrue(0 < min(quartz) and max(quartz) < 1)
        # the paths of the examples, over the points drawn
        for name in ("calcite", "mixing", "heating", "titration"):
            with self.subTest(path=name):
                fig = self.draw(gp.draw_path, self.tables[name])
                problem = "2" if name == "titration" else "1"
                values = self.lookmin(self.tables[name], lambda r: r["problem"] == problem and (
                    r["kind"] == "step" or r["number"] in ("1", "2")))
                labels = [l.get_label() for l in fig.axes[1].get_lines()]
                full = gp.Tables(self.tables[name]).name
                drawn = [m for m in values if full(m) in labels]
                self.assert_footnotes_true(fig, values, drawn, {m: full(m) for m in values})

    def test_full_mineral_names(self):
        wells = self.tables["wells"]
        # The tables of a run of the shipped file: full names, both names taken.
        for minerals in ("Aragonit,Chalcedy", "aragonite,Chalcedony"):
            fig = self.draw(gp.draw_si, wells, minerals=minerals)
            self.assertEqual([t.get_text() for t in fig.axes[0].get_yticklabels()],
                             ["Aragonite", "Chalcedony"])
        fig = self.draw(gp.draw_path, self.tables["mixing"], minerals="Celestit,Strontia")
        self.assertEqual(sorted(l.get_label() for l in fig.axes[1].get_lines()
                                if not l.get_label().startswith("_")), ["Celestite", "Strontianite"])
        # A data file that is not a shipped one (another SHA-256, or none
        # found): the names of its cards, never a name of the table.
        for sha in ("0" * 64, ""):
            with self.subTest(sha=sha):
                own = os.path.join(self.work, "own" + sha[:1])
                shutil.copytree(wells, own, dirs_exist_ok=True)
                with open(os.path.join(wells, "run.csv"), newline="", encoding="utf-8") as f:
                    rows = list(csv.DictReader(f))
                rows[0]["data_sha256"] = sha
                with open(os.path.join(own, "run.csv"), "w", newline="", encoding="utf-8") as f:
                    w = csv.DictWriter(f, fieldnames=list(rows[0]))
                    w.writeheader()
                    w.writerows(rows)
                for minerals in ("Aragonit", "aragonit"):
                    fig = self.draw(gp.draw_si, own, minerals=minerals + ",Chalcedy")
                    self.assertEqual([t.get_text() for t in fig.axes[0].get_yticklabels()],
                                     ["Aragonit", "Chalcedy"])
                r = run([sys.executable, "-W", "error", SCRIPT, "--si", "--minerals", "Aragonite",
                         own, "-o", os.path.join(self.work, "own.png")])
                self.assertEqual(r.returncode, 1)
                self.assertIn("no LOOK MIN mineral Aragonite (it has: Calcite, Aragonit,", r.stderr)
                self.assertIn("the tables give no SHA-256 of a shipped data file, so the minerals keep "
                              "the names of their cards; try --help", r.stderr)

    def test_the_names_table_is_the_one_the_tools_compile_in(self):
        with open(os.path.join(SOURCE, "tools", "common", "mineral_names.h"), encoding="utf-8") as f:
            header = f.read()
        files = re.findall(r'\{"(GELVARN[^"]*)", "([0-9a-f]{64})", kNAMES(\d), (\d+)\}', header)
        self.assertEqual([f[0] for f in files], ["GELVARN.THM", "GELVARN-MINE.THM"])
        tables = gp.names_tables()
        self.assertEqual(sorted(tables), sorted(f[1] for f in files))
        for name, sha, k, n in files:
            with open(os.path.join(SOURCE, name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), sha, name)
            line = re.search(r"kNAMES%s\[\] = \{(.*)\};" % k, header).group(1)
            pairs = re.findall(r'\{"([^"]+)", "([^"]+)"\}', line)
            self.assertEqual(len(pairs), int(n))
            self.assertEqual(list(tables[sha].items()), pairs)
        self.assertEqual(tables[files[0][1]]["Aragonit"], "Aragonite")

    # ---------------------------------------------------- many samples --

    def test_many_samples_are_drawn_as_boxes(self):
        many = self.tables["many"]
        fig = self.draw(gp.draw_si, many)
        visible = [ax for ax in fig.axes if ax.get_visible()]
        self.assertEqual(len(visible), 1)
        ax = visible[0]
        minerals = [t.get_text() for t in ax.get_yticklabels()]
        self.assertIn("Calcite", minerals)
        self.assertIn("Chalcedony", minerals)
        notes = " ".join(" ".join(t.get_text() for t in fig.texts).split())
        n = gp.MAX_SI_PANELS + 12
        self.assertIn("%d analyses, more than the %d drawn one panel each" % (n, gp.MAX_SI_PANELS),
                      notes)
        # beside each box, how many analyses are over saturation, from the tables
        solutions = self.lookmin(many, lambda r: r["kind"] == "solution")
        calcite = [x for x in solutions["Calcite"] if math.isfinite(x)]
        row = minerals.index("Calcite")
        said = [t.get_text() for t in ax.texts if t.get_position()[1] == row and " over " in t.get_text()]
        self.assertEqual(said, ["%d of %d over (%.0f %%)" % (
            sum(1 for x in calcite if x > 0), len(calcite),
            100.0 * sum(1 for x in calcite if x > 0) / len(calcite))])
        # the median line of the box stands at the median of the tables
        q = gp.quantiles(calcite, (0.5,))[0]
        medians = [l for l in ax.get_lines() if l.get_linewidth() == 1.8 and
                   abs(sum(l.get_ydata()) / 2 - row) < 1e-9]
        self.assertEqual(len(medians), 1)
        self.assertAlmostEqual(medians[0].get_xdata()[0], q, places=9)
        self.assert_footnotes_true(fig, solutions, [m for m in solutions if gp.Tables(many).name(m)
                                                     in minerals],
                                   {m: gp.Tables(many).name(m) for m in solutions})
        self.program(["--si", many], os.path.join(self.work, "many.png"))

    def test_many_samples_on_the_piper_diagram(self):
        many = self.tables["many"]
        n = gp.MAX_SI_PANELS + 12
        fig = self.draw(gp.draw_piper, many)
        ax = fig.axes[0]
        self.assertIsNone(ax.get_legend())
        self.assertEqual([c for c in ax.get_children() if type(c).__name__ == "Annotation"], [])
        points = [l for l in ax.get_lines() if l.get_marker() == "o"]
        self.assertEqual([len(l.get_xdata()) for l in points], [n, n, n])
        # the first sample stands where the diagram of the wells puts BH-01
        samples = gp.piper_samples(gp.Tables(many))
        cations, anions = gp.piper_percent(samples[0][2])
        self.assertEqual((points[0].get_xdata()[0], points[0].get_ydata()[0]),
                         gp.cation_xy(*cations))
        notes = " ".join(t.get_text() for t in ax.texts)
        self.assertIn("%d analyses, more than the %d drawn each with its own symbol" %
                      (n, gp.MAX_PIPER_NAMED), " ".join(notes.split()))
        self.program(["--piper", many], os.path.join(self.work, "many-piper.png"))

    def test_panels_do_not_share_their_axes(self):
        # Shared axes make matplotlib's time grow with the square of the panels.
        fig = self.draw(gp.draw_si, self.tables["wells"])
        for ax in fig.axes:
            self.assertEqual(len(list(ax.get_shared_x_axes().get_siblings(ax))), 1)
            self.assertEqual(len(list(ax.get_shared_y_axes().get_siblings(ax))), 1)
        self.assertEqual({ax.get_xlim() for ax in fig.axes if ax.get_visible()},
                         {fig.axes[0].get_xlim()})

    # ---------------------------------------------------- command line --

    def test_command_line(self):
        t = self.tables["calcite"]
        with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
            version = re.search(r"project\(gelvarn VERSION ([0-9.]+)", f.read()).group(1)
        r = run([sys.executable, "-W", "error", SCRIPT, "--version"])
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "gelvarn-plot %s\n" % version, ""))
        r = run([sys.executable, "-W", "error", SCRIPT, "--help"])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("usage: gelvarn-plot"))
        for words in ("--format", "--version", "--piper", "--si", "Exit status"):
            self.assertIn(words, r.stdout)
        # the manual page: the project's version, every option of --help
        with open(os.path.join(SOURCE, "docs", "man", "gelvarn-plot.1"), encoding="utf-8") as f:
            man = f.read()
        self.assertIn('"gelvarn %s"' % version, man.split("\n")[0])
        for option in set(re.findall(r"(--[a-z]+)", r.stdout)):
            self.assertIn(option.replace("-", "\\-"), man, option)
        # --opt value and --opt=value give the same picture, byte for byte
        # (and so do two runs: no date in the file), -- ends the options.
        dashed = os.path.join(self.work, "-t")
        shutil.copytree(t, dashed, dirs_exist_ok=True)
        outs = []
        for k, args in enumerate((["--problem", "1", "--format", "pdf", t],
                                  ["--problem=1", "--format=pdf", t],
                                  ["--problem=1", "--", "-t"])):
            out = os.path.join(self.work, "cli%d.pdf" % k)
            r = run([sys.executable, "-W", "error", SCRIPT, "-o", out] + args, cwd=self.work)
            self.assertEqual((r.returncode, r.stderr, r.stdout), (0, "", out + "\n"), args)
            with open(out, "rb") as f:
                outs.append(f.read())
        self.assertEqual(outs[0], outs[1])
        self.assertTrue(outs[0].startswith(b"%PDF-"))
        # --format without -o: the default name with that extension
        for fmt, magic in (("svg", b"<?xml"), ("pdf", b"%PDF-"), ("png", b"\x89PNG")):
            r = run([sys.executable, "-W", "error", SCRIPT, "--format", fmt, t], cwd=self.work)
            self.assertEqual((r.returncode, r.stdout), (0, "path1.%s\n" % fmt), r.stderr)
            with open(os.path.join(self.work, "path1." + fmt), "rb") as f:
                self.assertEqual(f.read(len(magic)), magic)
        # usage errors: one line, ending "try --help", exit status 1
        cases = [(["--bogus", t], "unknown option --bogus"),
                 ([t, "again"], "again: one TABLES only"),
                 ([], "no TABLES"),
                 (["--prob", "1", t], "unknown option --prob"),
                 (["--problem", "x", t], "argument --problem: invalid int value: 'x'"),
                 (["--format", "gif", t], "--format gif: the format is png, svg or pdf"),
                 (["-o", "p.jpg", t], "-o p.jpg: the picture file must end in .png, .svg or .pdf"),
                 (["--format", "svg", "-o", "p.png", t], "-o p.png: --format svg writes a .svg file"),
                 (["--problem"], "argument --problem: expected one argument")]
        for args, words in cases:
            with self.subTest(args=args):
                r = run([sys.executable, "-W", "error", SCRIPT] + args, cwd=self.work)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                self.assertTrue(r.stderr.startswith("gelvarn-plot: " + words), r.stderr)
                self.assertTrue(r.stderr.endswith("; try --help\n"), r.stderr)


class Titles(unittest.TestCase):
    """What names the solutions a path starts from."""

    def test_end_members_carry_their_titles(self):
        def sol(problem, n, title, ptitle):
            return {"problem": problem, "kind": "solution", "number": n, "solution_title": title,
                    "problem_title": ptitle}
        desc = [sol(1, 1, "wells.csv row 5", "BH-04"),
                sol(2, 1, "wells.csv row 6 WARNING: pe 4 assumed for Fe, Mn", "BH-05"),
                sol(3, 2, "SEAWATER, 25 C", "the sea")]
        problems = [{"problem": p, "options": "0000000000"} for p in (1, 2, 3, 4)]
        problems.append({"problem": 5, "options": "0000001000"})
        problems.append({"problem": 6, "options": "0000000000"})
        # (problem, titles of its solutions 1 and 2)
        cases = [(1, {1: "BH-04"}),
                 (2, {1: "BH-05"}),
                 (4, {1: "BH-05 (problem 2)", 2: "SEAWATER, 25 C (problem 3)"}),
                 (6, {1: "final solution of problem 5", 2: "SEAWATER, 25 C (problem 3)"})]
        desc.append({"problem": 5, "kind": "step", "number": 1, "problem_title": "KEPT"})
        cases[3] = (6, {1: "final solution of problem 5: KEPT", 2: "SEAWATER, 25 C (problem 3)"})
        for problem, want in cases:
            with self.subTest(problem=problem):
                self.assertEqual(gp.slot_titles(problem, desc, problems), want)
        for title, ptitle, want in (("wells.csv row 12", "BH-11", "BH-11"),
                                    ("  RIVER  WATER ", "P", "RIVER WATER"),
                                    ("", "BH-02", "BH-02"),
                                    ("lab row 3 of 9", "X", "lab row 3 of 9")):
            self.assertEqual(gp.solution_name(title, ptitle), want)

    def test_quantiles(self):
        self.assertEqual(gp.quantiles([5, 1, 4, 2, 3], (0, 0.25, 0.5, 0.75, 1)), [1, 2, 3, 4, 5])
        self.assertEqual(gp.quantiles([1, 2, 3, 4], (0.25, 0.5)), [1.75, 2.5])
        self.assertEqual(gp.quantiles([7.0], (0, 0.5, 1)), [7.0, 7.0, 7.0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
