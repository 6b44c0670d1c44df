#pragma once
// Counts heap allocations made while a probe lives, to show that a path allocates nothing.
#include <cstddef>

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;
  size_t Count() const;

 private:
  size_t _start;
};
