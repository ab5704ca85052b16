// The shell: program entry, the non-blocking main loop and the window procedure, which
// keeps the key table and the window's activity and focus, and hands each frame its
// input.
#pragma once

#include "platform/platform.h"

class Scene;

extern KeyTable Keys;        // as the window's messages and the frames left the keys
extern bool WindowActive;   // false while the window is minimised
// False while another window has the keyboard focus: the cursor is then the user's,
// and no frame reads or moves it.
extern bool WindowFocused;
extern Scene* ActiveScene;

// Handles one window message (keys, activation, resizing, closing).
void windowProc(const PlatformMessage& message);

// One frame's input: the key table and the cursor's offset from the centre of the
// configured screen, the cursor then put back there.
InputSnapshot takeFrameInput();

// Handles every waiting message but input, as the main loop would, so that no key
// reaches the frames of a replay or a benchmark. False once the window was closed.
bool drainWindowMessages();

// The whole program: settings, question, window, loop; returns the exit code, 1 when
// the window or the Scene could not be made, at the start or on F1.
int runKvarel();
