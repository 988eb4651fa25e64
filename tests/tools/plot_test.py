"""Tests of gelvarn-plot: the choice of the x axis, of the minerals, the
Piper projection, and the figures drawn from the examples.

    /usr/bin/python3 -W error plot_test.py BUILDDIR SOURCEDIR

The script is imported as a module for the functions; the figures are
drawn both in this process (to look at what is drawn) and by the script as
a program (exit status, standard error, the file written).  Every warning
is an error: of Python (-W error, and in this process a filter), and of
matplotlib, which also warns through its logger.
"""

import argparse
import csv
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
        drawn, near_left, far = gp.choose_minerals(series)
        self.assertEqual(drawn, ["Crosses", "Near", "Edge", "AtZero"])
        self.assertEqual(near_left, [])
        self.assertEqual(far, ["Far", "Above", "Empty"])

    def test_at_most_eight_the_crossing_then_the_closest(self):
        series = {"N%d" % k: [-1.0 + 0.05 * k, -2.0] for k in range(8)}   # near, not crossing
        series.update({"X%d" % k: [-0.5, 0.1 * (k + 1)] for k in range(3)})  # crossing
        drawn, near_left, far = gp.choose_minerals(series)
        self.assertEqual(len(drawn), 8)
        self.assertTrue(all("X%d" % k in drawn for k in range(3)))
        # of the near ones, the five closest to zero: N7 (-0.65) ... N3 (-0.85)
        self.assertEqual(sorted(n for n in drawn if n.startswith("N")),
                         ["N3", "N4", "N5", "N6", "N7"])
        self.assertEqual(near_left, ["N2", "N1", "N0"])
        self.assertEqual(far, [])
        self.assertEqual(list(series).index(drawn[0]) < list(series).index(drawn[-1]), True)

    def test_named(self):
        series = {"Calcite": [-1.0], "Gypsum": [-3.0], "Quartz": [0.1]}
        drawn, near_left, far = gp.choose_minerals(series, ["gypsum", "Calcite"])
        self.assertEqual(drawn, ["Gypsum", "Calcite"])
        self.assertEqual(far, ["Quartz"])
        with self.assertRaises(KeyError):
            gp.choose_minerals(series, ["Halite"])
        with self.assertRaises(ValueError):
            gp.choose_minerals({"M%d" % k: [0.0] for k in range(9)}, ["M%d" % k for k in range(9)])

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
        a = argparse.Namespace(tables=tables, problem=None, minerals=None, output=None, title=None)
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
        else:
            root = ET.parse(out).getroot()
            self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
            self.assertGreater(len(list(root.iter())), 100)

    def test_paths_of_the_examples(self):
        # (example, words of the x axis, number of steps drawn)
        cases = [("calcite", "reaction added: Ca + C (mmol per kg of water)", 12),
                 ("titration", "solution 2 added (volume units; solution 1 is 100 volume units)", 14),
                 ("mixing", "fraction of solution 1 in the mixture", 8),
                 ("heating", "temperature (\u00b0C)", 8)]
        for name, words, n in cases:
            with self.subTest(example=name):
                fig = self.draw(gp.draw_path, self.tables[name])
                axes = [ax for ax in fig.axes if ax.get_visible()]
                self.assertIn(words, axes[-1].get_xlabel())
                ph = axes[0].get_lines()[0]
                self.assertEqual(len(ph.get_xdata()), n)
                self.assertTrue(fig._suptitle.get_text().startswith("Problem "))
                # at most 8 curves of saturation, each one in its own look
                curves = [l for l in axes[1].get_lines() if not l.get_label().startswith("_")]
                self.assertLessEqual(len(curves), gp.MAX_CURVES)
                looks = {(l.get_color(), l.get_marker(), l.get_linestyle()) for l in curves}
                self.assertEqual(len(looks), len(curves))
                self.assert_legends_outside(fig)
                for ext in ("png", "svg"):
                    self.program([self.tables[name]], os.path.join(self.work, "%s.%s" % (name, ext)))

    def test_the_heating_path_shows_its_temperatures(self):
        fig = self.draw(gp.draw_path, self.tables["heating"])
        xs = list(fig.axes[0].get_lines()[0].get_xdata())
        self.assertEqual(xs, [20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0])

    def test_a_step_that_did_not_converge(self):
        t = self.tables["heatfail"]
        with open(os.path.join(t, "description.csv"), newline="", encoding="utf-8") as f:
            status = [(r["number"], r["status"]) for r in csv.DictReader(f) if r["kind"] == "step"]
        self.assertEqual(status, [("1", "computed"), ("2", "computed"), ("3", "failed")],
                         "the deck heatfail.inp no longer fails at its third step: make it fail again")
        fig = self.draw(gp.draw_path, t)
        ph = fig.axes[0].get_lines()[0]
        self.assertEqual(list(ph.get_xdata()), [25.0, 50.0])  # the failed step is no result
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
