// ---------------------------------------------------------------------------------
// --startup: how long the viewer takes to start, from opening the window (the Scene's
// whole load: font, sky box, the description file and everything the terrain builds)
// to the first frame on screen. The first start finds no octree cache, builds the
// octree and writes the cache; the second reads it. Each start runs in a process of
// its own, so that its peak resident size is its own.
// ---------------------------------------------------------------------------------
#pragma once

#include "flythrough.h"

namespace flythrough {

// Prints one table row: grid, threads, first start and start with the cache
// (seconds), and the peak resident size of each (MiB). Returns the exit status.
int measureStartup(const Options& options);

}  // namespace flythrough
