// A build step's result as the tests take it: its boxes shown as the load shows them,
// so that a MessageBoxLog records them, then its success.
#pragma once

#include "terrain/terrain_build.h"

inline bool shown(const BuildResult& result) {
    showLoadFailure(result.failure);
    return result.succeeded;
}
