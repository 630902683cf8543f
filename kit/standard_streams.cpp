// Linked into a solver, makes it the form that judges piping the streams run:
// its fixed-name input file is standard input, its output file standard
// output, with LF line ends. The search and the writing are the solver's own.
#include "kit/text_mode.h"

namespace {
[[maybe_unused]] const bool piped = (kit::on_standard_streams = true);
}  // namespace
