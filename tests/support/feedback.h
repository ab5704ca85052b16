// GL feedback-mode capture for the tests: a projection onto window pixels, and a draw
// run in feedback mode read back as the points, lines and polygons that reached OpenGL.
#pragma once

#include <functional>
#include <vector>

#include "platform/gl.h"

// One vertex as feedback reports it: window position, colour and texture coordinates.
struct FeedbackVertex {
    float x, y, z;
    float r, g, b, a;
    float s, t;
};

// One feedback entry: its token (GL_POLYGON_TOKEN, GL_LINE_TOKEN, ...) and its vertices
// (none for a pass-through marker).
struct FeedbackPrimitive {
    GLfloat token;
    std::vector<FeedbackVertex> vertices;
};

// Projects straight to the pixels of an 800 x 600 window, with an identity modelview,
// so that captured positions are the coordinates that were sent.
void useWindowPixels();

// Runs `draw` in GL_3D_COLOR_TEXTURE feedback mode and returns what it sent, in order.
// An overflowing buffer or an unknown token is reported as a test failure.
std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw);
