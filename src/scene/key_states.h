// The key-state table: one entry per virtual-key code, written by the shell's window
// procedure and read by the frame, which takes what it needs from it once per frame.
#pragma once

extern unsigned char KeyStates[256];  // 1 while the key of that code is down

// A held key acts in every frame while it is down.
inline bool keyHeld(int key) { return KeyStates[key] != 0; }

// A consumed key acts once and is written back to up.
inline bool consumeKey(int key) {
    if (!KeyStates[key]) return false;
    KeyStates[key] = 0;
    return true;
}
