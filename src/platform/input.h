// One frame's input: the key table the shell keeps from the window's messages, and
// the snapshot of it that the frame, its camera, overlay and flights act on.
#pragma once

#include <bitset>

// Key codes, the Windows virtual-key codes, for the whole program. Letters and digits
// are their ASCII capitals: 'A' is 0x41, '0' is 0x30.
enum Key : int {
    KeyLButton = 0x01,
    KeyRButton = 0x02,
    KeyBackspace = 0x08,
    KeyTab = 0x09,
    KeyClear = 0x0C,  // numeric-pad 5 with Num Lock off
    KeyReturn = 0x0D,
    KeyShift = 0x10,
    KeyControl = 0x11,
    KeyAlt = 0x12,
    KeyPause = 0x13,
    KeyCapsLock = 0x14,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyPageUp = 0x21,
    KeyPageDown = 0x22,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyPrintScreen = 0x2C,
    KeyInsert = 0x2D,
    KeyDelete = 0x2E,
    KeyLeftWindows = 0x5B,
    KeyRightWindows = 0x5C,
    KeyApplication = 0x5D,
    KeyNumpad0 = 0x60,  // the pad's digits follow in order, to 0x69
    KeyMultiply = 0x6A,
    KeyAdd = 0x6B,       // numeric-pad +
    KeySubtract = 0x6D,  // numeric-pad -
    KeyDecimal = 0x6E,
    KeyDivide = 0x6F,
    KeyF1 = 0x70,  // the function keys follow in order, to F12 at 0x7B
    KeyF5 = 0x74,
    KeyF10 = 0x79,
    KeyNumLock = 0x90,
    KeyScrollLock = 0x91,
    KeySemicolon = 0xBA,
    KeyEquals = 0xBB,
    KeyComma = 0xBC,
    KeyMinus = 0xBD,
    KeyPeriod = 0xBE,
    KeySlash = 0xBF,
    KeyBackquote = 0xC0,
    KeyLeftBracket = 0xDB,
    KeyBackslash = 0xDC,
    KeyRightBracket = 0xDD,
    KeyQuote = 0xDE,
};

const int KeyCodeCount = 256;

// Two ways of reading a key. Held: it acts in every frame while it is down. Pressed:
// it acts once, when it is consumed; every key-down message, the system's repeats of
// a key held down included, presses it again. A press is kept until it is consumed or
// the key goes up, so a key pressed and released between two frames is seen by none.
class InputSnapshot {
public:
    bool held(int key) const { return known(key) && down_[key]; }
    bool pressed(int key) const { return known(key) && pressed_[key]; }
    // True once for a press: later readers of the frame no longer see it, and the key
    // table forgets it when it takes the snapshot back.
    bool consume(int key);

    int cursorOffsetX = 0;  // pixels right of the screen centre
    int cursorOffsetY = 0;  // pixels below it

private:
    friend class KeyTable;
    static bool known(int key) { return key >= 0 && key < KeyCodeCount; }

    std::bitset<KeyCodeCount> down_;
    std::bitset<KeyCodeCount> pressed_;
    std::bitset<KeyCodeCount> consumed_;
};

// The keys as the window's messages left them; codes outside the table are ignored.
class KeyTable {
public:
    void keyDown(int key);
    void keyUp(int key);
    bool held(int key) const { return InputSnapshot::known(key) && down_[key]; }
    bool pressed(int key) const { return InputSnapshot::known(key) && pressed_[key]; }
    bool consume(int key);

    // The frame's view of the table, with the cursor's offset.
    InputSnapshot snapshot(int cursorOffsetX, int cursorOffsetY) const;
    // The presses the frame consumed in its snapshot are consumed here too.
    void takeBack(const InputSnapshot& snapshot);

private:
    std::bitset<KeyCodeCount> down_;
    std::bitset<KeyCodeCount> pressed_;
};
