#pragma once
// What the operating system knows about this process: how long ago it started and the most
// memory it has held. For the launch-time and run-speed figures the game prints.
#include <cstdint>

namespace engine {

// Seconds since the process was started by the system (before the dynamic loader and static
// constructors ran), to the system's tick of 10 ms or better; or since the first call when
// the system does not say.
double SecondsSinceProcessStart();

// The peak resident set of the process in bytes; 0 when the system does not say.
int64_t PeakResidentBytes();

}  // namespace engine
