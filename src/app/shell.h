// The shell: program entry, the non-blocking main loop and the window procedure, which
// keeps the key-state table and the window's activity.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class Scene;

extern bool WindowActive;  // false while the window is minimised
extern Scene* ActiveScene;

// Handles one window message (key states, minimising, resizing, closing).
void windowProc(MessageType message, uint32_t wParam, uint32_t lParam);

// The whole program: settings, question, window, loop; returns the exit code.
int runKvarel();
