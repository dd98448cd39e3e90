#pragma once

#include <cstdint>

/** Counts heap calls (allocations and releases) made on the current thread while a scope is open:
    the benchmark wraps every processBlock call in one. */
namespace tonvik::bench
{
struct AllocationScope
{
    AllocationScope();
    ~AllocationScope();
};

uint64_t allocationsCounted() noexcept;
void resetAllocationCount() noexcept;
} // namespace tonvik::bench
