// The address space a test process holds, for children that may grow it only a little
// (setrlimit RLIMIT_AS): an allocation past the limit fails there as without the memory.
#pragma once

#include <cstddef>

size_t addressSpaceInUse();  // bytes
