"""Decks for the tests of gelvarn-inverse: a water, its evolution by a
reaction step (or a mixing step) computed by gelvarn, and a second deck
whose problems are the initial waters and the final water of the step as
solutions of their own, so that gelvarn-inverse reads all of them from one
report."""

import csv
import os
import subprocess


class Tools:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        self.gelvarn = os.path.join(build, "gelvarn")
        self.tables = os.path.join(build, "tools", "gelvarn-tables")
        self.inverse = os.path.join(build, "tools", "gelvarn-inverse")

    def elements(self, thm):
        """Element name -> number from the ELEMENTS block of a data file."""
        out, inside = {}, False
        with open(thm) as f:
            for card in f:
                if card.startswith("ELEMENTS"):
                    inside = True
                    continue
                if inside:
                    n = int(card[10:12] or 0)
                    if n == 0:
                        break
                    out[card[:8].strip()] = n
        return out

    def run(self, deck, workdir, name, data=None):
        path = os.path.join(workdir, name + ".inp")
        with open(path, "w") as f:
            f.write(deck)
        report = os.path.join(workdir, name + ".out")
        cmd = [self.gelvarn, "-q"] + (["--data", data] if data else []) + [path, report]
        subprocess.run(cmd, check=True, cwd=workdir)
        return report

    def final_of_step(self, report, workdir):
        """The totals (element -> mol/kgw), pH, pe and temperature after the
        last step of the first problem."""
        out = os.path.join(workdir, os.path.basename(report) + ".tables")
        subprocess.run([self.tables, report, out], check=True, cwd=workdir)
        with open(os.path.join(out, "description.csv"), newline="") as f:
            rows = [r for r in csv.DictReader(f) if r["kind"] == "step"]
        last = rows[-1]
        with open(os.path.join(out, "totals.csv"), newline="") as f:
            totals = {r["element"]: float(r["molality_mol_per_kgw"]) for r in csv.DictReader(f)
                      if r["kind"] == "step" and r["number"] == last["number"] and r["stage"] == "final"
                      and "(" not in r["element"]}
        return totals, float(last["ph"]), float(last["pe"]), float(last["temperature_c"])


def solution(title, totals, ph, pe, temp, numbers):
    """A SOLUTION 1 block in mol/kgw (units code 0)."""
    pairs = [(numbers[e], m) for e, m in totals.items()]
    s = "SOLUTION 1\n%s\n%2d%3d%2d   %10.4f%10.4f%10.4f%10.4f\n" % (title, len(pairs), 0, 0, ph, pe, temp, 1.0)
    for k in range(0, len(pairs), 5):
        s += "".join("%4d%11.5E" % p for p in pairs[k:k + 5]) + "\n"
    return s


def problem(title, block):
    return "%s\n0000000000 0 0\n%sEND\n" % (title, block)
