// What the viewer tells the user while it runs (saved, recorded, not written, ...):
// every such message goes through here, one line "kvarel: TEXT" on standard error.
#pragma once

#include <string>

void say(const std::string& text);
