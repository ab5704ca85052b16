// OpenGL 1.1 and GLU for every part that draws; the one place that names the headers.
// Constants newer than 1.1 that the viewer may use are spelled out here.
#pragma once

#ifdef _WIN32
// Windows' gl.h and glu.h take only these three from windows.h; given here, windows.h
// (and its near, far, min and max) stays out of every part that draws.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#endif

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

// The 2D view of the loading screen and of a resized window: the viewport, an
// orthographic box of boxWidth x boxHeight with its origin at the bottom left, and the
// modelview reset.
inline void setOrthographicView(int width, int height, int boxWidth, int boxHeight) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, boxWidth, 0, boxHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
