// Opening and closing the display window, its rendering context and the Scene built
// into it, in full screen or windowed, with every failure reported to the user.
#pragma once

#include "platform/platform.h"
#include "scene/scene.h"

extern PlatformWindow* WindowHandle;
extern PlatformDevice* DeviceContext;
extern PlatformContext* RenderingContext;

// The Scene's configuration from the start-up settings and the window's focus.
SceneConfig shellSceneConfig();

// True when window, context and Scene all exist; false after a reported, cleaned-up failure.
bool createDisplayWindow(const char* title, int width, int height, int colorBits, bool fullscreen);
// Releases whatever of the above exists; teardown failures are reported, never fatal.
void destroyDisplayWindow();
