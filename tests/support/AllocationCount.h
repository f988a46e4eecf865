// Counts the allocations this thread makes while counting is on (tests of code that must not
// allocate once warmed up). The global operator new of the test program does the counting.
#pragma once

namespace testing_support {

void CountAllocations(bool on);
int AllocationCount();  // since counting was last switched on

}  // namespace testing_support
