#!/usr/bin/env bash
# The kit's main job on the bundled samples, in a scratch directory:
# the three averages solvers, the checker, the team and band solvers, and a
# whole sample contest graded with tools/evalueaza, then exported for CMS and
# the Kattis format.
set -euo pipefail
bin=$(cd "$1" && pwd)
samples=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
show() { awk -v n="${2:-5}" 'NR <= n { sub(/\r$/, ""); print }' "$1"; }  # CR LF shown as lines

echo "== The averages solvers"
for input in "9.5 10" "10 10" "10 9" "6.25 10"; do
  printf '%s\r\n' "$input" > medii.in
  for solver in medii noteflux notesuma; do "$bin/$solver"; cp medii.out "answer.$solver"; done
  if cmp -s answer.medii answer.noteflux && cmp -s answer.medii answer.notesuma; then
    same="the three agree"
  else
    same="THEY DIFFER"
  fi
  echo "-- medii.in: $input   (lines: $(wc -l < medii.out), $same)"
  show medii.out 3
done

echo
echo "== The checker: test 1 (9.5 and 10), a correct, a short and a wrong answer"
mkdir check && cd check
printf '9.5 10\r\n' > medii.in
"$bin/medii" && cp medii.out 1.OK
"$bin/verificator" 1 ana
head -n 9 1.OK > medii.out
"$bin/verificator" 1 bogdan
printf '9 9 9 \r\n' > medii.out
"$bin/verificator" 1 cristi
echo "-- PUNCTAJ.TXT:"
show PUNCTAJ.TXT
cd ..

echo
echo "== concurs: $(tr -d '\r' < "$samples/concurs.in" | tr '\n' ' ')"
cp "$samples/concurs.in" . && "$bin/concurs" && show concurs.out 10
echo "== banda: $(tr -d '\r' < "$samples/banda.in" | tr '\n' ' ')"
cp "$samples/banda.in" . && "$bin/banda" && show banda.out

echo
echo "== A whole contest: 4 tests, the three kit solvers, a wrong one and one that never ends"
cp -r "$samples/contest" contest
cp "$bin/medii" "$bin/noteflux" "$bin/notesuma" contest/concurenti/
export KIT_BIN="$bin"
"$samples/../tools/evalueaza" references contest/teste
"$samples/../tools/evalueaza" grade contest/teste contest/concurenti --results contest/rezultate --verdicts
echo "-- contest/rezultate/rezultate.csv:"
cat contest/rezultate/rezultate.csv

echo
echo "== A contest of three problems, handed in as sources: ana right everywhere (another best"
echo "   split for concurs), bogdan wrong on some tests, cristi's concurs does not compile,"
echo "   dana did not hand in concurs"
cp -r "$samples/trei_probleme" trei_probleme
"$samples/../tools/evalueaza" references trei_probleme/probleme > /dev/null
"$samples/../tools/evalueaza" grade trei_probleme/probleme trei_probleme/concurenti --results trei_probleme/rezultate
page="${DEMO_PAGE:-$bin/../standings.html}"  # kept after the scratch directory goes
cp trei_probleme/rezultate/index.html "$page"
echo "-- the standings page ($(wc -c < "$page") bytes): $(cd "$(dirname "$page")" && pwd)/$(basename "$page")"

echo
echo "== The same contest exported for other judges: CMS tasks and Kattis problem packages"
exports="${DEMO_EXPORTS:-$bin/../export}"  # kept, like the page
rm -rf "$exports/cms" "$exports/kattis"
mkdir -p "$exports"
exports=$(cd "$exports" && pwd)
"$samples/../tools/evalueaza" export --format cms trei_probleme/probleme "$exports/cms" 2> export.log
"$samples/../tools/evalueaza" export --format kattis trei_probleme/probleme "$exports/kattis" 2>> export.log
echo "-- $(grep -c 'no statement' export.log) notes that the problems have no statement yet"
echo "-- $exports/cms/medii/task.yaml:"
cat "$exports/cms/medii/task.yaml"
echo "-- $exports/kattis/concurs:"
(cd "$exports/kattis/concurs" && find . -type f | sort | sed 's/^\.\//   /')
head -n 5 "$exports/cms/medii/output/output1.txt" | tail -n 4 > answer.txt
outcome=$("$exports/cms/medii/check/checker" "$exports/cms/medii/input/input1.txt" \
  "$exports/cms/medii/output/output1.txt" answer.txt 2> verdict.txt)
echo "-- 4 of test 1's lines, with LF, through the CMS checker as CMS calls it: outcome $outcome ($(cat verdict.txt))"
