#!/usr/bin/env python3
"""thmcheck: check a GELVARN thermodynamic data file card by card, by its fixed columns.

    python3 thermo/thmcheck.py [GELVARN.THM [GELVARN-MINE.THM ...]] [--list]

Checks what the program's reader cannot see for itself: that every value stands inside its
own columns (the reader takes fixed fields, and a real field without a decimal point gets
an implied one), that every species reaction balances in charge and in operational valence,
that H+, the electron, water and every element master species have the identity reaction,
that mineral reactions of the LOOK MIN list balance in charge, and that the limits of the
arrays hold (6 components per species, 10 per mineral, 40 minerals, 10 sums of 50 species).
It also compares every analytical log K expression with the log K and enthalpy given at
25 C beside it.  With --list it prints each LOOK MIN mineral with the operational valence of
its reaction (the THOR per mole to put on a MINERALS card) and its log K at 0, 25 and 100 C.

Given several files, it checks each of them, and then that all of them hold the same ELEMENTS
and SPECIES cards as the first: the shipped data files are generated from one source and may
differ only in their LOOK MIN lists and sums.

Exit status 0 when no error was found, 1 otherwise.  Standard library only.
"""
import math
import struct
import sys

MAXEL, NFSP, MAXSP, MAXLK, MAXSUM = 30, 31, 250, 40, 10
KEYWORDS = ("ELEMENTS", "SPECIES ", "LOOK MIN", "SUMS    ", "END     ")
R_LN10 = 0.00198719 * 2.3025851  # kcal/(mol K) times ln 10, as the program holds them


def f32(x):
    """x rounded to a 4-byte real, as the reader stores card values."""
    return struct.unpack("f", struct.pack("f", x))[0]


class Checker:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="ascii", errors="replace", newline="") as fh:
            raw = fh.read()
        self.lines = raw.split("\n")
        self.text = {}  # "element N" / "species N" -> the text of its cards, for comparison
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.pos = 0
        self.errors = []
        self.elements = {}  # number -> (name, gfw)
        self.species = {}  # number -> dict
        self.looks = []  # list of dicts
        self.sums = []

    # ---- card access -------------------------------------------------------------
    def err(self, msg, line=None):
        n = self.pos if line is None else line
        self.errors.append(f"{self.path}:{n}: {msg}")

    def card(self, what):
        if self.pos >= len(self.lines):
            self.err(f"end of file where {what} was expected")
            raise EOFError
        text = self.lines[self.pos]
        self.pos += 1
        if text.endswith("\r"):
            self.err("carriage return at the end of the card")
            text = text[:-1]
        if "\t" in text:
            self.err("tab character on the card (columns would shift)")
        if len(text) > 80:
            self.err(f"card longer than 80 columns ({len(text)})")
        return text.ljust(80)

    @staticmethod
    def field(text, first, last):
        return text[first - 1:last]

    def blank(self, text, first, last, what):
        if self.field(text, first, last).strip():
            self.err(f"columns {first}-{last} should be blank ({what}): "
                     f"'{self.field(text, first, last)}'")

    def integer(self, text, first, last, what):
        s = self.field(text, first, last).replace(" ", "")
        if s == "":
            return 0
        try:
            return int(s)
        except ValueError:
            self.err(f"{what} in columns {first}-{last} is not an integer: '{s}'")
            return 0

    def real(self, text, first, last, what, need_point=True):
        raw = self.field(text, first, last)
        s = raw.strip()
        if s == "":
            return 0.0
        if " " in s:
            self.err(f"{what} in columns {first}-{last} has embedded blanks: '{raw}'"
                     " (a value that ran into its neighbour?)")
        if need_point and "." not in s:
            self.err(f"{what} in columns {first}-{last} has no decimal point: '{s}'"
                     " (the reader would imply one)")
        t = s.replace(" ", "").upper().replace("D", "E")
        try:
            return f32(float(t))
        except ValueError:
            self.err(f"{what} in columns {first}-{last} is not a number: '{s}'")
            return 0.0

    # ---- blocks ----------------------------------------------------------------------
    def run(self):
        try:
            while True:
                text = self.card("a keyword card")
                key = self.field(text, 1, 8)
                if key not in KEYWORDS:
                    self.err(f"unknown keyword '{key.rstrip()}' (the reader reports it as INPUT UNKNOWN)")
                    continue
                self.blank(text, 9, 80, "keyword card")
                if key == "ELEMENTS":
                    self.elements_block()
                elif key == "SPECIES ":
                    self.species_block()
                elif key == "LOOK MIN":
                    self.look_block()
                elif key == "SUMS    ":
                    self.sums_block()
                else:
                    break
        except EOFError:
            return
        self.check_model()

    def elements_block(self):
        while True:
            text = self.card("an ELEMENTS card")
            n = self.integer(text, 11, 12, "element number")
            if n == 0:
                return
            self.blank(text, 9, 10, "ELEMENTS card")
            self.blank(text, 13, 15, "ELEMENTS card")
            self.blank(text, 26, 80, "ELEMENTS card")
            name = self.field(text, 1, 8)
            gfw = self.real(text, 16, 25, "gram formula weight")
            if not 4 <= n <= MAXEL:
                self.err(f"element number {n} outside 4..{MAXEL}")
                continue
            if gfw <= 0:
                self.err(f"element {n} '{name.rstrip()}' has no positive gram formula weight")
            if n in self.elements:
                self.err(f"element {n} defined twice")
            self.elements[n] = (name, gfw)
            self.text[f"element {n}"] = text.rstrip()

    def species_block(self):
        while True:
            text = self.card("a species number card")
            self.blank(text, 4, 80, "species number card")
            n = self.integer(text, 1, 3, "species number")
            if n == 0:
                return
            line = self.pos
            first = self.pos
            text = self.card("a species first card")
            if not 1 <= n <= MAXSP:
                self.err(f"species number {n} outside 1..{MAXSP}", line)
            name = self.field(text, 1, 8)
            self.blank(text, 9, 10, "species first card")
            self.blank(text, 76, 80, "species first card")
            sp = dict(line=line, name=name, ncomp=self.integer(text, 11, 13, "NCOMP"),
                      ian=self.integer(text, 14, 14, "IANSP"),
                      igam=self.integer(text, 15, 15, "IGAM"))
            for i, key in enumerate(("Z", "V", "AION", "GAMA", "GAMB", "ALKSP")):
                sp[key] = self.real(text, 16 + 10 * i, 25 + 10 * i, key)
            sp["comps"] = []
            if sp["ncomp"] > 0:
                if sp["ncomp"] > 6:
                    self.err(f"species {n} '{name.rstrip()}' has {sp['ncomp']} components (at most 6)")
                text = self.card("a species second card")
                sp["LK"] = self.real(text, 1, 10, "LKSP")
                sp["DH"] = self.real(text, 11, 20, "DHSP")
                sp["A"] = [self.real(text, 21 + 12 * k, 32 + 12 * k, f"A{k + 1}") for k in range(5)]
                text = self.card("a species third card")
                for k in range(min(sp["ncomp"], 8)):
                    sp["comps"].append((self.integer(text, 10 * k + 1, 10 * k + 3, "master species"),
                                        self.real(text, 10 * k + 4, 10 * k + 10, "coefficient")))
                self.blank(text, 10 * sp["ncomp"] + 1, 80, "after the last component")
            if n in self.species:
                self.err(f"species {n} defined twice (the second replaces the first)", line)
            self.species[n] = sp
            self.text[f"species {n}"] = "\n".join(x.rstrip() for x in self.lines[first:self.pos])

    # Each block is read by its own method, as the program reads it: the blocks share the card loop
    # and differ in their fields and their end.
    def look_block(self):
        while True:
            text = self.card("a LOOK MIN card")
            name = self.field(text, 1, 8)
            cnt = self.integer(text, 11, 12, "component count")
            if name == "DELETE  ":
                self.looks = []
                continue
            if cnt == 0:
                return
            line = self.pos
            self.blank(text, 9, 10, "LOOK MIN card")
            self.blank(text, 13, 25, "LOOK MIN card")
            self.blank(text, 46, 50, "LOOK MIN card")
            self.blank(text, 52, 80, "LOOK MIN card")
            mn = dict(line=line, name=name, cnt=cnt, LK=self.real(text, 26, 35, "log K"),
                      DH=self.real(text, 36, 45, "enthalpy"),
                      ian=self.integer(text, 51, 51, "analytical flag"), comps=[])
            if cnt > 10:
                self.err(f"LOOK MIN '{name.rstrip()}' has {cnt} components (at most 10)")
            for k in range(cnt):
                if k % 5 == 0:
                    text = self.card("a LOOK MIN reaction card")
                j = k % 5
                mn["comps"].append((self.integer(text, 15 * j + 1, 15 * j + 4, "species number"),
                                    self.real(text, 15 * j + 5, 15 * j + 15, "coefficient")))
                if k == cnt - 1:
                    self.blank(text, 15 * j + 16, 80, "after the last pair")
            if mn["ian"]:
                text = self.card("a LOOK MIN analytical card")
                mn["A"] = [self.real(text, 1 + 12 * k, 12 + 12 * k, f"A{k + 1}") for k in range(5)]
                self.blank(text, 61, 80, "after A5")
            if any(m["name"] == name for m in self.looks):
                self.err(f"LOOK MIN '{name.rstrip()}' given twice (the second replaces the first)")
                continue
            self.looks.append(mn)

    def sums_block(self):
        while True:
            text = self.card("a SUMS card")
            name = self.field(text, 1, 8)
            cnt = self.integer(text, 11, 12, "species count")
            if name == "DELETE  ":
                self.sums = []
                continue
            if cnt == 0:
                return
            self.blank(text, 9, 10, "SUMS card")
            self.blank(text, 13, 80, "SUMS card")
            if cnt > 50:
                self.err(f"sum '{name.rstrip()}' has {cnt} species (at most 50)")
            ks = []
            for k in range(cnt):
                if k % 20 == 0:
                    text = self.card("a SUMS species card")
                ks.append(self.integer(text, 4 * (k % 20) + 1, 4 * (k % 20) + 4, "species number"))
            self.sums.append((name, ks, self.pos))

    # ---- chemistry -------------------------------------------------------------------
    def analytic(self, a, t):
        tk = f32(f32(t) + f32(273.16))
        return (a[3] * tk + a[1]) * tk + a[0] + (a[4] / tk + a[2]) / tk

    def vanthoff(self, lk, dh, t):
        tk = f32(f32(t) + f32(273.16))
        fac = (f32(298.16) - tk) / (tk * f32(298.16) * f32(2.3025851) * f32(0.00198719))
        return lk - dh * fac

    def check_analytic(self, what, lk, dh, a, line):
        k25 = self.analytic(a, 25.0)
        if abs(k25 - lk) > 0.02:
            self.err(f"{what}: the analytical expression gives {k25:.3f} at 25 C, the card {lk:.3f}", line)
        h = 0.05
        slope = (self.analytic(a, 25.0 + h) - self.analytic(a, 25.0 - h)) / (2 * h)
        dh_an = slope * R_LN10 * 298.16 ** 2
        if abs(dh_an - dh) > 0.05 * max(1.0, abs(dh)):
            self.err(f"{what}: the analytical expression implies an enthalpy of {dh_an:.2f} "
                     f"kcal/mol at 25 C, the card {dh:.2f}", line)

    def check_model(self):
        sp = self.species
        zs = {n: s["Z"] for n, s in sp.items()}
        for n in (1, 2, 3):
            if n not in sp:
                self.err(f"species {n} (H+, the electron, water) has no SPECIES entry")
        if 2 in sp and (sp[2]["Z"] != -1.0 or sp[2]["V"] != 0.0):
            self.err("the electron (species 2) must have charge -1 and valence 0", sp[2]["line"])
        for k in self.elements:
            if k not in sp:
                self.err(f"element {k} '{self.elements[k][0].rstrip()}' has no master species (species {k})")
        for n, s in sorted(sp.items()):
            label = f"species {n} '{s['name'].rstrip()}'"
            if s["ian"] not in (0, 1):
                self.err(f"{label}: IANSP {s['ian']} is neither 0 nor 1", s["line"])
            if s["igam"] == 1 and s["GAMA"] <= 0:
                self.err(f"{label}: IGAM 1 without a positive GAMA", s["line"])
            if n <= MAXEL:
                if n >= 4 and n not in self.elements:
                    self.err(f"{label}: master species of an element that no ELEMENTS card names", s["line"])
                if s["comps"] != [(n, 1.0)] or s["LK"] != 0.0 or s["ian"] != 0:
                    self.err(f"{label}: a master species needs the reaction of itself alone, "
                             "coefficient 1, log K 0 (otherwise its activity is not followed)", s["line"])
                continue
            if s["ncomp"] == 0:
                continue  # no reaction: the species never takes part
            zsum = f32(0.0)
            vsum = 0.0
            for k, c in s["comps"]:
                if not 1 <= k <= MAXEL or k not in sp:
                    self.err(f"{label}: component {k} is not a defined master species", s["line"])
                    continue
                zsum = f32(zsum + f32(c * zs[k]))
                vsum += c * (-1.0 if k == 2 else sp[k]["V"])
            if abs(s["Z"] - zsum) >= 1.0e-5:
                self.err(f"{label}: charge {s['Z']} but the reaction gives {zsum:.5f}", s["line"])
            if abs(s["V"] - vsum) >= 1.0e-5:
                self.err(f"{label}: valence {s['V']} but the reaction gives {vsum:.5f}"
                         " (THOR would not be conserved)", s["line"])
            if s["ian"] == 1:
                self.check_analytic(label, s["LK"], s["DH"], s["A"], s["line"])
        if len(self.looks) > MAXLK:
            self.err(f"{len(self.looks)} LOOK MIN minerals (at most {MAXLK})")
        for m in self.looks:
            label = f"LOOK MIN '{m['name'].rstrip()}'"
            zsum = f32(0.0)
            for k, c in m["comps"]:
                if k not in sp:
                    self.err(f"{label}: species {k} is not defined", m["line"])
                    continue
                zsum = f32(zsum + f32(c * zs[k]))
            if abs(zsum) >= 1.0e-5:
                self.err(f"{label}: the reaction does not balance in charge ({zsum:.5f})", m["line"])
            if m["ian"] not in (0, 1):
                self.err(f"{label}: analytical flag {m['ian']} is neither 0 nor 1", m["line"])
            if m["ian"] == 1:
                self.check_analytic(label, m["LK"], m["DH"], m["A"], m["line"])
        if len(self.sums) > MAXSUM:
            self.err(f"{len(self.sums)} sums (at most {MAXSUM})")
        for name, ks, line in self.sums:
            for k in ks:
                if k not in sp:
                    self.err(f"sum '{name.rstrip()}': species {k} is not defined", line)

    def mineral_valence(self, m):
        return sum(c * (-1.0 if k == 2 else self.species[k]["V"]) for k, c in m["comps"]
                   if k in self.species)

    def logk(self, m, t):
        return self.analytic(m["A"], t) if m["ian"] else self.vanthoff(m["LK"], m["DH"], t)


def same_definitions(first, other):
    """the ELEMENTS and SPECIES cards of other against those of first: a list of differences"""
    out = []
    for key in sorted(set(first.text) | set(other.text)):
        a, b = first.text.get(key), other.text.get(key)
        if a is None or b is None:
            out.append(f"{other.path}: {key} is in {first.path if b is None else other.path} only")
        elif a != b:
            out.append(f"{other.path}: {key} differs from {first.path}")
    return out


def main(argv):
    args = [a for a in argv if not a.startswith("--")] or ["GELVARN.THM"]
    checkers = []
    status = 0
    for path in args:
        ck = Checker(path)
        ck.run()
        status |= report(ck, argv)
        checkers.append(ck)
    for ck in checkers[1:]:
        diffs = same_definitions(checkers[0], ck)
        for d in diffs:
            print("ERROR " + d)
        if diffs:
            status = 1
        else:
            print(f"{ck.path}: the same elements and species as {checkers[0].path}")
    return status


def report(ck, argv):
    path = ck.path
    if "--list" in argv:
        print(f"{'mineral':8s}  {'THOR':>6s}  {'logK 0C':>8s} {'25C':>8s} {'100C':>8s}  reaction")
        for m in ck.looks:
            rx = " ".join(f"{c:+g} {ck.species[k]['name'].rstrip() if k in ck.species else k}"
                          for k, c in m["comps"])
            print(f"{m['name']}  {ck.mineral_valence(m):6.1f}  {ck.logk(m, 0.0):8.3f} "
                  f"{ck.logk(m, 25.0):8.3f} {ck.logk(m, 100.0):8.3f}  {rx}")
    nre = sum(1 for n in ck.species if n >= NFSP and ck.species[n]["ncomp"] > 0)
    print(f"{path}: {len(ck.elements)} elements, {len(ck.species)} species ({nre} with a "
          f"formation reaction), {len(ck.looks)} LOOK MIN minerals, {len(ck.sums)} sums")
    for e in ck.errors:
        print("ERROR " + e)
    print(f"{len(ck.errors)} errors")
    return 1 if ck.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
