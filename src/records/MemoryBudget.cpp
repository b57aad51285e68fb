/*
 * Estimates how much more memory the process can take. It reads MemAvailable from /proc/meminfo,
 * or falls back to sysconf's available physical pages, then caps that by the address-space limit
 * minus the process's current VmSize. memoryShortfall turns the estimate into a message when a
 * need exceeds it.
 */
#include "MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fstream>
#include <limits>
#include <sstream>

namespace ostrel {
namespace {

std::optional<std::size_t> memAvailableFromProc() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        // Skips the 13 characters of "MemAvailable:"; the value is in kibibytes.
        std::istringstream fields(line.substr(13));
        unsigned long long kib = 0;
        if (fields >> kib) return std::size_t(kib) * 1024;
    }
    return std::nullopt;
}

// Virtual memory the process already uses (VmSize of /proc/self/status).
std::optional<std::size_t> virtualSizeOfProcess() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmSize:", 0) != 0) continue;
        std::istringstream fields(line.substr(7));
        unsigned long long kib = 0;
        if (fields >> kib) return std::size_t(kib) * 1024;
    }
    return std::nullopt;
}

// Rounds up to whole mebibytes: 1 byte gives "1", 1048577 bytes give "2", 0 gives "0".
std::string mebibytes(std::size_t bytes) { return std::to_string((bytes + (std::size_t{1} << 20) - 1) >> 20); }

}  // namespace

std::size_t availableMemoryBytes() {
    // Stays at the maximum when no source can be read, so no need is refused.
    std::size_t available = std::numeric_limits<std::size_t>::max();
    if (const auto proc = memAvailableFromProc()) {
        available = *proc;
    } else {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) available = std::size_t(pages) * std::size_t(size);
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::size_t used = virtualSizeOfProcess().value_or(0);
        const std::size_t cap = std::size_t(limit.rlim_cur);
        // An unreadable VmSize counts as 0 used; use above the cap leaves 0 available.
        available = std::min(available, cap > used ? cap - used : 0);
    }
    return available;
}

std::optional<std::string> memoryShortfall(std::size_t needed) {
    const std::size_t available = availableMemoryBytes();
    // A need equal to the estimate still counts as met.
    if (needed <= available) return std::nullopt;
    return "would need about " + mebibytes(needed) + " MiB of memory; about " + mebibytes(available) +
           " MiB are available";
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    // Elsewhere this does nothing.
    malloc_trim(0);
#endif
}

}  // namespace ostrel
