// The seccomp filter of a sandboxed program, run by a classic BPF interpreter
// of the test's own on every call number of both ABIs: each call goes where
// its rule says, whatever the shape of the comparisons that find it, and no
// call's path through the filter is long (the kernel follows the filter for
// every call number when a run starts).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <vector>

#include "tools/run_filter.h"

namespace {

struct verdict {
  uint32_t action;
  int steps;  // instructions on the call's path
};

verdict run(const std::vector<sock_filter>& code, const seccomp_data& call) {
  uint32_t a = 0;
  int steps = 0;
  for (size_t pc = 0; pc < code.size(); ++pc) {
    const sock_filter& i = code[pc];
    ++steps;
    switch (i.code) {
      case BPF_LD | BPF_W | BPF_ABS:
        if (i.k + 4 > sizeof call) return {0xdead, steps};
        std::memcpy(&a, reinterpret_cast<const char*>(&call) + i.k, 4);
        break;
      case BPF_JMP | BPF_JEQ | BPF_K: pc += a == i.k ? i.jt : i.jf; break;
      case BPF_JMP | BPF_JGE | BPF_K: pc += a >= i.k ? i.jt : i.jf; break;
      case BPF_JMP | BPF_JSET | BPF_K: pc += (a & i.k) ? i.jt : i.jf; break;
      case BPF_RET | BPF_K: return {i.k, steps};
      default: return {0xbad, steps};
    }
  }
  return {0xe0f, steps};  // ran past its end
}

bool named(unsigned nr, std::initializer_list<unsigned> calls) {
  return std::find(calls.begin(), calls.end(), nr) != calls.end();
}

// What the rules say of one call.
uint32_t wanted(const call_numbers& n, const seccomp_data& call, bool trace_memory, bool read_only) {
  unsigned nr = static_cast<unsigned>(call.nr);
  if (n.arch == AUDIT_ARCH_X86_64 && nr >= 0x40000000) return SECCOMP_RET_KILL_PROCESS;
  if (trace_memory && named(nr, {n.brk, n.mmap, n.mmap2, n.mremap})) return SECCOMP_RET_TRACE;
  if (named(nr, {n.clone3, n.mq_open, n.add_key, n.request_key, n.keyctl})) return SECCOMP_RET_ERRNO | ENOSYS;
  if (named(nr, {n.unshare, n.clone}))
    return (call.args[0] & CLONE_NEWUSER) ? SECCOMP_RET_ERRNO | EPERM : SECCOMP_RET_ALLOW;
  if (read_only) {
    if (std::find(n.changes.begin(), n.changes.end(), nr) != n.changes.end()) return SECCOMP_RET_ERRNO | EROFS;
    if (nr == n.open) return (call.args[1] & writing_flags) ? SECCOMP_RET_ERRNO | EROFS : SECCOMP_RET_ALLOW;
    if (nr == n.openat) return (call.args[2] & writing_flags) ? SECCOMP_RET_ERRNO | EROFS : SECCOMP_RET_ALLOW;
    if (nr == n.openat2) return SECCOMP_RET_ERRNO | ENOSYS;
  }
  return SECCOMP_RET_ALLOW;
}

struct filter_case {
  bool trace_memory, read_only;
};
void PrintTo(const filter_case& c, std::ostream* os) {
  *os << (c.trace_memory ? "memory traced" : "resident memory") << (c.read_only ? ", read-only" : "");
}

class RunFilter : public ::testing::TestWithParam<filter_case> {};

TEST_P(RunFilter, SendsEveryCallWhereItsRuleSaysAlongAShortPath) {
  auto [trace_memory, read_only] = GetParam();
  std::vector<sock_filter> code = run_filter(trace_memory, read_only);
  ASSERT_FALSE(code.empty());
  // Flags with and without what each rule looks for: CLONE_NEWUSER, and each of the writing ones.
  const uint64_t flags[] = {0, SIGCHLD, CLONE_NEWUSER, CLONE_NEWUSER | SIGCHLD, O_RDONLY | O_CLOEXEC, O_WRONLY,
                            O_RDWR, O_CREAT, O_TRUNC, O_WRONLY | O_APPEND, O_DIRECTORY};
  int longest = 0;
  for (const call_numbers* n : {&x86_64_calls, &i386_calls}) {
    std::vector<unsigned> numbers;
    for (unsigned nr = 0; nr < 1024; ++nr) numbers.push_back(nr);
    for (unsigned nr : {0x3fffffffu, 0x40000000u, 0x40000001u, 0x40000027u, 0xffffffffu}) numbers.push_back(nr);
    for (unsigned nr : numbers)
      for (uint64_t f : flags) {
        seccomp_data call{};
        call.nr = static_cast<int>(nr);
        call.arch = n->arch;
        call.args[0] = call.args[1] = call.args[2] = f;
        verdict got = run(code, call);
        ASSERT_EQ(got.action, wanted(*n, call, trace_memory, read_only))
            << "call " << nr << " of " << (n == &x86_64_calls ? "x86-64" : "i386") << ", flags " << f;
        longest = std::max(longest, got.steps);
      }
  }
  // Comparisons that halve the calls left: about log2 of the 30 calls named, not one for each.
  EXPECT_LE(longest, 16);

  // Any other ABI's calls end the run.
  for (unsigned arch : {AUDIT_ARCH_AARCH64, AUDIT_ARCH_X86_64 ^ 1u, 0u}) {
    seccomp_data call{};
    call.arch = arch;
    EXPECT_EQ(run(code, call).action, static_cast<uint32_t>(SECCOMP_RET_KILL_PROCESS)) << arch;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunFilter,
                         ::testing::Values(filter_case{true, false}, filter_case{true, true},
                                           filter_case{false, false}, filter_case{false, true}),
                         [](const auto& info) {
                           return std::string(info.param.trace_memory ? "Traced" : "Resident") +
                                  (info.param.read_only ? "ReadOnly" : "");
                         });

}  // namespace
