#include "support/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local int count = 0;
}  // namespace

namespace testing_support {

void CountAllocations(bool on) {
    counting = on;
    if (on) count = 0;
}

int AllocationCount() { return count; }

}  // namespace testing_support

// Kept out of line in their own file so no caller sees malloc and free paired through them.
__attribute__((noinline)) void* operator new(std::size_t n) {
    if (counting) ++count;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
