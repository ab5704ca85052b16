/*
 * Holds one message at a time: say prints and overwrites it, and takeNewMessage hands it out once,
 * tracked by LatestTaken.
 */
#include "scene/messages.h"

#include <cstdio>

namespace {

Message Latest;
bool LatestTaken = true;

}  // namespace

void say(const std::string& english, const std::string& slovak) {
    std::fprintf(stderr, "kvarel: %s\n", english.c_str());
    Latest = {english, slovak};
    LatestTaken = false;
}

bool takeNewMessage(Message& message) {
    if (LatestTaken) return false;
    message = Latest;
    LatestTaken = true;
    return true;
}
