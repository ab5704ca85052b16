// The process's peak resident size, as the start-up measurement and the terrain memory
// benchmark report it.
#pragma once

#include <sys/resource.h>

inline double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}
