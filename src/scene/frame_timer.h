// FrameTimer: the time between two frames, from the high-resolution counter or,
// where there is none, from the millisecond clock.
#pragma once

#include <cstdint>

struct FrameTimer {
    int64_t frequency = 0;
    float secondsPerTick = 0;
    uint32_t lastMilliseconds = 0;
    bool usesCounter = false;
    int64_t lastCount = 0;

    FrameTimer();                   // starts timing
    double elapsedSeconds() const;  // since construction or the last restart
    void restart();
};
