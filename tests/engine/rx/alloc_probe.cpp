#include "alloc_probe.h"

#include <cstdlib>
#include <new>

namespace {
size_t g_allocations = 0;
int g_probes = 0;

void* Allocate(std::size_t size) {
  if (g_probes > 0) ++g_allocations;
  return std::malloc(size ? size : 1);
}
}  // namespace

// The whole test program allocates through these, so a probe sees every allocation. Every
// unaligned form is replaced, so each allocation and its release meet the same allocator.
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

AllocationProbe::AllocationProbe() : _start(g_allocations) { ++g_probes; }
AllocationProbe::~AllocationProbe() { --g_probes; }
size_t AllocationProbe::Count() const { return g_allocations - _start; }
