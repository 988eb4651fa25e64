#!/usr/bin/env python3
"""Seeds the fuzz corpora from the examples and the test fixtures.

record: one file per card of every deck, prefixed with the byte that selects
the reading format most likely meant for it.  run: the shipped data file
joined to each example deck and test deck with the separator line."""
import glob, os

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.chdir(root)
for d in ("fuzz/seeds/record", "fuzz/seeds/run"):
    os.makedirs(d, exist_ok=True)
thm = open("GELVARN.THM", "rb").read() if os.path.exists("GELVARN.THM") else b"END\n"
decks = sorted(glob.glob("examples/*.inp") + glob.glob("tests/**/*.inp", recursive=True))
n = 0
for path in decks:
    deck = open(path, "rb").read()
    with open(f"fuzz/seeds/run/{n:04d}", "wb") as f:
        f.write(thm + b"@@@@\n" + deck)
    for k, line in enumerate(deck.splitlines()[:60]):
        with open(f"fuzz/seeds/record/{n:04d}-{k:03d}", "wb") as f:
            f.write(bytes([k % 21]) + line + b"\n")
    n += 1
for k, line in enumerate(thm.splitlines()[:400]):
    with open(f"fuzz/seeds/record/thm-{k:04d}", "wb") as f:
        f.write(bytes([(12, 13, 14, 15, 16, 17, 5, 18, 19)[k % 9]]) + line + b"\n")
