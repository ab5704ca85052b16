// The shell: program entry, the non-blocking main loop and the window procedure, which
// keeps the key-state table and the window's activity.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class Scene;

extern bool WindowActive;  // false while the window is minimised
// False while another window has the keyboard focus: the cursor is then the user's.
// The Scene built meanwhile starts with it, and the window procedure keeps that
// Scene's configuration in step.
extern bool WindowFocused;
extern Scene* ActiveScene;

// Handles one window message (key states, minimising, resizing, closing).
void windowProc(MessageType message, uint32_t wParam, uint32_t lParam);

// Handles every waiting message but input, as the main loop would, so that no key
// reaches the frames of a replay or a benchmark. False once the window was closed.
bool drainWindowMessages();

// The whole program: settings, question, window, loop; returns the exit code, 1 when
// the window or the Scene could not be made, at the start or on F1.
int runKvarel();
