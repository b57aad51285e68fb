#pragma once
// How much memory the process may still claim, so that readers refuse only what cannot fit on
// this machine instead of applying fixed caps. Standard library and Linux /proc only.

#include <cstddef>
#include <optional>
#include <string>

namespace ostrel {

// The smaller of the memory the system reports available to new allocations (MemAvailable of
// /proc/meminfo, else the free physical pages) and what remains under the process's address-space
// limit. Without any of these sources: the largest size_t.
std::size_t availableMemoryBytes();

// Gives the whole free pages of the C library's heap back to the system (glibc's malloc_trim;
// elsewhere nothing), so that what one step of a long run freed (a reader's records, the many small
// lists of a triangulation) does not stay resident under the results of the next. Takes
// milliseconds for a heap of a gigabyte.
void returnFreedMemory();

// "would need about N MiB of memory; about M MiB are available" when `needed` bytes exceed what
// is available (or overflowed), else nothing.
std::optional<std::string> memoryShortfall(std::size_t needed);

}  // namespace ostrel
