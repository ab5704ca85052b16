// The shell's program-wide values, kept apart so that every part can link them alone.

#include "app/display_window.h"
#include "app/shell.h"

unsigned char KeyStates[256] = {};
bool WindowActive = true;
Scene* ActiveScene = nullptr;

PlatformWindow* WindowHandle = nullptr;
PlatformDevice* DeviceContext = nullptr;
PlatformContext* RenderingContext = nullptr;
