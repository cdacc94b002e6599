// Every form of new and delete replaced together, so that they pair up under any allocator,
// and each allocation counted.
#include "tests/support/allocation_count.h"

#include <cstdlib>
#include <new>

int allocation_count = 0;

namespace {

void* allocate(size_t bytes) {
  ++allocation_count;
  return std::malloc(bytes ? bytes : 1);
}
// Out of line, so that the compiler never pairs a new expression with free().
__attribute__((noinline)) void release(void* p) { std::free(p); }

}  // namespace

void* operator new(size_t bytes) {
  if (void* p = allocate(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
