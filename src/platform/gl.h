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
