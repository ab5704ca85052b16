// OpenGL 1.1 and GLU for every part that draws; the one place that names the headers.
// Constants newer than 1.1 that the viewer may use are spelled out here.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
