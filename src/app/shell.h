// The shell: program entry, the non-blocking main loop, the window procedure and the
// key-state table that every interactive part reads.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class Scene;

extern unsigned char KeyStates[256];  // 1 while the key of that code is down
extern bool WindowActive;             // false while the window is minimised
extern Scene* ActiveScene;

// Handles one window message (key states, minimising, resizing, closing).
void windowProc(MessageType message, uint32_t wParam, uint32_t lParam);

// The whole program: settings, question, window, loop; returns the exit code.
int runKvarel();
