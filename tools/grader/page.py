"""The standings as a web page: one self-contained file, no script, font or
style from elsewhere, readable on a projector and on a phone, and printed as
one sheet per contestant to hand out and sign. What contestants read is in
Romanian, as the checkers' verdicts are."""

from html import escape

from .verdicts import COMPILE_ERROR, CRASHED, MEMORY_LIMIT, NOT_HANDED_IN, OUTPUT_LIMIT, TIME_LIMIT, TWO_FILES
from .report import number, points_text, ran

# The class of a test's cell, and what the legend calls it.
KINDS = [
    ("full", "punctaj maxim"),
    ("partial", "punctaj partial"),
    ("zero", "0 puncte"),
    ("time", "limita de timp depasita"),
    ("error", "limita de memorie, iesire peste limita sau eroare la rulare"),
    ("compile", "eroare de compilare"),
    ("absent", "nepredat, sau doua fisiere pentru o problema"),
    ("judge", "neevaluat, din vina evaluatorului, nu a concurentului"),
]

STYLE = """
:root { --full: #1b7f3b; --partial: #c98a00; --zero: #b3261e; --time: #6b3fa0; --error: #c2410c;
        --compile: #334155; --absent: #9ca3af; --judge: repeating-linear-gradient(45deg, #6b7280 0 0.3em,
        #9ca3af 0.3em 0.6em); --line: #d6d9de; }
* { box-sizing: border-box; }
body { margin: 0; padding: 1rem clamp(0.5rem, 2vw, 2.5rem); font: clamp(15px, 1.4vw, 26px)/1.4 system-ui,
       -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; color: #111827; background: #fff; }
h1 { font-size: 1.8em; margin: 0.2em 0 0.4em; }
h2 { font-size: 1.3em; margin: 1.5em 0 0.5em; }
h3 { font-size: 1.1em; margin: 1.2em 0 0.4em; }
.legend { display: flex; flex-wrap: wrap; gap: 0.4em 1em; padding: 0; list-style: none; font-size: 0.85em; }
.legend li::before { content: ""; display: inline-block; width: 0.9em; height: 0.9em; margin-right: 0.35em;
                     vertical-align: -0.1em; border-radius: 0.2em; background: var(--c); }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; }
.standings th, .standings td { border: 1px solid var(--line); padding: 0.25em 0.45em; text-align: center;
                               white-space: nowrap; }
.standings thead th { background: #f3f4f6; }
.standings .name { text-align: left; position: sticky; left: 0; background: #fff; font-weight: 600; }
.standings .name a { color: inherit; text-decoration: none; }
.standings .sum { font-weight: 600; background: #f9fafb; }
.standings .total { font-weight: 700; font-size: 1.1em; }
.cell { color: #fff; font-weight: 700; min-width: 2.2em; }
.full { background: var(--full); } .partial { background: var(--partial); } .zero { background: var(--zero); }
.time { background: var(--time); } .error { background: var(--error); } .compile { background: var(--compile); }
.absent { background: var(--absent); } .judge { background: var(--judge); }
.note { font-size: 0.85em; color: #4b5563; }
.detail table { font-size: 0.9em; }
.detail th, .detail td { border-bottom: 1px solid var(--line); padding: 0.2em 0.6em; text-align: left; }
.detail td.cell { text-align: center; }
@media (max-width: 600px) { body { font-size: 15px; } .standings th, .standings td { padding: 0.2em 0.3em; } }
.sheet-only { display: none; }
@media print {
  body { font-size: 11pt; padding: 0; }
  .overview, .screen-only { display: none; }
  .detail + .detail { break-before: page; }
  .detail h3 { font-size: 16pt; margin-top: 0; }
  .cell { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  .sheet-only { display: block; }
  .signature { margin-top: 3em; }
}
"""


def kind(result):
    if not result.graded:
        return "judge"
    verdict = result.run.verdict
    if verdict in (NOT_HANDED_IN, TWO_FILES):
        return "absent"
    if verdict == COMPILE_ERROR:
        return "compile"
    if verdict == TIME_LIMIT:
        return "time"
    if verdict in (MEMORY_LIMIT, OUTPUT_LIMIT, CRASHED):
        return "error"
    accepted, value = result.outcome or (False, 0)
    return "full" if accepted else "partial" if value else "zero"


_ran = ran


def verdict(result):
    """The verdict in Romanian: the checker's own, or the grader's put so."""
    run = result.run
    if not result.graded:
        return f"neevaluat, din vina evaluatorului ({run.detail})"
    if run.verdict == NOT_HANDED_IN:
        return "nepredat"
    if run.verdict == TWO_FILES:
        return "doua fisiere predate pentru aceeasi problema: niciunul nu e evaluat"
    if run.verdict == COMPILE_ERROR:
        return "eroare de compilare"
    if run.verdict == TIME_LIMIT:
        return "limita de timp depasita" + (" (oprit de evaluator)" if run.detail == "killed by the grader" else "")
    if run.verdict == MEMORY_LIMIT:
        return "limita de memorie depasita"
    if run.verdict == OUTPUT_LIMIT:
        return "iesire peste limita"
    if run.verdict == CRASHED:
        what, _, number = run.detail.rpartition(" ")
        return "eroare la rulare" + {"signal": f" (semnalul {number})", "exit status": f" (codul de iesire {number})"}.get(
            what, "")
    return result.verdict.replace("its standard output", "iesirea standard").replace(
        " was not a regular file of the run", " nu era un fisier obisnuit al rularii")


def _measures(result):
    note = f"{result.run.cpu:.3f} s, {result.run.memory_kb / 1024:.1f} MB"
    if result.tries == 2:
        note += f"; rulat de doua ori, aproape de limita de timp (celalalt {result.other_cpu:.3f} s)"
    return note


def _note(result):
    return f"{verdict(result)} ({_measures(result)})" if _ran(result) else verdict(result)


def _anchor(name):
    return "c-" + "".join(ch if ch.isalnum() else f"_{ord(ch):x}" for ch in name)


def _ranks(rows):
    """Standard competition ranks: equal totals share a place."""
    ranks, previous = [], None
    for i, row in enumerate(rows):
        ranks.append(ranks[-1] if previous == row.total else i + 1)
        previous = row.total
    return ranks


def parts(contest, row, show_command, files):
    """What the page shows of one row that its rank does not change: its cells
    of the standings after the rank, and the lines of its details after their
    heading. files: as render's."""
    cells = [f'<td class="name"><a href="#{_anchor(row.name)}">{escape(row.name)}</a></td>']
    for p in contest.problems:
        for d in p.tests:
            r = row.results[(p.name, d)]
            cells.append(f'<td class="cell {kind(r)}" title="{escape(_note(r))}">{points_text(r)}</td>')
        cells.append(f'<td class="sum">{number(row.sums[p.name])}</td>')
    cells.append(f'<td class="total">{number(row.total)}</td>')
    details = ['<div class="scroll"><table>',
               '<tr><th>Problema</th><th>Test</th><th>Puncte</th><th>Verdict</th><th>Timp</th>'
               '<th>Memorie</th></tr>']
    for p in contest.problems:
        handed_in = files.get((row.name, p.name))
        label = escape(p.name) + (f' <span class="note">({escape(handed_in)})</span>' if handed_in else "")
        for d in p.tests:
            r = row.results[(p.name, d)]
            ran = _ran(r)
            twice = f" (rulat de doua ori; celalalt {r.other_cpu:.3f} s)" if ran and r.tries == 2 else ""
            details.append(f'<tr><td>{label}</td><td>{escape(d)}</td>'
                           f'<td class="cell {kind(r)}">{points_text(r)}</td><td>{escape(verdict(r))}</td>'
                           f'<td>{f"{r.run.cpu:.3f} s" if ran else ""}{twice}</td>'
                           f'<td>{f"{r.run.memory_kb / 1024:.1f} MB" if ran else ""}</td></tr>')
    details += ['</table></div>',
                f'<p class="note screen-only">Raspunsurile programului la fiecare test: <code>'
                f'{escape(show_command.replace("NUME", row.name))}</code></p>',
                '<p class="sheet-only signature">Semnatura concurentului: ______________________________</p>',
                '</section>']
    return "".join(cells), details


def render(contest, rows, show_command, files, made=None):
    """The page; files: {(name, problem): the file each contestant handed in};
    made: {name: parts()} already made of some of the rows."""
    made = made or {}
    shown = [made.get(row.name) or parts(contest, row, show_command, files) for row in rows]
    out = ['<!DOCTYPE html>', '<html lang="ro">', '<head>', '<meta charset="utf-8">',
           '<meta name="viewport" content="width=device-width, initial-scale=1">',
           '<title>Clasament</title>', f'<style>{STYLE}</style>', '</head>', '<body>',
           '<div class="overview">', '<h1>Clasament</h1>', '<ul class="legend">']
    out += [f'<li style="--c: var(--{k})">{escape(label)}</li>' for k, label in KINDS]
    out += ['</ul>', '<div class="scroll">', '<table class="standings">', '<thead>',
            '<tr><th rowspan="2">Loc</th><th rowspan="2">Concurent</th>']
    out += [f'<th colspan="{len(p.tests) + 1}">{escape(p.name)}</th>' for p in contest.problems]
    out += ['<th rowspan="2">Total</th></tr>', '<tr>']
    for p in contest.problems:
        out += [f'<th>{escape(d)}</th>' for d in p.tests] + ['<th>&Sigma;</th>']
    out += ['</tr>', '</thead>', '<tbody>']
    ranks = _ranks(rows)
    for rank, row, (cells, _) in zip(ranks, rows, shown):
        out.append(f'<tr data-contestant="{escape(row.name)}"><td class="rank">{rank}</td>{cells}</tr>')
    out += ['</tbody>', '</table>', '</div>', '<h2>Detalii</h2>',
            '<p class="note">Un program oprit la limita de timp sau aproape de ea a fost rulat de doua ori; '
            'conteaza rularea mai rapida. Raspunsul scris de program la fiecare test este pastrat.</p>',
            '</div>']
    for rank, row, (_, details) in zip(ranks, rows, shown):
        sums = ", ".join(f"{escape(p.name)} {number(row.sums[p.name])}" for p in contest.problems)
        out += [f'<section class="detail" id="{_anchor(row.name)}">',
                f'<h3>{rank}. {escape(row.name)}: {number(row.total)} puncte</h3>',
                f'<p class="sheet-only">Locul {rank}; pe probleme: {sums}; total {number(row.total)} puncte.</p>']
        out += details
    out += ['</body>', '</html>', '']
    return "\n".join(out)
