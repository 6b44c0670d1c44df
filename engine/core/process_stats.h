#pragma once
// What the operating system knows about this process: how long ago it started and the most
// memory it has held, for the launch-time and run-speed figures the game prints; and how the
// process asks it for memory.
#include <cstdint>

namespace engine {

// Seconds since the process was started by the system (before the dynamic loader and static
// constructors ran), to the system's tick of 10 ms or better; or since the first call when
// the system does not say.
double SecondsSinceProcessStart();

// Processor time the calling thread has used, in seconds: unlike the wall clock, it leaves
// out the time the system gave the core to others (a software driver's threads, say).
double ThreadCpuSeconds();

// The peak resident set of the process in bytes; 0 when the system does not say.
int64_t PeakResidentBytes();

// Asks the system to back the heap with large (2 MiB) pages where it can, once per process;
// later calls do nothing. A frame walks thousands of small objects spread over tens of
// megabytes, and with small pages nearly every one of them costs an address translation the
// processor's tables no longer hold; under a hypervisor each of those costs a walk of two
// sets of page tables. Returns whether the heap was so marked: false where the system or
// the allocator has no such thing (another C library, a sanitiser's allocator, large pages
// switched off), and the game runs as before.
bool KeepHeapInLargePages();

}  // namespace engine
