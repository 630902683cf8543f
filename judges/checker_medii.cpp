// The medii problem's checker, as the adapters run it: its own code, kept in a
// namespace of its own, with its main renamed.
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "judges/adapter.h"
#include "kit/exits.h"
#include "kit/real6.h"
#include "kit/text_mode.h"
#include "verificator/raport.h"
#include "verificator/text_file.h"

namespace checker_of_medii {
#define main checker_main
#include "verificator/verificator.cpp"
#undef main
}  // namespace checker_of_medii

const kit_checker checker = {"medii.in", "medii.out", checker_of_medii::checker_main, true};
