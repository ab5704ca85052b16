// FrameTimer: one clock read per operation, on the counter when there is one.

#include "scene/frame_timer.h"

#include "platform/platform.h"

FrameTimer::FrameTimer() {
    lastMilliseconds = 0;
    lastCount = 0;
    int64_t counterFrequency = 0;
    if (platformCounterFrequency(&counterFrequency)) {
        frequency = counterFrequency;
        lastCount = platformCounter();
        usesCounter = true;
        secondsPerTick = static_cast<float>(1.0 / static_cast<double>(frequency));
    } else {
        usesCounter = false;
        lastMilliseconds = platformMilliseconds();
        frequency = 1000;
        secondsPerTick = 0.001f;
    }
}

double FrameTimer::elapsedSeconds() const {
    if (usesCounter) {
        int64_t ticks = platformCounter() - lastCount;
        return static_cast<double>(ticks) * secondsPerTick;
    }
    // Unsigned subtraction keeps the difference right across the clock's wrap-around.
    uint32_t milliseconds = platformMilliseconds() - lastMilliseconds;
    return static_cast<double>(milliseconds) * secondsPerTick;
}

void FrameTimer::restart() {
    if (usesCounter) lastCount = platformCounter();
    else lastMilliseconds = platformMilliseconds();
}
