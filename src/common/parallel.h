// The load's CPU work spread over the machine's cores. Only the calling thread may use
// the GL context, so work handed to parallelFor never draws; what it reports is shown
// by the caller (parallelForWaiting).
#pragma once

#include <functional>

// How many threads parallelFor spreads its work over, the calling thread included.
// Read once at start from the environment variable KVAREL_THREADS (1 to 256) when it
// is set, else the hardware's thread count; tests and benchmarks set it directly.
extern int WorkerThreads;

// Calls fn(i) once for every i in 0 ... count - 1 and returns when all calls have
// returned. The calls run side by side in no fixed order, so each may write only what
// belongs to its index. With one thread (or one index) they run in order on the caller.
void parallelFor(int count, const std::function<void(int)>& fn);

// The same on threads of its own (at most WorkerThreads, at least one), while the
// calling thread runs whileWaiting every few milliseconds and once more when all are
// done. With WorkerThreads 1 the calls run in order on the caller and whileWaiting
// runs once at the end.
void parallelForWaiting(int count, const std::function<void(int)>& fn, const std::function<void()>& whileWaiting);

// Splits 0 ... count - 1 into consecutive blocks of `block` indices (the last one
// shorter) and calls fn(begin, end) for each block through parallelFor.
void parallelForBlocks(int count, int block, const std::function<void(int, int)>& fn);
