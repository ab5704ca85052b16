// The octree cube display, captured in GL feedback mode: the twelve edges of one cube,
// and which nodes are outlined in which colour with and without E.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "octree/cube_display.h"
#include "octree/frustum.h"
#include "octree/octree.h"
#include "platform/gl.h"
#include "support/feedback.h"
#include "support/test_support.h"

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
    }
    void TearDown() override {
        if (root) {
            releaseNode(root);
            delete root;
        }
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
        OctreeContext octree;
        octree.maxCellsPerLeaf = 6;
        root = createRoot(octree, vertices.data(), 160.0f, 16, 16);
        subdivide(octree, root);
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

    // A hand-made tree of edge 16 around the origin, split unevenly:
    //   root (0, 0, 0) 16: [0] P (-4, -4, -4) 8 leaf, [1] Q (4, -4, -4) 8 split, [7] R (4, 4, 4) 8 leaf
    //   Q: [0] Q0 (2, -6, -6) 4 leaf, [1] Q1 (6, -6, -6) 4 split, [3] Q2 (6, -2, -6) 4 leaf
    //   Q1: [0] Q1a (5, -7, -7) 2 leaf, [5] Q1b (7, -5, -5) 2 leaf
    void buildHandTree() {
        auto add = [&](const char* name, OctreeNode* parent, int slot, Vec3 center, float edge) {
            OctreeNode* node = new OctreeNode;
            node->center = center;
            node->edge = edge;
            nodes[name] = node;
            if (parent) {
                parent->subdivided = 1;
                parent->children[slot] = node;
            }
            return node;
        };
        root = add("root", nullptr, 0, {0, 0, 0}, 16);
        add("P", root, 0, {-4, -4, -4}, 8);
        OctreeNode* q = add("Q", root, 1, {4, -4, -4}, 8);
        add("R", root, 7, {4, 4, 4}, 8);
        add("Q0", q, 0, {2, -6, -6}, 4);
        OctreeNode* q1 = add("Q1", q, 1, {6, -6, -6}, 4);
        add("Q2", q, 3, {6, -2, -6}, 4);
        add("Q1a", q1, 0, {5, -7, -7}, 2);
        add("Q1b", q1, 5, {7, -5, -5}, 2);
    }

    // A box frustum: x > left, x < 20, and y and z within -20 ... 20.
    void useBox(float left) {
        const float planes[6][4] = {{-1, 0, 0, 20}, {1, 0, 0, -left}, {0, 1, 0, 20},
                                    {0, -1, 0, 20}, {0, 0, -1, 20}, {0, 0, 1, 20}};
        std::memcpy(frustum.planes, planes, sizeof planes);
    }

    void expectDrawn(const std::vector<Outline>& expected, bool wholeInside) {
        // Shift the tree into the window so that no edge is clipped away.
        glTranslatef(400, 100, 0);
        std::vector<Segment> lines = captureLines([&] { drawOctreeCubes(root, frustum, wholeInside); });
        glLoadIdentity();
        ASSERT_EQ(lines.size(), 12 * expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const Segment& first = lines[12 * i];
            const Vec3& c = expected[i].node->center;
            float h = expected[i].node->edge * 0.5f;
            EXPECT_NEAR(first.from[0], 400 + c.x - h, 1e-2f) << "outline " << i;
            EXPECT_NEAR(first.from[1], 100 + c.y - h, 1e-2f) << "outline " << i;
            EXPECT_NEAR(first.to[0], 400 + c.x + h, 1e-2f) << "outline " << i;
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
    std::map<std::string, const OctreeNode*> nodes;  // the hand-made tree's by name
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

TEST_F(CubeDisplayTest, OutlinesOfTheHandMadeTreeWithAndWithoutE) {
    // An outline is a node's name, with "!" when it is red.
    struct Case {
        const char* name;
        float left;
        bool e;
        std::vector<std::string> outlines;
    };
    const Case cases[] = {
        // x > 1: P lies wholly left of the wall; Q0 and R straddle it; Q1, Q2 and Q1's
        // leaves lie wholly inside.
        {"wall at x = 1", 1, false, {"Q0", "Q1a", "Q1b", "Q2", "R"}},
        {"wall at x = 1, E", 1, true, {"Q0", "Q1!", "Q2", "R"}},
        // The whole tree inside: without E every leaf, with E the root alone.
        {"all inside", -100, false, {"P", "Q0", "Q1a", "Q1b", "Q2", "R"}},
        {"all inside, E", -100, true, {"root!"}},
        {"all outside", 10, false, {}},
        {"all outside, E", 10, true, {}},
    };
    buildHandTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useBox(c.left);
        std::vector<Outline> expected;
        for (std::string name : c.outlines) {
            bool red = name.back() == '!';
            if (red) name.pop_back();
            expected.push_back({nodes.at(name), red});
        }
        expectDrawn(expected, c.e);
    }
}

TEST_F(CubeDisplayTest, NothingInViewDrawsNothing) {
    buildTree();
    look(-500, 0.3f, 100);  // behind the eye
    for (bool e : {false, true}) {
        EXPECT_TRUE(captureLines([&] { drawOctreeCubes(root, frustum, e); }).empty());
    }
}
