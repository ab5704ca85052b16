// The key table and its snapshots.

#include "platform/input.h"

bool InputSnapshot::consume(int key) {
    // pressed() also turns away codes outside the table, for which the bitset's reset and set
    // would throw.
    if (!pressed(key)) return false;
    pressed_.reset(key);
    consumed_.set(key);
    return true;
}

void KeyTable::keyDown(int key) {
    if (!InputSnapshot::known(key)) return;
    down_.set(key);
    pressed_.set(key);
}

void KeyTable::keyUp(int key) {
    if (!InputSnapshot::known(key)) return;
    down_.reset(key);
    pressed_.reset(key);
}

bool KeyTable::consume(int key) {
    if (!pressed(key)) return false;
    pressed_.reset(key);
    return true;
}

InputSnapshot KeyTable::snapshot(int cursorOffsetX, int cursorOffsetY) const {
    // consumed_ starts out empty here, so takeBack later clears only presses consumed through this
    // snapshot.
    InputSnapshot snapshot;
    snapshot.down_ = down_;
    snapshot.pressed_ = pressed_;
    snapshot.cursorOffsetX = cursorOffsetX;
    snapshot.cursorOffsetY = cursorOffsetY;
    return snapshot;
}

void KeyTable::takeBack(const InputSnapshot& snapshot) {
    // Copying the snapshot's pressed_ back instead would lose other keys' presses made since it
    // was taken.
    pressed_ &= ~snapshot.consumed_;
}
