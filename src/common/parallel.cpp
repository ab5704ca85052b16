/*
 * Hands the indices 0 ... count - 1 out to several threads through one shared atomic counter, so a
 * thread that finishes a short call early simply takes the next index. The Work object lives on
 * the caller's stack and the helpers hold a reference to it, so both functions that create one
 * join their helpers before returning.
 */
#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const int MostThreads = 256;

// A setting such as "8x", an empty one or one out of range is passed over for the hardware's
// count; a hardware count of 0 means unknown and gives one thread.
int threadsAtStart() {
    if (const char* setting = std::getenv("KVAREL_THREADS")) {
        char* end = nullptr;
        long value = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && value >= 1 && value <= MostThreads) return int(value);
    }
    unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : int(std::min<unsigned>(hardware, MostThreads));
}

// The indices still to hand out, and how many calls are still running or waiting.
struct Work {
    const std::function<void(int)>& fn;
    int count;
    std::atomic<int> next{0};
    std::atomic<int> unfinished;
    std::mutex mutex;
    std::condition_variable finished;

    Work(const std::function<void(int)>& work, int total) : fn(work), count(total), unfinished(total) {}

    void run() {
        for (int i = next++; i < count; i = next++) {
            fn(i);
            // Counted down after fn returns, so 0 means every call is done, and just one thread
            // sees it get there. Taking the mutex to notify keeps the wake-up from falling between
            // the waiter's test and its sleep.
            if (--unfinished == 0) {
                std::lock_guard<std::mutex> lock(mutex);
                finished.notify_all();
            }
        }
    }
};

// Starts up to `helpers` threads on the work; fewer when the system refuses more.
std::vector<std::thread> startHelpers(Work& work, int helpers) {
    std::vector<std::thread> threads;
    for (int t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back([&work] { work.run(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    return threads;
}

}  // namespace

int WorkerThreads = threadsAtStart();

void parallelFor(int count, const std::function<void(int)>& fn) {
    int threads = std::min(WorkerThreads, count);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) fn(i);
        return;
    }
    Work work(fn, count);
    std::vector<std::thread> helpers = startHelpers(work, threads - 1);
    work.run();
    for (std::thread& helper : helpers) helper.join();
}

void parallelForWaiting(int count, const std::function<void(int)>& fn, const std::function<void()>& whileWaiting) {
    if (WorkerThreads <= 1 || count <= 0) {
        for (int i = 0; i < count; ++i) fn(i);
        whileWaiting();
        return;
    }
    Work work(fn, count);
    std::vector<std::thread> helpers = startHelpers(work, std::min(WorkerThreads, count));
    // With no thread started the caller does the work itself, or the wait below would never end.
    if (helpers.empty()) work.run();
    std::unique_lock<std::mutex> lock(work.mutex);
    while (!work.finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return work.unfinished == 0; })) {
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
    lock.unlock();
    for (std::thread& helper : helpers) helper.join();
    whileWaiting();
}

void parallelForBlocks(int count, int block, const std::function<void(int, int)>& fn) {
    // Rounds up: 10 indices in blocks of 4 give 3 blocks, 0-4, 4-8 and 8-10, ends exclusive.
    int blocks = (count + block - 1) / block;
    parallelFor(blocks, [&](int b) { fn(b * block, std::min(count, (b + 1) * block)); });
}
