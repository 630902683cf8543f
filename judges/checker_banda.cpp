// The banda problem's checker, as the adapters run it: its own code, kept in a
// namespace of its own, with its main renamed.
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "judges/adapter.h"
#include "kit/exits.h"
#include "kit/text_mode.h"
#include "verificator/raport.h"
#include "verificator/raspuns.h"
#include "verificator/text_file.h"

namespace checker_of_banda {
#define main checker_main
#include "verificator/verificator_banda.cpp"
#undef main
}  // namespace checker_of_banda

const kit_checker checker = {"banda.in", "banda.out", checker_of_banda::checker_main, false};
