#!/bin/sh
# The tools as a hostile shell runs them: an output that is an input (by
# name, link or >>), full devices and files past the size limit, FIFOs,
# directories and devices where a file is read, control characters in
# names, and every form of the command line, for gelvarn-deck,
# gelvarn-tables, gelvarn-split and gelvarn-gendeck.
#   shell_test.sh BUILDDIR SOURCEDIR VERSION
set -eu
build=$1
src=$2
version=$3
bin=$build/tools
work=$(mktemp -d)
trap 'umount "$work/small" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
deck=$bin/gelvarn-deck tables=$bin/gelvarn-tables split=$bin/gelvarn-split gen=$bin/gelvarn-gendeck

# The files of every case, fresh in a directory of its own: a table, a data
# file, cards, a report of two problems and a deck of seven.
fixtures() {
  rm -rf "$work/c"; mkdir "$work/c"
  cp "$src/examples/wells.csv" "$work/c/t.csv"
  cp "$src/GELVARN.THM" "$work/c/my.thm"
  printf 'LOOK MIN\nCALCITE\nEND\n' > "$work/c/c.txt"
  cp "$src/tests/tools/data/path.rep" "$work/c/r.rep"
  cp "$src/tests/tools/data/path.rep" "$work/c/r2.rep"
  cp "$src/tests/tools/data/paths.inp" "$work/c/p.inp"
  (cd "$work/c" && cksum t.csv my.thm c.txt r.rep r2.rep p.inp > "$work/sums" && ls -a > "$work/before")
}

# refuse STATUS TEXT COMMAND: run in the case's directory, the command exits
# with STATUS, says TEXT in one line of standard error, changes no input and
# leaves no file behind.
refuse() {
  want=$1; text=$2; shift 2
  fixtures
  status=0
  (cd "$work/c" && timeout 20 sh -c "$*" > "$work/out" 2> "$work/err") || status=$?
  [ "$status" = "$want" ] || fail "$*: exit $status, not $want: $(cat "$work/err")"
  grep -v ': warning: ' "$work/err" > "$work/errs" || true
  [ "$(wc -l < "$work/errs")" = 1 ] || fail "$*: not one line: $(cat "$work/err")"
  grep -qF -- "$text" "$work/errs" || fail "$*: said $(cat "$work/errs"), not $text"
  (cd "$work/c" && cksum t.csv my.thm c.txt r.rep r2.rep p.inp | cmp -s - "$work/sums") ||
    fail "$*: an input was changed"
  (cd "$work/c" && ls -a | grep -v '^GELVARN.THM$' | cmp -s - "$work/before") ||
    fail "$*: left $(cd "$work/c" && ls -a | tr '\n' ' ')"
}

# Every output against every input and every other output.
while IFS='|' read -r status text cmd; do
  [ -n "$status" ] && refuse "$status" "$text" "$cmd"
done <<EOF
1|my.thm: is the data file my.thm (one file)|$deck --data my.thm t.csv -o my.thm
1|GELVARN.THM: is the data file GELVARN.THM (one file)|cp my.thm GELVARN.THM; cksum GELVARN.THM > s; $deck t.csv -o GELVARN.THM; s=\$?; cksum GELVARN.THM | cmp -s - s; rm s; exit \$s
1|GELVARN.THM: is where gelvarn looks for its data file|$deck --data my.thm t.csv -o GELVARN.THM
1|c.txt: is the cards c.txt (one file)|$deck --cards c.txt t.csv -o c.txt
1|w.inp: is the deck w.inp too (one file); the manifest needs a file of its own|$deck t.csv -o w.inp --manifest w.inp
1|the standard output: is the table t.csv (one file)|$deck t.csv >> t.csv
1|the standard output: is the data file my.thm (one file)|$deck --data=my.thm t.csv >> my.thm
1|m.csv: is the standard output, where the deck goes, too (one file)|echo old > m.csv; $deck t.csv --manifest m.csv >> m.csv; s=\$?; [ "\$(cat m.csv)" = old ] || s=9; rm m.csv; exit \$s
1|t.manifest.csv: is the table|ln t.csv t.manifest.csv; cksum t.csv > s; $deck t.csv -o t.inp; s=\$?; rm t.manifest.csv; cksum t.csv | cmp -s - s; rm s; exit \$s
1|l.inp: is the table t.csv (one file)|ln -s t.csv l.inp; $deck t.csv -o l.inp; s=\$?; rm l.inp; exit \$s
1|the standard output: is the report r.rep (one file)|$tables --json r.rep - >> r.rep
1|the standard output: is the data file my.thm (one file)|$tables --json --data my.thm r.rep - >> my.thm
1|r.rep: is the report r.rep (one file)|$split --join -o r.rep r.rep r2.rep
1|the standard output: is the report r2.rep (one file)|$split --join r.rep r2.rep >> r2.rep
1|the standard output: is the input deck p.inp (one file)|$split --list p.inp >> p.inp
1|d/p00002.inp: is the input deck p.inp (one file)|mkdir d; ln p.inp d/p00002.inp; $split p.inp d; s=\$?; rm -r d; exit \$s
1|my.thm: is the data file my.thm (one file)|$gen -n 2 --thm my.thm -o my.thm
1|the standard output: is the data file my.thm (one file)|$gen -n 2 --thm my.thm >> my.thm
1|GELVARN.THM: is where gelvarn looks for its data file|$gen -n 2 --thm my.thm -o GELVARN.THM
EOF

# A full device, a file past the size limit (the tools take SIGXFSZ as a
# write error): the reason named, no cut file under an output's name.
while IFS='|' read -r status text cmd; do
  [ -n "$status" ] && refuse "$status" "$text" "$cmd"
done <<EOF
1|/dev/full: cannot write it: No space left on device|$deck t.csv -o /dev/full --manifest m.csv
1|the standard output: cannot write it: No space left on device|$deck t.csv > /dev/full
1|the standard output: cannot write it: No space left on device|$tables --json r.rep - > /dev/full
1|the standard output: cannot write it: No space left on device|$split --join r.rep r2.rep > /dev/full
1|the standard output: cannot write it: No space left on device|$split --list p.inp > /dev/full
1|the standard output: cannot write it: No space left on device|$gen -n 2 > /dev/full
1|w.inp: cannot write it: File too large|ulimit -f 1; $deck t.csv -o w.inp
1|.csv: cannot write it: File too large|ulimit -f 1; $tables r.rep tt; s=\$?; rmdir tt; exit \$s
1|j.rep: cannot write it: File too large|ulimit -f 1; $split --join -o j.rep r.rep r2.rep
1|.manifest.csv: cannot write it: File name too long|$deck t.csv -o $(printf "%0250d" 0).inp
EOF
# An old deck stays whole when the new one cannot be written.
fixtures
echo "old deck" > "$work/c/w.inp"
(cd "$work/c" && ulimit -f 1 && "$deck" t.csv -o w.inp 2>/dev/null) && fail "a cut deck passed"
[ "$(cat "$work/c/w.inp")" = "old deck" ] || fail "the old deck was cut"
[ "$(ls -a "$work/c" | grep -c '^\.w\.inp\.')" = 0 ] || fail "a hidden deck was left"

# Many decks: each closed once written, renamed with the others at the end,
# so that 300 decks fit in 64 descriptors.
fixtures
(cd "$work/c" && "$gen" -n 300 --thm my.thm -o many.inp && ulimit -n 64 &&
  "$split" many.inp many 2>/dev/null) || fail "300 decks in 64 descriptors"
[ "$(ls "$work/c/many" | wc -l)" = 301 ] || fail "300 decks: $(ls "$work/c/many" | wc -l) files"
cat "$work/c/many"/p*.inp | cmp -s - "$work/c/many.inp" || fail "300 decks: not the input file"

# A disk that fills up: a 64 KiB tmpfs, where it can be mounted (else the
# size limit above and the failed writes of options_test.cpp stand for it).
mkdir "$work/small"
if mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
  fixtures
  echo "old deck" > "$work/small/w.inp"
  head -c 60000 /dev/zero > "$work/small/fill"
  status=0; (cd "$work/c" && "$deck" t.csv -o "$work/small/w.inp" 2> "$work/err") || status=$?
  [ "$status" = 1 ] || fail "full tmpfs: exit $status"
  grep -qx "gelvarn-deck: $work/small/w.inp: cannot write it: No space left on device" "$work/err" ||
    fail "full tmpfs: $(cat "$work/err")"
  [ "$(cat "$work/small/w.inp")" = "old deck" ] || fail "full tmpfs: the old deck was cut"
  [ "$(ls -a "$work/small" | wc -l)" = 4 ] || fail "full tmpfs: left $(ls -a "$work/small")"
  umount "$work/small"
else
  echo "full disk: no tmpfs could be mounted here; ulimit -f stands for it"
fi

# A FIFO, a directory or a device where a file is read: named, not waited on.
mkfifo "$work/fifo"
while IFS='|' read -r status text cmd; do
  [ -n "$status" ] && refuse "$status" "$text" "$cmd"
done <<EOF
1|$work/fifo: is a FIFO, not a table|$deck $work/fifo
1|$work/fifo: is a FIFO, not a data file|$deck --data $work/fifo t.csv
1|$work: is a directory, not a file of cards|$deck --cards $work t.csv
1|/dev/zero: is a character device, not a table|$deck /dev/zero
1|$work/fifo: is a FIFO, not a report|$tables $work/fifo tt
1|/dev/zero: is a character device, not a report|$tables /dev/zero tt
1|$work/fifo: is a FIFO, not a file|$split $work/fifo d
1|/dev/zero: is a character device, not a file|$split --list /dev/zero
1|$work/fifo: is a FIFO, not a report|$split --join r.rep $work/fifo
1|$work/fifo: is a FIFO, not a file|$gen -n 2 --thm $work/fifo
1|$work: is a directory, not a file|$gen -n 2 --thm $work
1|$work/fifo: is a FIFO that nothing reads; nothing is written|$deck t.csv -o $work/fifo
1|$work/fifo: is a FIFO that nothing reads; nothing is written|$split --join -o $work/fifo r.rep
EOF

# Control characters in a name, shown escaped (the names made by printf in
# the command, so that the table keeps one case a line).
while IFS='|' read -r status text cmd; do
  [ -n "$status" ] && refuse "$status" "$text" "$cmd"
done <<EOF
1|"t\\nx.csv": the name of the table holds a control character (\\n)|n="\$(printf 't\\nx.csv')"; cp t.csv "\$n"; $deck "\$n" -o w.inp; s=\$?; rm "\$n"; exit \$s
1|"w\\t.inp": the name of the deck holds a control character (\\t)|$deck t.csv -o "\$(printf 'w\\t.inp')"
1|"m\\e[1m.csv": the name of the manifest holds a control character (\\e)|$deck t.csv -o w.inp --manifest "\$(printf 'm\\033[1m.csv')"
1|"t\\rt": the name of the directory of the tables holds a control character (\\r)|$tables r.rep "\$(printf 't\\rt')"
1|"d\\nd": the name of the directory of the decks holds a control character (\\n)|$split p.inp "\$(printf 'd\\nd')"
1|"j\\n.rep": the name of the joined report holds a control character (\\n)|$split --join -o "\$(printf 'j\\n.rep')" r.rep
1|"g\\n.inp": the name of the deck holds a control character (\\n)|$gen -n 2 -o "\$(printf 'g\\n.inp')"
EOF

# The command line: --opt=value and --opt value alike, --, --help, --version,
# an unknown option, a missing value; every usage error one line, "try --help".
fixtures
cd "$work/c"
for p in "$deck" "$tables" "$split" "$gen"; do
  name=$(basename "$p")
  "$p" --help > out 2> err || fail "$name --help: exit $?"
  [ ! -s err ] || fail "$name --help wrote to standard error"
  head -n 1 out | grep -q "^usage: $name " || fail "$name --help: $(head -n 1 out)"
  "$p" --version > out 2> err || fail "$name --version: exit $?"
  [ "$(cat out)" = "$name $version" ] || fail "$name --version: $(cat out)"
  status=0; "$p" --frob > out 2> err || status=$?
  [ "$status" = 1 ] || fail "$name --frob: exit $status"
  [ "$(cat err)" = "$name: unknown option --frob; try --help" ] || fail "$name --frob: $(cat err)"
  [ ! -s out ] || fail "$name --frob wrote to standard output"
  status=0; "$p" --help > /dev/full 2> err || status=$?
  [ "$status" = 1 ] || fail "$name --help > /dev/full: exit $status"
  [ "$(cat err)" = "$name: the standard output: cannot write it: No space left on device" ] ||
    fail "$name --help > /dev/full: $(cat err)"
done
while IFS='|' read -r status text cmd; do
  [ -n "$status" ] && refuse "$status" "$text" "$cmd"
done <<EOF
1|gelvarn-deck: --data needs a value: --data FILE; try --help|$deck t.csv --data
1|gelvarn-deck: no TABLE named; try --help|$deck -o w.inp
1|gelvarn-deck: --strict takes no value (--strict=1); try --help|$deck --strict=1 t.csv
1|gelvarn-deck: --sep x: the separator is , ; or tab; try --help|$deck --sep=x t.csv
1|gelvarn-tables: --data needs a value: --data FILE; try --help|$tables r.rep tt --data
1|gelvarn-tables: a REPORT and a DIR are needed; try --help|$tables r.rep
1|gelvarn-split: -n needs a value: -n N; try --help|$split p.inp d -n
1|gelvarn-split: --parts 0: the number of decks must be a whole number of at least 1|$split --parts=0 p.inp d
1|gelvarn-split: -o is an option of --join; try --help|$split -o x p.inp d
1|gelvarn-gendeck: -n needs a value; try --help|$gen -n
1|gelvarn-gendeck: unexpected argument x; try --help|$gen x
EOF
fixtures
cd "$work/c"
"$deck" --data=my.thm t.csv -o a.inp 2>/dev/null && "$deck" --data my.thm t.csv -o b.inp 2>/dev/null ||
  fail "deck --data=FILE"
cmp a.inp b.inp || fail "deck: --data=FILE and --data FILE differ"
cp t.csv ./-t.csv
"$deck" -oc.inp -- -t.csv 2>/dev/null || fail "deck -- -t.csv"
[ "$(grep -c '^END' c.inp)" = "$(grep -c '^END' a.inp)" ] || fail "deck -oFILE -- -t.csv: not the deck of the table"
"$tables" --data="$src/GELVARN.THM" r.rep t1 && "$tables" --data "$src/GELVARN.THM" r.rep t2 ||
  fail "tables --data=FILE"
diff -r t1 t2 > /dev/null || fail "tables: --data=FILE and --data FILE differ"
cp r.rep ./-r.rep; "$tables" -- -r.rep t3 || fail "tables -- -r.rep"
"$split" --parts=2 p.inp s1 2>/dev/null && "$split" --parts 2 p.inp s2 2>/dev/null || fail "split --parts=2"
diff -r s1 s2 > /dev/null || fail "split: --parts=2 and --parts 2 differ"
cp p.inp ./-p.inp; "$split" -- -p.inp s3 2>/dev/null || fail "split -- -p.inp"
"$gen" -n 3 --seed=5 --thm=my.thm > g1 && "$gen" -n 3 --seed 5 --thm my.thm > g2 || fail "gendeck --seed=5"
cmp g1 g2 || fail "gendeck: --seed=5 and --seed 5 differ"
echo PASS
