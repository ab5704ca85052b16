// What the viewer tells the user while it runs (saved, recorded, not written, ...):
// every such message goes through here, one line "kvarel: TEXT" on standard error in
// English, and the latest one waits for the display's message line, in the help
// page's language where it has a Slovak text.
#pragma once

#include <string>

struct Message {
    std::string english;
    std::string slovak;  // empty: the English text in both languages
};

void say(const std::string& english, const std::string& slovak = "");

// The latest message if no frame has taken it yet: the display shows a message from
// the frame that takes it, so a message said before the window opened is seen too, and
// a Scene made again later does not show an old one once more.
bool takeNewMessage(Message& message);
