"""gelvarn-inverse on waters that gelvarn computes itself: the known
transfers of a reaction step recovered, a mixing of two waters, pyrite
oxidised by oxygen (the electron balance by THOR), the sign constraints,
no model found, and the bad inputs.  Run by ctest with GELVARN_BUILD and
GELVARN_SOURCE set."""

import csv
import io
import json
import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import decks  # noqa: E402

BUILD = os.environ["GELVARN_BUILD"]
SOURCE = os.environ["GELVARN_SOURCE"]
T = decks.Tools(BUILD, SOURCE)
THM = os.path.join(SOURCE, "GELVARN.THM")
MINE = os.path.join(SOURCE, "GELVARN-MINE.THM")

RECHARGE = """SOLUTION 1
RECHARGE WATER (MADE UP), MMOL/L
 7  0 1          7.2       4.0      12.0       1.0
   4      1.000   5      0.400   6      0.800   7      0.050  14      0.900
  15      2.500  16      0.300
"""


def evolve(tmp, name, water, reaction, data=None, thm=THM, options="0030000000"):
    """Problem 1 the water, problem 2 the water after one step of the
    reaction ((element number, mol, valence) triples, 1 mol of reaction)."""
    cards = "".join("%4d%8.5f%8.3f" % r for r in reaction)
    lines = [cards[k:k + 80] for k in range(0, len(cards), 80)]
    deck = ("FORWARD\n%s 1%2d\n" % (options, len(reaction))) + water + "REACTION\n" + "\n".join(lines) + \
        "\nSTEPS\n       1.0\nEND\n"
    rep = T.run(deck, tmp, name + "-forward", data)
    tot, ph, pe, tc = T.final_of_step(rep, tmp)
    two = decks.problem("INITIAL WATER", water) + \
        decks.problem("FINAL WATER", decks.solution("AFTER THE STEP", tot, ph, pe, tc, T.elements(thm)))
    return T.run(two, tmp, name, data)


def inverse(*args, status=0):
    p = subprocess.run([T.inverse] + [str(a) for a in args], capture_output=True, text=True)
    assert p.returncode == status, p.stderr + p.stdout
    return p


def models(report, *args):
    p = inverse(report, "--json", "-", *args)
    return json.loads(p.stdout)["models"]


def phases_of(m):
    return {p["phase"]: p for p in m["phases"]}


# Calcite 1.2, gypsum 0.8, halite 0.5 mmol dissolved, 0.3 mmol CO2 lost.
TRUE = {"Calcite": 1.2e-3, "Gypsum": 0.8e-3, "Halite": 0.5e-3, "CO2(g)": -0.3e-3}
STEP = [(4, 2.0e-3, 2.0), (6, 0.5e-3, 1.0), (14, 0.5e-3, -1.0), (15, 0.9e-3, 4.0), (16, 0.8e-3, 6.0)]


@pytest.fixture(scope="module")
def path_report(tmp_path_factory):
    return evolve(str(tmp_path_factory.mktemp("path")), "path", RECHARGE, STEP)


def test_recovers_the_transfers_of_a_reaction_step(path_report):
    ms = models(path_report, "--initial", 1, "--final", 2, "--phases",
                "Calcite,Gypsum,Halite,CO2(g),Dolomite,Sylvite,Barite")
    exact = [m for m in ms if set(phases_of(m)) == set(TRUE)]
    assert len(exact) == 1, ms
    for name, x in TRUE.items():
        got = phases_of(exact[0])[name]
        assert abs(got["transfer_mol_per_kgw"] - x) <= 0.02 * abs(x), (name, got)
        assert got["min"] <= got["transfer_mol_per_kgw"] <= got["max"]
    for m in ms:
        assert not {"Dolomite", "Sylvite", "Barite"} & set(phases_of(m)), m


def test_csv_has_a_row_per_model_and_phase(path_report, tmp_path):
    out = tmp_path / "m.csv"
    inverse(path_report, "--initial", 1, "--final", 2, "--phases", "Calcite,Gypsum,Halite,CO2(g)", "--csv", out)
    rows = list(csv.DictReader(io.StringIO(out.read_text())))
    assert {"model", "phase", "transfer_mol_per_kgw", "min", "max"} <= set(rows[0])
    got = {r["phase"]: float(r["transfer_mol_per_kgw"]) for r in rows if r["kind"] == "phase"}
    assert set(got) == set(TRUE)
    assert abs(got["Gypsum"] - 0.8e-3) < 0.016e-3


def test_sign_constraints(path_report):
    # Calcite must dissolve here: a precipitate-only calcite leaves no model with it,
    # and a dissolve-only gypsum keeps the model.
    ms = models(path_report, "--initial", 1, "--final", 2, "--phases", "Calcite-,Gypsum+,Halite,CO2(g)")
    assert all("Calcite" not in phases_of(m) for m in ms)
    ms = models(path_report, "--initial", 1, "--final", 2, "--phases", "Calcite+,Gypsum+,Halite+,CO2(g)-")
    assert [set(phases_of(m)) for m in ms] == [set(TRUE)]
    for m in ms:
        for p in m["phases"]:
            if p["phase"] == "CO2(g)":
                assert p["max"] <= 0
            else:
                assert p["min"] >= 0


def test_no_model_is_said_plainly_with_the_closest_misfit(path_report):
    p = inverse(path_report, "--initial", 1, "--final", 2, "--phases", "Halite,Gypsum")
    assert "NO MODEL FOUND" in p.stdout
    assert "CLOSEST MISFIT" in p.stdout
    j = json.loads(inverse(path_report, "--initial", 1, "--final", 2, "--phases", "Halite,Gypsum",
                           "--json", "-").stdout)
    assert j["models"] == [] and j["closest_misfit"] > 1


def test_mixing_of_two_waters(tmp_path):
    sea = """SOLUTION 1
SEAWATER-LIKE, MMOL/KGW
 7  0 0          8.1       8.0      15.0       1.0
   40.01030E+00   50.05280E+00   60.46900E+00   70.01020E+00  140.54600E+00
  150.00206E+00  160.02820E+00
"""
    fresh = RECHARGE.replace("SOLUTION 1", "SOLUTION 2")
    deck = "MIX\n0010000000 1 0\n" + sea + fresh + "STEPS\n       0.3\nEND\n"
    rep = T.run(deck, str(tmp_path), "mixfwd")
    tot, ph, pe, tc = T.final_of_step(rep, str(tmp_path))
    three = decks.problem("SEA", sea) + decks.problem("FRESH", fresh.replace("SOLUTION 2", "SOLUTION 1")) + \
        decks.problem("MIXED", decks.solution("30 % SEA", tot, ph, pe, tc, T.elements(THM)))
    rep = T.run(three, str(tmp_path), "mix")
    ms = models(rep, "--initial", "1,2", "--final", 3, "--phases", "Calcite,Gypsum")
    assert ms and not ms[0]["phases"], ms   # mixing alone: the empty model
    f = {x["problem"]: x["fraction"] for x in ms[0]["fractions"]}
    assert abs(f[1] - 0.3) <= 0.02 and abs(f[2] - 0.7) <= 0.02, f


def test_pyrite_oxidised_by_oxygen(tmp_path):
    water = """SOLUTION 1
OXIC WATER, MMOL/L
 6  0 1          7.0      13.0      12.0       1.0
   4      1.000   6      0.500   8     0.0010  14      0.500  15      2.000
  16      0.400
"""
    # FeS2 + 3.5 O2 + H2O -> Fe+2 + 2 SO4-2 + 2 H+: 0.1 mmol of pyrite, its
    # THOR (14 per mole of Fe+2 and 2 SO4-2) added with pe an unknown of the step.
    rep = evolve(str(tmp_path), "pyrite", water, [(8, 0.1e-3, 2.0), (16, 0.2e-3, 6.0)], data=MINE, thm=MINE,
                 options="0030100000")
    # The mine data file has no oxygen gas: it comes from the shipped one, by --cards.
    ms = models(rep, "--initial", 1, "--final", 2, "--cards", THM, "--phases", "Pyrite,O2(g),Calcite,Gypsum")
    exact = [m for m in ms if set(phases_of(m)) == {"Pyrite", "O2(g)"}]
    assert len(exact) == 1, ms
    ph = phases_of(exact[0])
    assert abs(ph["Pyrite"]["transfer_mol_per_kgw"] - 0.1e-3) <= 0.002e-3
    assert abs(ph["O2(g)"]["transfer_mol_per_kgw"] - 0.35e-3) <= 0.007e-3
    # Without oxygen the electrons do not balance: pyrite and gypsum alone are no model.
    assert all(set(phases_of(m)) != {"Pyrite"} for m in ms)


@pytest.mark.parametrize("args,words", [
    (["--phases", "Calcite,Unobtain"], ["unknown phase", "Unobtain"]),
    (["--phases", "Calcite,Quartz"], ["Quartz", "(Si)", "neither water"]),
    (["--final", "9"], ["problem 9", "not in the report"]),
])
def test_bad_inputs_are_named(path_report, args, words):
    base = {"--initial": "1", "--final": "2", "--phases": "Calcite"}
    for k in range(0, len(args), 2):
        base[args[k]] = args[k + 1]
    p = inverse(path_report, *[x for kv in base.items() for x in kv], status=2)
    for w in words:
        assert w in p.stderr, p.stderr
    assert p.stderr.count("\n") == 1


def test_a_report_cut_short_is_refused(path_report, tmp_path):
    text = open(path_report).read()
    cut = tmp_path / "cut.out"
    cut.write_text(text[: int(len(text) * 0.8)])
    p = inverse(cut, "--initial", 1, "--final", 2, "--phases", "Calcite", status=2)
    assert "cut short" in p.stderr and "cut.out" in p.stderr


@pytest.mark.parametrize("args,words", [
    ([], ["no report named", "try --help"]),
    (["r.out", "--initial", "1", "--final", "2"], ["no --phases", "try --help"]),
    (["r.out", "--bogus"], ["unknown option --bogus", "try --help"]),
    (["r.out", "--initial=1", "--final=2", "--phases=Calcite", "--uncertainty", "Ca=x"], ["Ca=x", "try --help"]),
])
def test_usage_errors_are_one_line(args, words):
    p = inverse(*args, status=1)
    for w in words:
        assert w in p.stderr, p.stderr
    assert p.stderr.count("\n") == 1


def test_help_and_version():
    assert "usage: gelvarn-inverse" in inverse("--help").stdout
    assert inverse("--version").stdout.startswith("gelvarn-inverse ")


def test_twelve_phases_stay_interactive(path_report):
    p = inverse(path_report, "--initial", 1, "--final", 2, "--json", "-", "--phases",
                "Calcite,Aragonite,Dolomite,Gypsum,Anhydrite,Halite,Sylvite,CO2(g),Magnesite,Brucite,Mirabilite,O2(g)")
    j = json.loads(p.stdout)
    assert j["seconds"] < 2.0
    assert any({"Calcite", "Gypsum", "Halite", "CO2(g)"} == set(phases_of(m)) for m in j["models"])


def test_a_mineral_of_the_decks_minerals_block(path_report, tmp_path):
    # A MINERALS block of the run's deck, as the report echoes it, names a
    # phase the data file does not have; its THOR is the card's.
    deck = open(path_report[:-4] + ".inp").read()
    block = ("MINERALS\nLimestn    2          6.0     -8.48    -2.297     0                0.0\n"
             "   4        1.0  15        1.0\n           0\n")
    deck = deck.replace("END\n", block + "END\n", 1)
    rep = T.run(deck, str(tmp_path), "minerals")
    ms = models(rep, "--initial", 1, "--final", 2, "--phases", "Limestn,Gypsum,Halite,CO2(g)")
    assert [set(phases_of(m)) for m in ms] == [{"Limestn", "Gypsum", "Halite", "CO2(g)"}]
    assert abs(phases_of(ms[0])["Limestn"]["transfer_mol_per_kgw"] - 1.2e-3) < 0.024e-3
