#include "scene/messages.h"

#include <cstdio>

void say(const std::string& text) { std::fprintf(stderr, "kvarel: %s\n", text.c_str()); }
