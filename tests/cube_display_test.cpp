// The octree cube display, captured in GL feedback mode: the twelve edges of one cube,
// and which nodes are outlined in which colour with and without E.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/key_states.h"
#include "app/shell.h"
#include "octree/cube_display.h"
#include "octree/frustum.h"
#include "octree/octree.h"
#include "platform/gl.h"
#include "scene/scene.h"
#include "support/feedback.h"
#include "support/test_support.h"
#include "text/loading_screen.h"

namespace {

struct Segment {
    float from[3];
    float to[3];
    float color[3];
};

// Runs `draw` in feedback mode and returns the line segments that reached OpenGL.
std::vector<Segment> captureLines(const std::function<void()>& draw) {
    std::vector<Segment> segments;
    for (const FeedbackPrimitive& line : captureFeedback(draw)) {
        if (line.token != GL_LINE_TOKEN && line.token != GL_LINE_RESET_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << line.token;
            break;
        }
        const FeedbackVertex& from = line.vertices[0];
        const FeedbackVertex& to = line.vertices[1];
        segments.push_back({{from.x, from.y, from.z}, {to.x, to.y, to.z}, {from.r, from.g, from.b}});
    }
    return segments;
}

struct Outline {
    const OctreeNode* node;
    bool red;
};

class CubeDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        glViewport(0, 0, 800, 600);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 800, 0, 600, -1000, 1000);  // window x, y = world x, y
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        KeyStates['E'] = 0;
        ActiveFrustum = &frustum;
        ActiveLoadingScreen = nullptr;
        MaxCellsPerLeaf = 6;
    }
    void TearDown() override {
        if (root) {
            releaseNode(root);
            delete root;
        }
        KeyStates['E'] = 0;
        ActiveFrustum = nullptr;
        MaxCellsPerLeaf = 100;
    }

    // A 16 x 16 grid of spacing 10 placed around (400, 0, 0), heights 10 to 50.
    void buildTree() {
        rowSpans.assign(16, {});
        for (int r = 0; r <= 16; ++r) {
            for (int c = 0; c <= 16; ++c) {
                float y = 30.0f + 20.0f * std::sin(c * 0.6f) * std::cos(r * 0.4f);
                vertices.push_back({c * 10.0f - 80.0f, y, r * 10.0f - 80.0f});
            }
        }
        root = createRoot(vertices.data(), 160.0f, 16, 16);
        subdivide(root);
    }

    // The frustum of an eye on the +z side looking along -z, with the given horizontal
    // half-angle and far distance.
    void look(float eyeZ, float halfAngle, float far) {
        float f = 1.0f / std::tan(halfAngle);
        const float projection[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + 1) / (1 - far), -1,
                                      0, 0, 2 * far / (1 - far), 0};
        const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -40, -eyeZ, 1};
        frustum.extractPlanesFrom(projection, view);
    }

    // The outlines the display should draw, in order, by the rules of the diagnostic view.
    std::vector<Outline> expectedOutlines(bool threeWay) const {
        std::vector<Outline> outlines;
        std::function<void(const OctreeNode*)> visit = [&](const OctreeNode* node) {
            const Vec3& c = node->center;
            float half = node->edge * 0.5f;
            int kind = threeWay ? frustum.classifyCube(c.x, c.y, c.z, half) : frustum.cubeVisible(c.x, c.y, c.z, half);
            if (kind == 0) return;
            if (!node->subdivided) {
                outlines.push_back({node, false});
            } else if (kind == 2) {
                outlines.push_back({node, true});
            } else {
                for (const OctreeNode* child : node->children) {
                    if (child) visit(child);
                }
            }
        };
        visit(root);
        return outlines;
    }

    void expectDrawn(const std::vector<Outline>& expected) {
        // Shift the tree into the window so that no edge is clipped away.
        glTranslatef(400, 100, 0);
        std::vector<Segment> lines = captureLines([&] { drawOctreeCubes(root); });
        glLoadIdentity();
        ASSERT_EQ(lines.size(), 12 * expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Segment& first = lines[12 * i];
            const Vec3& c = expected[i].node->center;
            float h = expected[i].node->edge * 0.5f;
            EXPECT_NEAR(first.from[0], 400 + c.x - h, 1e-2f) << "outline " << i;
            EXPECT_NEAR(first.from[1], 100 + c.y - h, 1e-2f) << "outline " << i;
            for (int k = 0; k < 12; ++k) {
                const float* color = lines[12 * i + k].color;
                EXPECT_EQ(color[0], 1.0f);
                EXPECT_EQ(color[1], expected[i].red ? 0.0f : 1.0f) << "outline " << i;
                EXPECT_EQ(color[2], 0.0f);
            }
        }
    }

    GlContext gl;
    Frustum frustum;
    std::vector<Vec3> vertices;
    std::vector<std::vector<CellSpan>> rowSpans;
    OctreeNode* root = nullptr;
};

}  // namespace

TEST_F(CubeDisplayTest, OutlineIsTwelveEdges) {
    OctreeNode node;
    node.edge = 40;
    node.center = {100, 200, 0};
    glColor3f(1, 1, 0);
    std::vector<Segment> lines = captureLines([&] { drawCubeOutline(&node); });
    ASSERT_EQ(lines.size(), 12u);

    // Window depth of z for this orthographic box: (1 - z / 1000) / 2.
    auto depth = [](float z) { return (1.0f - z / 1000.0f) * 0.5f; };
    const float x0 = 80, x1 = 120, y0 = 180, y1 = 220, z0 = -20, z1 = 20;
    const float expected[12][6] = {
        {x0, y0, z1, x1, y0, z1}, {x1, y0, z1, x1, y0, z0}, {x1, y0, z0, x0, y0, z0}, {x0, y0, z0, x0, y0, z1},
        {x0, y0, z1, x0, y1, z1}, {x0, y1, z1, x1, y1, z1}, {x1, y1, z1, x1, y1, z0}, {x1, y1, z0, x0, y1, z0},
        {x0, y1, z0, x0, y1, z1}, {x1, y0, z1, x1, y1, z1}, {x1, y0, z0, x1, y1, z0}, {x0, y0, z0, x0, y1, z0},
    };
    for (int i = 0; i < 12; ++i) {
        const Segment& s = lines[i];
        EXPECT_NEAR(s.from[0], expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(s.from[1], expected[i][1], 1e-3f) << i;
        EXPECT_NEAR(s.from[2], depth(expected[i][2]), 1e-5f) << i;
        EXPECT_NEAR(s.to[0], expected[i][3], 1e-3f) << i;
        EXPECT_NEAR(s.to[1], expected[i][4], 1e-3f) << i;
        EXPECT_NEAR(s.to[2], depth(expected[i][5]), 1e-5f) << i;
        EXPECT_EQ(s.color[1], 1.0f);
        EXPECT_EQ(s.color[2], 0.0f);
    }

    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 1.0f);
    EXPECT_EQ(color[1], 1.0f);
    EXPECT_EQ(color[2], 1.0f);
}

TEST_F(CubeDisplayTest, WithoutEOnlyLeavesInViewAreOutlinedYellow) {
    buildTree();
    look(60, 0.35f, 100);
    std::vector<Outline> expected = expectedOutlines(false);
    ASSERT_GT(expected.size(), 2u);
    for (const Outline& outline : expected) EXPECT_EQ(outline.node->subdivided, 0);
    expectDrawn(expected);
}

TEST_F(CubeDisplayTest, WithEWholeInsideSubtreesAreOneRedCube) {
    buildTree();
    look(400, 0.6f, 1000);  // far back and wide: most of the tree lies wholly inside
    KeyStates['E'] = 1;
    std::vector<Outline> expected = expectedOutlines(true);
    int red = 0;
    for (const Outline& outline : expected) red += outline.red;
    ASSERT_GT(red, 0);
    ASSERT_LT(expected.size(), expectedOutlines(false).size());
    expectDrawn(expected);
}

TEST_F(CubeDisplayTest, NothingInViewDrawsNothing) {
    buildTree();
    look(-500, 0.3f, 100);  // behind the eye
    for (unsigned char e : {0, 1}) {
        KeyStates['E'] = e;
        EXPECT_TRUE(captureLines([&] { drawOctreeCubes(root); }).empty());
    }
}
