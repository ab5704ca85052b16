// parallelFor and its variants: every index handed out exactly once at any thread
// count, the caller's own waiting step, and the blocks that cover a range.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "common/parallel.h"

// WorkerThreads is shared by the whole program and keeps its value after a test, so each test here
// sets it before its first call. Counts 0, 1 and 2 with 64 threads leave more threads than
// indices.
TEST(ParallelTest, EveryIndexRunsOnce) {
    for (int threads : {1, 3, 64}) {
        WorkerThreads = threads;
        for (int count : {0, 1, 2, 1000}) {
            // Sized up front because atomics can be neither moved nor copied, and atomic because
            // the increments may come from several threads at once.
            std::vector<std::atomic<int>> calls(count);
            parallelFor(count, [&](int i) { ++calls[i]; });
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(calls[i], 1) << threads << " threads, index " << i << " of " << count;
        }
    }
}

TEST(ParallelTest, OneThreadRunsInOrderOnTheCaller) {
    WorkerThreads = 1;
    const std::thread::id caller = std::this_thread::get_id();
    // A plain vector and a plain bool are enough only because one thread runs everything; with
    // more, push_back would be a data race.
    std::vector<int> order;
    bool onCaller = true;
    parallelFor(5, [&](int i) {
        order.push_back(i);
        onCaller = onCaller && std::this_thread::get_id() == caller;
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onCaller);
}

// The caller only waits: the work runs elsewhere, even for a single index, and the
// waiting step runs on the caller, the last time after every call has returned.
TEST(ParallelTest, WaitingCallerRunsItsStepAfterTheWork) {
    WorkerThreads = 4;
    const std::thread::id caller = std::this_thread::get_id();
    for (int count : {1, 40}) {
        // The work writes these two from other threads, so they are atomic; the two below are
        // touched by the waiting step alone.
        std::atomic<int> done{0};
        std::atomic<bool> workOnCaller{false};
        int doneAtLastStep = -1;
        bool stepsOnCaller = true;
        parallelForWaiting(
            count,
            [&](int) {
                if (std::this_thread::get_id() == caller) workOnCaller = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++done;
            },
            [&] {
                stepsOnCaller = stepsOnCaller && std::this_thread::get_id() == caller;
                // Overwritten at every step, so it ends as what the last step saw: 40 only if that
                // step came after all 40 increments.
                doneAtLastStep = done;
            });
        EXPECT_FALSE(workOnCaller) << count;
        EXPECT_TRUE(stepsOnCaller) << count;
        EXPECT_EQ(doneAtLastStep, count);
    }
}

TEST(ParallelTest, WaitingWithOneThreadWorksOnTheCallerThenSteps) {
    WorkerThreads = 1;
    std::vector<int> events;
    // The exact list also requires that the step, marked by -1, runs just once.
    parallelForWaiting(3, [&](int i) { events.push_back(i); }, [&] { events.push_back(-1); });
    EXPECT_EQ(events, (std::vector<int>{0, 1, 2, -1}));
}

TEST(ParallelTest, BlocksCoverTheRangeInPieces) {
    WorkerThreads = 3;
    struct Case {
        int count;
        int block;
        std::vector<std::pair<int, int>> blocks;
    };
    const Case cases[] = {
        {10, 4, {{0, 4}, {4, 8}, {8, 10}}},
        {8, 4, {{0, 4}, {4, 8}}},
        {3, 256, {{0, 3}}},
        {0, 4, {}},
    };
    for (const Case& c : cases) {
        // Rounds up: 10 in blocks of 4 gives 13 / 4 = 3 slots, and a count of 0 gives none. Each
        // block writes its own slot, begin / block, so the order in which blocks finish does not
        // matter.
        std::vector<std::pair<int, int>> seen((c.count + c.block - 1) / c.block);
        parallelForBlocks(c.count, c.block, [&](int begin, int end) { seen[begin / c.block] = {begin, end}; });
        EXPECT_EQ(seen, c.blocks) << c.count << " in blocks of " << c.block;
    }
}
