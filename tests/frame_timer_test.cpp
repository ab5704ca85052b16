// FrameTimer on a substituted clock: the counter, the millisecond fallback and its
// wrap-around, and readings that do not advance.

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scene/frame_timer.h"

namespace {

// Feeds FrameTimer a clock made of plain variables, so time passes by assignment and nothing has
// to wait. A test picks the path with HasCounter and sets the start value before it constructs the
// timer, since time is measured from construction. SetUp installs the fake clock and TearDown
// takes it out again.
bool HasCounter = true;
int64_t CounterFrequency = 0;
int64_t CounterValue = 0;
uint32_t MillisecondValue = 0;

bool fakeFrequency(int64_t* frequency) {
    *frequency = CounterFrequency;
    // False sends FrameTimer to the millisecond clock, whatever frequency was written.
    return HasCounter;
}
int64_t fakeCounter() { return CounterValue; }
uint32_t fakeMilliseconds() { return MillisecondValue; }

const PlatformClock FakeClock = {fakeFrequency, fakeCounter, fakeMilliseconds};

class FrameTimerTest : public ::testing::Test {
protected:
    void SetUp() override { platformSetClock(&FakeClock); }
    void TearDown() override { platformSetClock(nullptr); }
};

TEST_F(FrameTimerTest, CounterPathMeasuresTicksSinceConstructionAndRestart) {
    HasCounter = true;
    CounterFrequency = 1000000;
    CounterValue = 5000000000LL;  // beyond 32 bits
    FrameTimer timer;

    CounterValue += 250000;
    EXPECT_NEAR(timer.elapsedSeconds(), 0.25, 1e-6);
    EXPECT_NEAR(timer.elapsedSeconds(), 0.25, 1e-6);  // reading does not restart

    timer.restart();
    // The restart point is the raw count, 5000000000 + 250000, so it has to be kept in 64 bits.
    EXPECT_EQ(timer.lastCount, 5000250000LL);
    EXPECT_EQ(timer.elapsedSeconds(), 0.0);
    CounterValue += 16667;
    EXPECT_NEAR(timer.elapsedSeconds(), 0.016667, 1e-6);
}

TEST_F(FrameTimerTest, MillisecondPathWhenThereIsNoCounter) {
    HasCounter = false;
    MillisecondValue = 123456;
    FrameTimer timer;

    MillisecondValue += 40;
    EXPECT_NEAR(timer.elapsedSeconds(), 0.040, 1e-6);
    timer.restart();
    EXPECT_EQ(timer.lastMilliseconds, 123496u);
    MillisecondValue += 1500;
    EXPECT_NEAR(timer.elapsedSeconds(), 1.5, 1e-6);
}

TEST_F(FrameTimerTest, MillisecondClockWrapAroundGivesTheSmallDifference) {
    HasCounter = false;
    MillisecondValue = 0xFFFFFFF0u;
    FrameTimer timer;
    MillisecondValue = 0x00000010u;  // 32 ms later, past the wrap
    // Unsigned 32-bit subtraction carries over the wrap: 0x10 - 0xFFFFFFF0 is 0x20, which is 32.
    EXPECT_NEAR(timer.elapsedSeconds(), 0.032, 1e-6);
}

TEST_F(FrameTimerTest, ReadingsWithoutProgressGiveZero) {
    HasCounter = false;
    MillisecondValue = 777;
    FrameTimer milliseconds;
    EXPECT_EQ(milliseconds.elapsedSeconds(), 0.0);

    // The first timer has finished its readings, so the clock can now change to the counter path.
    HasCounter = true;
    CounterFrequency = 3579545;
    CounterValue = 42;
    FrameTimer counter;
    EXPECT_EQ(counter.elapsedSeconds(), 0.0);
    EXPECT_FLOAT_EQ(counter.secondsPerTick, static_cast<float>(1.0 / 3579545.0));
}

}  // namespace
