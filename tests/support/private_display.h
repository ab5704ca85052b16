// An X server of a test's own, for tests that use what a server has only one of for all
// its clients (the keyboard focus, the pointer and its image): tests running alongside
// on the shared virtual display would move the pointer or stand in the way.
#pragma once

#include <sys/types.h>

#include <string>

// Starts an Xvfb of `width` x `height` on a free display number and makes it DISPLAY;
// the old DISPLAY comes back when it ends. ok() once a client reaches it. The server
// ends with the test's process at the latest. Its keyboard repeats a held key after
// 250 ms, every 50 ms.
class PrivateDisplay {
public:
    explicit PrivateDisplay(int width = 640, int height = 480);
    ~PrivateDisplay();
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
    bool hadDisplay_ = false;
    std::string previousDisplay_;
};
