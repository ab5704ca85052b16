// An X server of a test's own, for tests that read what the server itself shows (the
// keyboard focus, the pointer's image): windows of tests running alongside on the
// shared virtual display could stand in the way.
#pragma once

#include <sys/types.h>

#include <string>

// Starts an Xvfb of 640 x 480 on a free display number and makes it DISPLAY; the old
// DISPLAY comes back when it ends. Its keyboard repeats a held key after 250 ms, every
// 50 ms.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
    bool hadDisplay_ = false;
    std::string previousDisplay_;
};
