// The view frustum: planes from known matrices and from the GL state, and the sphere,
// cube and three-way tests against boxes inside, outside, straddling and near an edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "octree/frustum.h"
#include "platform/gl.h"
#include "support/test_support.h"

namespace {

// gluPerspective(90, 1, 1, 100) in column order.
const float Perspective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -1, 0, 0, -200.0f / 99.0f, 0};
const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const float R = 0.70710678f;

void expectPlanes(const Frustum& frustum, const float (&expected)[6][4]) {
    const char* names[6] = {"right", "left", "bottom", "top", "far", "near"};
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(frustum.planes[i][c], expected[i][c], 1e-5f * std::max(100.0f, std::fabs(expected[i][c])))
                << names[i] << " component " << c;
    }
}

Frustum straightAhead() {
    Frustum frustum;
    frustum.extractPlanesFrom(Perspective, Identity);
    return frustum;
}

}  // namespace

TEST(FrustumTest, PlanesOfAPerspectiveAtTheOrigin) {
    const float expected[6][4] = {
        {-R, 0, -R, 0}, {R, 0, -R, 0}, {0, R, -R, 0}, {0, -R, -R, 0}, {0, 0, 1, 100}, {0, 0, -1, -1},
    };
    expectPlanes(straightAhead(), expected);
}

// Eye at (0, 0, 10), turned 90 degrees to the left: it looks along -x.
TEST(FrustumTest, PlanesOfAMovedAndTurnedView) {
    // Rotation by -90 degrees about y, then translation by -eye, in column order.
    const float view[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 0, 0, 1};
    Frustum frustum;
    frustum.extractPlanesFrom(Perspective, view);
    // Eye coordinates: x_e = -(z - 10), z_e = x. Right: -x_e - z_e > 0 and so on.
    const float expected[6][4] = {
        {-R, 0, R, -10 * R}, {-R, 0, -R, 10 * R}, {-R, R, 0, 0}, {-R, -R, 0, 0}, {1, 0, 0, 100}, {-1, 0, 0, -1},
    };
    expectPlanes(frustum, expected);
    EXPECT_TRUE(frustum.sphereVisible(-50, 0, 10, 1));
    EXPECT_FALSE(frustum.sphereVisible(50, 0, 10, 1));
}

TEST(FrustumTest, PlanesFromTheGlMatrices) {
    GlContext gl;
    ASSERT_TRUE(gl.ok());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 10, -1, 0, 10, 0, 1, 0);
    Frustum fromGl;
    fromGl.extractPlanes();

    const float view[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 10, 0, 0, 1};
    Frustum byHand;
    byHand.extractPlanesFrom(Perspective, view);
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(fromGl.planes[i][c], byHand.planes[i][c], 1e-3f) << i << ", " << c;
    }
}

TEST(FrustumTest, SphereTest) {
    Frustum frustum = straightAhead();
    struct Case {
        float x, y, z, radius;
        bool visible;
    };
    const Case cases[] = {
        {0, 0, -50, 1, true},       // inside
        {0, 0, 50, 1, false},       // behind the eye
        {0, 0, -0.5f, 0.4f, false},  // before the near plane
        {0, 0, -0.5f, 0.6f, true},   // reaching over the near plane
        {0, 0, -102, 2, false},      // touching the far plane from outside
        {0, 0, -102, 2.5f, true},
        {-60, 0, -50, 5, false},     // beside the left plane
        {0, 52, -50, 5, true},       // straddling the top plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.sphereVisible(c.x, c.y, c.z, c.radius), c.visible) << c.x << ", " << c.y << ", " << c.z;
}

TEST(FrustumTest, CubeTestAndClassification) {
    Frustum frustum = straightAhead();
    struct Case {
        const char* what;
        float x, y, z, half;
        bool visible;
        CubeVisibility kind;
    };
    const Case cases[] = {
        {"inside", 0, 0, -50, 1, true, CubeVisibility::Inside},
        {"behind", 0, 0, 50, 1, false, CubeVisibility::Outside},
        {"beyond the far plane", 0, 0, -110, 5, false, CubeVisibility::Outside},
        {"straddling the far plane", 0, 0, -100, 5, true, CubeVisibility::Partly},
        {"around the eye", 0, 0, 0, 3, true, CubeVisibility::Partly},
        {"straddling the left plane", -40, 0, -40, 2, true, CubeVisibility::Partly},
        {"touching the right plane from outside", 44, 0, -40, 2, false, CubeVisibility::Outside},
        // Past the edge of the right and far planes: each plane sees a corner in front,
        // yet no point of the cube is in view.
        {"beside the far right edge", 102.5f, 0, -99, 2, true, CubeVisibility::Partly},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frustum.cubeVisible(c.x, c.y, c.z, c.half), c.visible) << c.what;
        EXPECT_EQ(frustum.classifyCube(c.x, c.y, c.z, c.half), c.kind) << c.what;
    }
}
