// The concurs problem's checker, as the adapters run it: its own code, kept in a
// namespace of its own, with its main renamed.
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "concurs/inegalitate.h"
#include "judges/adapter.h"
#include "kit/exits.h"
#include "kit/text_mode.h"
#include "verificator/raport.h"
#include "verificator/raspuns.h"
#include "verificator/text_file.h"

namespace checker_of_concurs {
#define main checker_main
#include "verificator/verificator_concurs.cpp"
#undef main
}  // namespace checker_of_concurs

const kit_checker checker = {"concurs.in", "concurs.out", checker_of_concurs::checker_main, false};
