#!/usr/bin/env python3
"""Seeds the fuzz corpora from the examples, the test decks and the data files.

run:    each example deck and each deck the tests hold (files under tests/
        and the raw-string decks of the test sources), alone (it runs on the
        shipped data file) and joined to the shipped data file with the
        separator line "@@@@"; each data file of the tests joined to the
        first example deck.
record: every distinct card of those files and of the data files, under
        every reading format, and runs of three cards under the formats that
        read several cards; the first byte picks the format, the second the
        length of the list (see fuzz_record.cpp).

Seeds go to fuzz/seeds/{record,run}; they are rebuilt on every run of
fuzz/run.sh and are not kept in the repository (the corpora that grew from
them are, minimized, in tests/fuzz/corpus)."""
import glob, hashlib, os, re

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
os.chdir(root)
# Seeds are named by their content: a rebuild rewrites the same files (a
# fuzzer already running keeps reading them) and removes only stale ones.
written = {"record": set(), "run": set()}
for d in ("fuzz/seeds/record", "fuzz/seeds/run"):
    os.makedirs(d, exist_ok=True)

NFORMATS = 21  # the reading formats of fuzz_record.cpp, in its order
# Formats that read data-file cards, and those that read several cards.
THM_FORMATS = (2, 5, 6, 12, 13, 14, 15, 16, 17, 18, 19, 20)
MULTI_FORMATS = (3, 5, 8, 9, 10, 16, 19)


def put(kind, data):
    name = hashlib.sha1(data).hexdigest()[:16]
    written[kind].add(name)
    path = f"fuzz/seeds/{kind}/{name}"
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(data)


def raw_strings(text):
    """The raw string literals R"(...)" and R"x(...)x" of a C++ source."""
    for m in re.finditer(r'R"([^(\s]*)\((.*?)\)\1"', text, re.S):
        yield m.group(2).encode()


shipped = open("GELVARN.THM", "rb").read()
decks, thms = [], [shipped]
for path in sorted(glob.glob("examples/*.inp") + glob.glob("tests/**/*.inp", recursive=True)):
    decks.append(open(path, "rb").read())
for path in sorted(glob.glob("tests/**/*.cpp", recursive=True)):
    for s in raw_strings(open(path, encoding="utf-8", errors="replace").read()):
        if not re.search(rb"^END *$", s, re.M):
            continue
        first = s.lstrip().split(b"\n", 1)[0].strip()
        (thms if first in (b"ELEMENTS", b"SPECIES", b"LOOK MIN", b"SUMS") else decks).append(s)

for deck in decks:
    put("run", deck)  # on the shipped data file
    put("run", shipped + b"@@@@\n" + deck)
for thm in thms[1:]:
    put("run", thm + b"@@@@\n" + decks[0])

seen = set()
for text in decks + thms:
    formats = range(NFORMATS) if text in decks else THM_FORMATS
    lines = text.splitlines()
    for k, line in enumerate(lines):
        if line not in seen:
            seen.add(line)
            for f in formats:
                put("record", bytes([f, 0]) + line + b"\n")
        if k % 3 == 0:
            chunk = b"\n".join(lines[k:k + 3]) + b"\n"
            for f in MULTI_FORMATS:
                put("record", bytes([f, 63]) + chunk)
for kind, names in written.items():
    for name in set(os.listdir(f"fuzz/seeds/{kind}")) - names:
        os.remove(f"fuzz/seeds/{kind}/{name}")
print(f"seeds: {len(os.listdir('fuzz/seeds/run'))} run, "
      f"{len(os.listdir('fuzz/seeds/record'))} record")
