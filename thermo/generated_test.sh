#!/bin/sh
# The data files, docs/DATA.md, driver/shipped.h and the mineral names table (tools/common/mineral_names.h
# and .tsv) are generated from thermo/: regenerated
# here in a scratch directory, they must equal the files of the source tree,
# so that neither the files nor their documentation can drift from the sources.
#   generated_test.sh PYTHON SOURCE_DIR SCRATCH_DIR
set -eu
py=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
"$py" "$src/thermo/gen.py" GELVARN.THM GELVARN-MINE.THM shipped.h mineral_names.h \
  mineral_names.tsv >/dev/null
"$py" "$src/thermo/mkdoc.py" DATA.md
status=0
for f in GELVARN.THM GELVARN-MINE.THM docs/DATA.md driver/shipped.h tools/common/mineral_names.h \
         tools/common/mineral_names.tsv; do
  if ! cmp -s "$(basename "$f")" "$src/$f"; then
    echo "$f is not what thermo/ generates: regenerate it (thermo/README.md)"
    diff "$(basename "$f")" "$src/$f" | head -20
    status=1
  fi
done
exit $status
