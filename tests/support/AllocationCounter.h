#pragma once
#include <cstdint>

/// Heap allocations this executable has made so far. Linking tests/support/AllocationCounter.cpp
/// into an executable replaces its global operator new with one that counts (the heap stays
/// malloc's); read the count before and after the stretch to measure.
uint64_t AllocationCount();
