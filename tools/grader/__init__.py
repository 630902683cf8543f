"""tools/evalueaza's modules: contest layout, sandboxed runs, grading, reports."""
