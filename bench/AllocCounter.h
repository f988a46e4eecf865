// Heap allocations made by the benchmark program so far (global operator new is counted).
#pragma once

#include <cstdint>

namespace bench {
uint64_t Allocations();
}
