#include "tools/run_filter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/seccomp.h>
#include <map>
#include <sched.h>
#include <sys/syscall.h>
#include <utility>

const call_numbers x86_64_calls{
    AUDIT_ARCH_X86_64, SYS_brk, SYS_mmap, SYS_mmap, SYS_mremap, SYS_clone3, SYS_mq_open, SYS_add_key,
    SYS_request_key, SYS_keyctl, SYS_unshare, SYS_clone, SYS_open, SYS_openat, SYS_openat2,
    // (truncate's 64-bit twin is i386's alone: truncate again here)
    {SYS_creat, SYS_mkdir, SYS_mkdirat, SYS_rmdir, SYS_unlink, SYS_unlinkat, SYS_rename, SYS_renameat,
     SYS_renameat2, SYS_link, SYS_linkat, SYS_symlink, SYS_symlinkat, SYS_mknod, SYS_mknodat, SYS_truncate,
     SYS_truncate}};
// i386's numbers (arch/x86/entry/syscalls/syscall_32.tbl): a 32-bit program's
// calls, and a 64-bit program's through int 0x80, which must not slip past.
const call_numbers i386_calls{
    AUDIT_ARCH_I386, 45, 90, 192, 163, 435, 277, 286, 287, 288, 310, 120, 5, 295, 437,
    {8, 39, 296, 40, 10, 301, 38, 302, 353, 9, 303, 83, 304, 14, 297, 92, 193}};

namespace {

// A filter program, with forward jumps to labels resolved once all is written.
struct filter_program {
  std::vector<sock_filter> code;
  std::vector<std::pair<size_t, int>> jumps;  // (instruction, label): its true branch goes there
  std::map<int, size_t> labels;
  int unnamed = 1000;  // labels of the program's own, past the named ones

  void statement(unsigned short op, unsigned k) { code.push_back(BPF_STMT(op, k)); }
  void jump_if(unsigned short op, unsigned k, int label) {
    jumps.emplace_back(code.size(), label);
    code.push_back(BPF_JUMP(BPF_JMP | op | BPF_K, k, 0, 0));
  }
  void label(int name) { labels[name] = code.size(); }
  int new_label() { return unnamed++; }
  // False where a jump does not reach its label: classic BPF jumps forward, by at most 255.
  bool resolve() {
    for (auto [at, name] : jumps) {
      auto to = labels.find(name);
      if (to == labels.end() || to->second <= at || to->second - at - 1 > 255) return false;
      code[at].jt = static_cast<unsigned char>(to->second - at - 1);
    }
    return true;
  }
};

// Jumps to each call's label by its number (sorted), and allows any other:
// comparisons that halve the calls left, so that a call's path holds a few
// of them instead of one for each call named. Installing a filter, the kernel
// follows it for every call number of both ABIs to find those it always
// allows; along one comparison after another that took half a millisecond of
// every run.
void dispatch(filter_program& f, const std::pair<unsigned, int>* calls, size_t count) {
  if (count <= 2) {
    for (size_t i = 0; i < count; ++i) f.jump_if(BPF_JEQ, calls[i].first, calls[i].second);
    f.statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    return;
  }
  size_t half = count / 2;
  int upper = f.new_label();
  f.jump_if(BPF_JGE, calls[half].first, upper);
  dispatch(f, calls, half);
  f.label(upper);
  dispatch(f, calls + half, count - half);
}

// One ABI's rules: the same for both, by each one's numbers.
void add_rules(filter_program& f, const call_numbers& n, int base, bool trace_memory, bool read_only) {
  enum { trace = 1, unknown, flags, refuse, kill, open_flags, openat_flags, read_only_file };
  std::vector<std::pair<unsigned, int>> calls;  // a call named twice goes where it was named first
  auto to = [&](unsigned call, int label) {
    if (std::none_of(calls.begin(), calls.end(), [&](auto& c) { return c.first == call; }))
      calls.emplace_back(call, base + label);
  };
  if (trace_memory)
    for (unsigned call : {n.brk, n.mmap, n.mmap2, n.mremap}) to(call, trace);
  for (unsigned call : {n.clone3, n.mq_open, n.add_key, n.request_key, n.keyctl}) to(call, unknown);
  for (unsigned call : {n.unshare, n.clone}) to(call, flags);
  if (read_only) {
    for (unsigned call : n.changes) to(call, read_only_file);
    to(n.open, open_flags);
    to(n.openat, openat_flags);
    to(n.openat2, unknown);  // its flags are in memory: the C library's open uses openat
  }
  std::sort(calls.begin(), calls.end());

  f.label(base);
  f.statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  // The calls of the x32 ABI, numbered from 1 << 30 under x86-64's architecture.
  if (n.arch == AUDIT_ARCH_X86_64) f.jump_if(BPF_JGE, 0x40000000, base + kill);
  dispatch(f, calls.data(), calls.size());
  if (read_only) {
    // The low word of the flags: open's second argument, openat's third.
    f.label(base + open_flags);
    f.statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]));
    f.jump_if(BPF_JSET, writing_flags, base + read_only_file);
    f.statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    f.label(base + openat_flags);
    f.statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]));
    f.jump_if(BPF_JSET, writing_flags, base + read_only_file);
    f.statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    f.label(base + read_only_file);
    f.statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EROFS);
  }
  // unshare and clone take their flags first; the low word holds CLONE_NEWUSER.
  f.label(base + flags);
  f.statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
  f.jump_if(BPF_JSET, CLONE_NEWUSER, base + refuse);
  f.statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  f.label(base + trace);
  f.statement(BPF_RET | BPF_K, SECCOMP_RET_TRACE);
  f.label(base + unknown);
  f.statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS);
  f.label(base + refuse);
  f.statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM);
  f.label(base + kill);
  f.statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
}

}  // namespace

std::vector<sock_filter> run_filter(bool trace_memory, bool read_only) {
  enum { x86_64_rules = 10, i386_rules = 20 };
  filter_program f;
  f.statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  f.jump_if(BPF_JEQ, AUDIT_ARCH_X86_64, x86_64_rules);
  f.jump_if(BPF_JEQ, AUDIT_ARCH_I386, i386_rules);
  f.statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
  add_rules(f, x86_64_calls, x86_64_rules, trace_memory, read_only);
  add_rules(f, i386_calls, i386_rules, trace_memory, read_only);
  if (!f.resolve() || f.code.size() > 4096) return {};
  return f.code;
}
