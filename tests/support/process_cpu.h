// A running process's CPU time from /proc, split by thread kind.
#pragma once
#include <sys/types.h>

// CPU time in clock ticks: the main thread's, Mesa's software renderer threads' ("llvmpipe-N")
// and every other thread's (song worker, audio, timer, disk reader, network).
struct CpuTicks {
  long main = 0, renderer = 0, others = 0;
  long total() const { return main + renderer + others; }
  long ours() const { return main + others; }
  CpuTicks operator-(const CpuTicks& b) const { return {main - b.main, renderer - b.renderer, others - b.others}; }
};

// The process's ticks so far; zero for a process that is gone.
CpuTicks process_cpu_ticks(pid_t pid);
double ticks_to_seconds(long ticks);
