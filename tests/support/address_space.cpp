/*
 * Takes the first field of /proc/self/statm, the process size in pages, and turns it into bytes;
 * an unreadable file gives 0.
 */
#include "support/address_space.h"

#include <unistd.h>

#include <cstdio>

size_t addressSpaceInUse() {
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}
