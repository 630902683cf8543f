// The seccomp filter of a sandboxed program (sandbox_init installs it just
// before the program starts).
//
// It stops the program at brk, mmap and mremap (for the tracer to see whether
// the system refused the memory), refuses it new user namespaces (in one it
// would hold every capability, and could mount file systems of its own, of no
// size limit and outside the memory counted), and lets every other call
// through but those that would keep something for a later run of the same
// sandbox where no one removes it: POSIX message queues and the kernel's key
// rings, unknown here. clone3 passes its flags in memory, out of the filter's
// sight: it is unknown too, and the C library falls back to clone. Programs
// of x86-64 and of i386 (a judge's static 32-bit checker) get the same rules,
// each by its own numbers; the calls of any other ABI, x32's among them, end
// the run. Where the memory is counted as resident alone, no limit refuses
// it: the memory calls are not stopped at (a JVM makes thousands). Where the
// run's files are read-only, the calls that would change them fail.
#pragma once

#include <array>
#include <fcntl.h>
#include <linux/filter.h>
#include <vector>

// The system calls the filter names, by their numbers in one ABI.
struct call_numbers {
  unsigned arch;
  unsigned brk, mmap, mmap2, mremap;                     // stopped at, for the tracer
  unsigned clone3, mq_open, add_key, request_key, keyctl;  // unknown here
  unsigned unshare, clone;                               // refused new user namespaces
  unsigned open, openat, openat2;                        // refused for writing, where files are read-only
  std::array<unsigned, 17> changes;                      // refused where files are read-only: each
};
extern const call_numbers x86_64_calls, i386_calls;
// The flags of an open that writes or creates: O_WRONLY, O_RDWR, O_CREAT, O_TRUNC.
constexpr unsigned writing_flags = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC;

// The filter's program; empty where it cannot be written (a jump too long for
// classic BPF), which the caller takes as its own fault.
std::vector<sock_filter> run_filter(bool trace_memory, bool read_only);
