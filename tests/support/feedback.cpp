// GL feedback-mode capture for the tests.
#include "support/feedback.h"

#include <gtest/gtest.h>

namespace {

const int ValuesPerVertex = 11;  // x y z, r g b a, s t r q

FeedbackVertex readVertex(const GLfloat* f) {
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]};
}

// How many vertices follow a token, or -1 for a token this reader does not know.
int vertexCount(GLfloat token, const GLfloat* next) {
    if (token == GL_POLYGON_TOKEN) return static_cast<int>(next[0]);
    if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) return 2;
    if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
        token == GL_COPY_PIXEL_TOKEN)
        return 1;
    return -1;
}

}  // namespace

void useWindowPixels() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::vector<FeedbackPrimitive> captureFeedback(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    int size = glRenderMode(GL_RENDER);
    EXPECT_GE(size, 0) << "feedback buffer overflow";
    std::vector<FeedbackPrimitive> primitives;
    for (int i = 0; i < size;) {
        FeedbackPrimitive primitive{buffer[i++], {}};
        if (primitive.token == GL_PASS_THROUGH_TOKEN) {
            ++i;  // the marker's value
            primitives.push_back(primitive);
            continue;
        }
        int vertices = vertexCount(primitive.token, buffer.data() + i);
        if (vertices < 0) {
            ADD_FAILURE() << "unexpected feedback token " << primitive.token;
            break;
        }
        if (primitive.token == GL_POLYGON_TOKEN) ++i;  // the vertex count
        for (int v = 0; v < vertices; ++v, i += ValuesPerVertex)
            primitive.vertices.push_back(readVertex(buffer.data() + i));
        primitives.push_back(primitive);
    }
    return primitives;
}
