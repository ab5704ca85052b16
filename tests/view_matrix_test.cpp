// The perspective and look-at matrices made without GL: a hand-worked pair, and a table
// of views against what GLU leaves in the GL matrices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/view_matrix.h"
#include "platform/gl.h"
#include "support/test_support.h"

namespace {

// Compares element by element, so a failure names the entry that differs. The tolerance is 1e-5 up
// to magnitude 1 and relative above it: an expected -994.7 may be off by about 0.0099, since a
// float's rounding error grows with its value.
void expectMatrix(const float* actual, const float* expected, const char* what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f * std::max(1.0f, std::fabs(expected[i]))) << what << ", element " << i;
}

}  // namespace

TEST(ViewMatrixTest, HandWorkedPerspectiveAndView) {
    float projection[16];
    perspectiveMatrix(projection, 90, 1, 1, 100);
    // In column order: tan(90 / 2) = 1 gives the unit scales, (100 + 1) / (1 - 100) element 10 and
    // 2 * 100 * 1 / (1 - 100) element 14.
    const float perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -1, 0, 0, -200.0f / 99.0f, 0};
    expectMatrix(projection, perspective, "perspective(90, 1, 1, 100)");

    // From (0, 0, 10) towards -x: eye x is world -z + 10, eye z is world x.
    float view[16];
    lookAtMatrix(view, {0, 0, 10}, {-1, 0, 10}, {0, 1, 0});
    const float turned[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 0, 0, 1};
    expectMatrix(view, turned, "look-at along -x");
}

TEST(ViewMatrixTest, SameAsGlu) {
    GlContext gl;
    ASSERT_TRUE(gl.ok());
    struct Case {
        double fovy, aspect, near, far;
        Vec3 eye, centre, up;
    };
    // The last up vector is neither unit length nor perpendicular to the view, so agreement there
    // depends on how the axes are rebuilt from it.
    const Case cases[] = {
        {45, 800.0 / 600.0, 0.1, 100, {0, 1.2f, 8}, {0, 1.2f, 7}, {0, 1, 0}},
        {45, 1024.0 / 768.0, 0.1, 2048, {0, 600, 800}, {0, 599.4f, 799}, {0, 1, 0}},
        {60, 1, 1, 25, {-115, 3.5f, 115}, {-114, 3.5f, 114}, {0, 1, 0}},
        {45, 640.0 / 1, 0.1, 100, {3, -2, 1}, {4, 0, 9}, {0.2f, 0.9f, -0.1f}},
    };
    for (const Case& c : cases) {
        glMatrixMode(GL_PROJECTION);
        // gluPerspective multiplies the current matrix, so without the reset each case would
        // include the previous one's projection.
        glLoadIdentity();
        gluPerspective(c.fovy, c.aspect, c.near, c.far);
        float fromGlu[16], made[16];
        glGetFloatv(GL_PROJECTION_MATRIX, fromGlu);
        perspectiveMatrix(made, c.fovy, c.aspect, c.near, c.far);
        expectMatrix(made, fromGlu, "perspective");

        glMatrixMode(GL_MODELVIEW);
        // gluLookAt multiplies too.
        glLoadIdentity();
        gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.centre.x, c.centre.y, c.centre.z, c.up.x, c.up.y, c.up.z);
        glGetFloatv(GL_MODELVIEW_MATRIX, fromGlu);
        lookAtMatrix(made, c.eye, c.centre, c.up);
        expectMatrix(made, fromGlu, "look-at");
    }
}
