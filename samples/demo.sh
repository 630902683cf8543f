#!/usr/bin/env bash
# The kit's main job on the bundled samples, in a scratch directory: the three
# averages solvers, the checker, the team and band solvers, two sample contests
# graded with tools/evalueaza (the second graded again from its results
# store), exported for CMS and the Kattis format; the standings page last.
set -euo pipefail
bin=$(cd "$1" && pwd)
samples=$(cd "$(dirname "$0")" && pwd)
evalueaza="$samples/../tools/evalueaza"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export KIT_BIN="$bin" TMPDIR="$work"
show() { awk -v n="${2:-5}" -v p="${3:-}" 'NR <= n { sub(/\r$/, ""); print p $0 }' "$1"; }  # CR LF shown as lines

echo "== The averages solvers: medii, noteflux and notesuma on four inputs"
for input in "9.5 10" "10 10" "10 9" "6.25 10"; do
  printf '%s\r\n' "$input" > medii.in
  for solver in medii noteflux notesuma; do "$bin/$solver"; cp medii.out "answer.$solver"; done
  if cmp -s answer.medii answer.noteflux && cmp -s answer.medii answer.notesuma; then
    same="the three agree"
  else
    same="THEY DIFFER"
  fi
  printf '   %-8s %5d lines, %s; the first: %s\n' "$input" "$(wc -l < medii.out)" "$same" "$(show medii.out 1)"
done

echo "== The checker on test 1 (9.5 10): a right, a short and a wrong answer"
mkdir check && cd check
printf '9.5 10\r\n' > medii.in
"$bin/medii" && cp medii.out 1.OK
"$bin/verificator" 1 ana | tail -n 1 | sed 's/^/   /'
head -n 9 1.OK > medii.out
"$bin/verificator" 1 bogdan | tail -n 1 | sed 's/^/   /'
printf '9 9 9 \r\n' > medii.out
"$bin/verificator" 1 cristi | tail -n 1 | sed 's/^/   /'
echo "   PUNCTAJ.TXT: $(show PUNCTAJ.TXT | tr '\n' ' ')"
cd ..

cp "$samples/concurs.in" "$samples/banda.in" .
"$bin/concurs" && "$bin/banda"
echo "== concurs on $(tr -d '\r' < concurs.in | tr '\n' ' '): $(show concurs.out 10 | tr '\n' '/')"
echo "== banda on $(tr -d '\r' < banda.in | tr '\n' ' '): $(show banda.out)"

echo
echo "== A contest of the averages problem: 4 tests, the three kit solvers, one always \"NU\", one endless"
cp -r "$samples/contest" contest
cp "$bin/medii" "$bin/noteflux" "$bin/notesuma" contest/concurenti/
"$evalueaza" references contest/teste > /dev/null
"$evalueaza" grade contest/teste contest/concurenti --results contest/rezultate 2> /dev/null

echo
echo "== A contest of three problems, handed in as sources: ana right everywhere (another best"
echo "   split for concurs), bogdan wrong on some tests, cristi's concurs does not compile,"
echo "   dana did not hand in concurs"
cp -r "$samples/trei_probleme" trei_probleme
"$evalueaza" references trei_probleme/probleme > /dev/null
"$evalueaza" grade trei_probleme/probleme trei_probleme/concurenti --results trei_probleme/rezultate 2> grade.log
echo "-- graded again, from the results store: $("$evalueaza" grade trei_probleme/probleme \
  trei_probleme/concurenti --results trei_probleme/rezultate 2>&1 >/dev/null | grep 'found in the results store' \
  | sed 's/^evalueaza: //')"
echo "-- what bogdan's medii answered on test 1, and the reference (tools/evalueaza show):"
"$evalueaza" show --results trei_probleme/rezultate bogdan medii 1 | sed -n '2p;/^== the answer/,/^== the reference/p' \
  | head -n 5 | sed 's/\r$//; s/^/   /'

echo
echo "== The same contest exported for other judges"
exports="${DEMO_EXPORTS:-$bin/../export}"  # kept beside the build
rm -rf "$exports/cms" "$exports/kattis"
mkdir -p "$exports"
exports=$(cd "$exports" && pwd)
"$evalueaza" export --format cms trei_probleme/probleme "$exports/cms" > /dev/null 2> export.log
"$evalueaza" export --format kattis trei_probleme/probleme "$exports/kattis" > /dev/null 2>> export.log
echo "   CMS tasks:               $exports/cms/{medii,concurs,banda} (no statement yet: import with --no-statement)"
echo "   Kattis problem packages: $exports/kattis/{medii,concurs,banda}"
head -n 5 "$exports/cms/medii/output/output1.txt" | tail -n 4 > answer.txt
outcome=$("$exports/cms/medii/check/checker" "$exports/cms/medii/input/input1.txt" \
  "$exports/cms/medii/output/output1.txt" answer.txt 2> verdict.txt)
echo "   4 of test 1's lines, with LF, through the CMS checker as CMS calls it: outcome $outcome ($(cat verdict.txt))"

page="${DEMO_PAGE:-$bin/../standings.html}"  # kept after the scratch directory goes
cp trei_probleme/rezultate/index.html "$page"
echo
echo "== The standings page of the three-problem contest (print it for one sheet per contestant):"
echo "   $(cd "$(dirname "$page")" && pwd)/$(basename "$page")"
