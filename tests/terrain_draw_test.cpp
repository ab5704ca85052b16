// The three terrain walks, captured in GL feedback mode: strips and texture coordinates,
// transition weights, the triangle counts with Z, M and J, and the GL state left behind;
// and drawn under OpenGL fog and read back as pictures. The drape's strips, its texture
// coordinates and pictures of its JPEG tiles. The benchmark's limit pass must draw what
// the viewer's pass draws.
#include "render/terrain_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "array_pass.h"
#include "format/jpeg.h"
#include "image/image.h"
#include "platform/gl.h"
#include "support/feedback.h"
#include "support/shared_gl_context.h"
#include "support/test_support.h"
#include "support/viewed_terrain.h"
#include "terrain/terrain.h"

namespace {

// Vertex (c, r) of a test grid lies at window position (10 c + 5, 10 r + 5).
std::unique_ptr<ViewedTerrain> makeGrid(int cellsX, int cellsZ, unsigned textureCount) {
    auto terrain = std::make_unique<ViewedTerrain>();
    terrain->cellsX = terrain->textureMapSizeX = cellsX;
    terrain->cellsZ = terrain->textureMapSizeZ = cellsZ;
    terrain->textureCount = textureCount;
    terrain->textureMap = new uint8_t[cellsX * cellsZ]();
    terrain->textures.names = new uint32_t[textureCount]();
    terrain->textures.count = textureCount;
    glGenTextures(textureCount, terrain->textures.names);
    int vertexCount = (cellsX + 1) * (cellsZ + 1);
    terrain->vertices = new Vec3[vertexCount];
    terrain->normals = new Vec3[vertexCount];
    terrain->vertexColors = new ColorRgb[vertexCount];
    terrain->fogFactors = new float[vertexCount]();
    for (int r = 0; r <= cellsZ; ++r) {
        for (int c = 0; c <= cellsX; ++c) {
            int i = r * (cellsX + 1) + c;
            terrain->vertices[i] = {10.0f * c + 5, 10.0f * r + 5, 0};
            terrain->normals[i] = {0, 0, 1};
            float grey = 0.25f + 0.01f * i;  // a different grey for every vertex
            terrain->vertexColors[i] = {grey, grey, grey};
        }
    }
    terrain->view.rowSpans = new std::vector<CellSpan>[cellsZ];
    for (int r = 0; r < cellsZ; ++r)
        terrain->view.rowSpans[r].push_back({0, static_cast<uint16_t>(cellsX - 1)});
    terrain->transitions = new std::vector<TransitionCell>[textureCount * cellsZ];
    return terrain;
}

struct DrawnVertex {
    int column, row;
    float red, green, blue;
    float s, t;
};
using Triangle = std::array<DrawnVertex, 3>;

std::vector<Triangle> capture(const std::function<void()>& draw) {
    std::vector<Triangle> triangles;
    for (const FeedbackPrimitive& polygon : captureFeedback(draw)) {
        EXPECT_EQ(polygon.token, GL_POLYGON_TOKEN);
        EXPECT_EQ(polygon.vertices.size(), 3u);
        if (polygon.token != GL_POLYGON_TOKEN || polygon.vertices.size() != 3) break;
        Triangle triangle;
        for (int k = 0; k < 3; ++k) {
            const FeedbackVertex& f = polygon.vertices[k];
            triangle[k] = {static_cast<int>(std::lround((f.x - 5) / 10)),
                           static_cast<int>(std::lround((f.y - 5) / 10)), f.r, f.g, f.b, f.s, f.t};
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

std::string vertexName(int column, int row, float s, float t) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d s%g t%g)", column, row, s, t);
    return text;
}

// A triangle as the sorted names of its corners, so that the winding does not matter.
std::string triangleName(std::array<std::string, 3> corners) {
    std::sort(corners.begin(), corners.end());
    return corners[0] + corners[1] + corners[2];
}

std::vector<std::string> names(const std::vector<Triangle>& triangles) {
    std::vector<std::string> result;
    for (const Triangle& tri : triangles) {
        std::array<std::string, 3> corners;
        for (int i = 0; i < 3; ++i)
            corners[i] = vertexName(tri[i].column, tri[i].row, tri[i].s, tri[i].t);
        result.push_back(triangleName(corners));
    }
    return result;
}

// The triangles of one plain strip over `cells` cells of row `row` from column `first`.
std::vector<std::string> plainStrip(int row, int first, int cells, float s = -11) {
    std::vector<std::string> strip;
    for (int j = 0; j <= cells; ++j) {
        strip.push_back(vertexName(first + j, row, s + j, 1));
        strip.push_back(vertexName(first + j, row + 1, s + j, 0));
    }
    std::vector<std::string> result;
    for (size_t i = 0; i + 2 < strip.size(); ++i)
        result.push_back(triangleName({strip[i], strip[i + 1], strip[i + 2]}));
    return result;
}

std::vector<std::string> transitionCell(int column, int row) {
    std::string topLeft = vertexName(column, row, 0, 1), bottomLeft = vertexName(column, row + 1, 0, 0);
    std::string topRight = vertexName(column + 1, row, 1, 1);
    std::string bottomRight = vertexName(column + 1, row + 1, 1, 0);
    return {triangleName({topLeft, bottomLeft, topRight}),
            triangleName({bottomLeft, topRight, bottomRight})};
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> result;
    for (const auto& part : parts) result.insert(result.end(), part.begin(), part.end());
    return result;
}

ImmediateTerrainPass ViewerPass;

struct Walk {
    const char* name;
    Shading shading;
    void draw(ViewedTerrain& terrain, const TerrainDrawSwitches& switches, TerrainPass& pass = ViewerPass) const {
        pass.drawTerrain(terrain, terrain.textures, terrain.view, shading, switches);
    }
};

// The parts the held keys Z, M and J of `keys` leave out.
TerrainDrawSwitches parts(const char* keys) {
    TerrainDrawSwitches held;
    for (const char* key = keys; *key; ++key) {
        held.hidePlain = held.hidePlain || *key == 'Z';
        held.hideOpaque = held.hideOpaque || *key == 'M';
        held.hideAdditive = held.hideAdditive || *key == 'J';
    }
    return held;
}
const TerrainDrawSwitches AllParts = {};
const Walk Unlit{"unlit", Shading::Unlit};
const Walk GlLit{"OpenGL lighting", Shading::GlLighting};
const Walk CpuLit{"CPU lighting", Shading::CpuLighting};
const Walk AllWalks[] = {Unlit, GlLit, CpuLit};

class TerrainDrawTest : public SharedGlContextTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(context->ok());
        useWindowPixels();
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_FOG);
        glEnable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        GLfloat white[4] = {1, 1, 1, 1};
        glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, white);
    }
};

// One row of cells whose plain cells carry the given texture indices.
std::unique_ptr<ViewedTerrain> makeRow(const std::vector<uint8_t>& cells, unsigned textureCount) {
    auto terrain = makeGrid(static_cast<int>(cells.size()), 1, textureCount);
    std::copy(cells.begin(), cells.end(), terrain->textureMap);
    return terrain;
}

// A row of four cells: texture 0, 0, 1 and a transition cell at column 3 listed with
// code 3 under texture 0 and code 2 under texture 1.
std::unique_ptr<ViewedTerrain> makeRowWithTransition() {
    auto terrain = makeRow({0, 0, 1, 255}, 2);
    terrain->transitions[0].push_back({3, 3});
    terrain->transitions[1].push_back({3, 2});
    return terrain;
}

TEST_F(TerrainDrawTest, FullRowOfOneTextureIsOneStripInEveryWalk) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeRow({0, 0, 0, 0}, 1);
        auto triangles = capture([&] { walk.draw(*terrain, AllParts); });
        EXPECT_EQ(names(triangles), plainStrip(0, 0, 4));
        EXPECT_EQ(terrain->view.trianglesDrawn, 8);
    }
}

TEST_F(TerrainDrawTest, TwoSpansInARowGiveTwoStrips) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeRow({0, 0, 0, 0}, 1);
        terrain->view.rowSpans[0] = {{0, 1}, {3, 3}};
        auto triangles = capture([&] { walk.draw(*terrain, AllParts); });
        EXPECT_EQ(names(triangles), joined({plainStrip(0, 0, 2), plainStrip(0, 3, 1)}));
        EXPECT_EQ(terrain->view.trianglesDrawn, 6);
    }
}

TEST_F(TerrainDrawTest, PlainCellsGoTextureByTextureThenRowBySpan) {
    auto terrain = makeGrid(5, 2, 2);
    const uint8_t cells[10] = {0, 0, 1, 1, 0, 1, 0, 0, 0, 0};
    std::copy(cells, cells + 10, terrain->textureMap);
    terrain->view.rowSpans[1] = {{3, 4}, {0, 1}};
    auto triangles = capture([&] { Unlit.draw(*terrain, AllParts); });
    EXPECT_EQ(names(triangles),
              joined({plainStrip(0, 0, 2), plainStrip(0, 4, 1), plainStrip(1, 3, 2),
                      plainStrip(1, 1, 1), plainStrip(0, 2, 2), plainStrip(1, 0, 1)}));
    EXPECT_EQ(terrain->view.trianglesDrawn, 18);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), terrain->textures.names[1]);
}

TEST_F(TerrainDrawTest, ThirtyCellRunIsSplitAtTwentyOneCellsOnlyByTheCpuWalk) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeRow(std::vector<uint8_t>(30, 0), 1);
        auto triangles = capture([&] { walk.draw(*terrain, AllParts); });
        if (walk.shading == Shading::CpuLighting)
            EXPECT_EQ(names(triangles), joined({plainStrip(0, 0, 21), plainStrip(0, 21, 9)}));
        else
            EXPECT_EQ(names(triangles), plainStrip(0, 0, 30));
        EXPECT_EQ(terrain->view.trianglesDrawn, 60);
    }
}

TEST_F(TerrainDrawTest, CpuWalkSendsEachVertexWithItsOwnColour) {
    auto terrain = makeRow({0, 0, 0}, 1);
    auto triangles = capture([&] { CpuLit.draw(*terrain, AllParts); });
    ASSERT_EQ(triangles.size(), 6u);
    for (const Triangle& tri : triangles)
        for (const DrawnVertex& v : tri)
            EXPECT_FLOAT_EQ(v.red, terrain->vertexColors[v.row * 4 + v.column].r);
}

TEST_F(TerrainDrawTest, TransitionOutsideEverySpanIsNotDrawn) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeRowWithTransition();
        terrain->view.rowSpans[0] = {{0, 1}};
        auto triangles = capture([&] { walk.draw(*terrain, AllParts); });
        EXPECT_EQ(names(triangles), plainStrip(0, 0, 2));
        EXPECT_EQ(terrain->view.trianglesDrawn, 4);
    }
}

TEST_F(TerrainDrawTest, RowWithoutSpansDrawsNoTransition) {
    auto terrain = makeRowWithTransition();
    terrain->view.rowSpans[0].clear();
    auto triangles = capture([&] { Unlit.draw(*terrain, AllParts); });
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(terrain->view.trianglesDrawn, 0);
}

TEST_F(TerrainDrawTest, VisibleTransitionIsDrawnOnceInEachHalf) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeRowWithTransition();
        auto triangles = capture([&] { walk.draw(*terrain, AllParts); });
        EXPECT_EQ(names(triangles), joined({plainStrip(0, 0, 2), plainStrip(0, 2, 1),
                                            transitionCell(3, 0), transitionCell(3, 0)}));
        EXPECT_EQ(terrain->view.trianglesDrawn, 10);
    }
}

TEST_F(TerrainDrawTest, KeysZMAndJLeaveOutTheirParts) {
    struct Case {
        Walk walk;
        const char* keys;
        int triangles;
    };
    // Plain cells give 6 triangles, each half of the transition cell 2.
    const Case cases[] = {
        {Unlit, "", 10}, {Unlit, "Z", 4}, {Unlit, "M", 8},   {Unlit, "J", 8},
        {Unlit, "MJ", 6}, {Unlit, "ZMJ", 0}, {GlLit, "", 10}, {GlLit, "Z", 4},
        {GlLit, "M", 6},  {GlLit, "J", 10}, {GlLit, "ZM", 0}, {CpuLit, "", 10},
        {CpuLit, "Z", 4}, {CpuLit, "M", 6}, {CpuLit, "J", 10}, {CpuLit, "ZM", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.walk.name) + " with '" + c.keys + "'");
        auto terrain = makeRowWithTransition();
        auto triangles = capture([&] { c.walk.draw(*terrain, parts(c.keys)); });
        EXPECT_EQ(terrain->view.trianglesDrawn, c.triangles);
        EXPECT_EQ(static_cast<int>(triangles.size()), c.triangles);
    }
}

TEST_F(TerrainDrawTest, EvenEntryBehindAnOddOneIsNeverDrawn) {
    auto terrain = makeRow({255, 255}, 1);
    terrain->transitions[0] = {{0, 3}, {1, 2}};
    auto triangles = capture([&] { Unlit.draw(*terrain, AllParts); });
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(terrain->view.trianglesDrawn, 0);
}

// Colours of the transition corners per half, keyed by their grid position.
struct CornerColours {
    float topLeft, topRight, bottomLeft, bottomRight;
};

CornerColours cornerColours(const std::vector<Triangle>& triangles, size_t first) {
    CornerColours colours{-1, -1, -1, -1};
    for (size_t i = first; i < first + 2; ++i) {
        for (const DrawnVertex& v : triangles[i]) {
            bool left = v.column == 3, top = v.row == 0;
            float& slot = top ? (left ? colours.topLeft : colours.topRight)
                              : (left ? colours.bottomLeft : colours.bottomRight);
            slot = v.red;
        }
    }
    return colours;
}

void expectCorners(CornerColours actual, CornerColours expected) {
    EXPECT_NEAR(actual.topLeft, expected.topLeft, 1e-3);
    EXPECT_NEAR(actual.topRight, expected.topRight, 1e-3);
    EXPECT_NEAR(actual.bottomLeft, expected.bottomLeft, 1e-3);
    EXPECT_NEAR(actual.bottomRight, expected.bottomRight, 1e-3);
}

TEST_F(TerrainDrawTest, CodeTwoCellWeightsInTheUnlitWalk) {
    auto terrain = makeRowWithTransition();
    auto triangles = capture([&] { Unlit.draw(*terrain, parts("Z")); });
    ASSERT_EQ(triangles.size(), 4u);
    expectCorners(cornerColours(triangles, 0), {0, 0, 1, 1});  // texture 1, code 2
    expectCorners(cornerColours(triangles, 2), {1, 1, 0, 0});  // texture 0, code 3
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE);
}

TEST_F(TerrainDrawTest, CodeTwoCellWeightsInTheCpuWalkAreTheVertexColours) {
    auto terrain = makeRowWithTransition();
    auto triangles = capture([&] { CpuLit.draw(*terrain, parts("Z")); });
    ASSERT_EQ(triangles.size(), 4u);
    auto lit = [&](int column, int row) { return terrain->vertexColors[row * 5 + column].r; };
    expectCorners(cornerColours(triangles, 0), {0, 0, lit(3, 1), lit(4, 1)});
    expectCorners(cornerColours(triangles, 2), {lit(3, 0), lit(4, 0), 0, 0});
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 1.0f);
}

TEST_F(TerrainDrawTest, CodeTwoCellWeightsInTheGlWalkAreTheMaterial) {
    auto terrain = makeRowWithTransition();
    // Without lights the lit colour is the scene ambient times the material ambient.
    GLfloat fullAmbient[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, fullAmbient);
    glEnable(GL_LIGHTING);
    auto triangles = capture([&] { GlLit.draw(*terrain, parts("Z")); });
    glDisable(GL_LIGHTING);
    ASSERT_EQ(triangles.size(), 4u);
    expectCorners(cornerColours(triangles, 0), {0, 0, 1, 1});
    expectCorners(cornerColours(triangles, 2), {1, 1, 0, 0});
    GLfloat material[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, material);
    EXPECT_EQ(material[0], 1.0f);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, material);
    EXPECT_EQ(material[0], 1.0f);
}

TEST_F(TerrainDrawTest, LitWalksWithMLeaveTheBlendStateAlone) {
    for (const Walk& walk : {GlLit, CpuLit}) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeRowWithTransition();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        walk.draw(*terrain, parts("M"));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint source = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        EXPECT_EQ(source, GL_SRC_ALPHA);
        glDisable(GL_BLEND);
    }
}

TEST_F(TerrainDrawTest, UnlitWalkGivesFogBackAsItFoundIt) {
    for (const char* keys : {"", "M", "J", "MJ"}) {
        for (bool fogOn : {true, false}) {
            SCOPED_TRACE(std::string("keys '") + keys + (fogOn ? "', fog on" : "', fog off"));
            auto terrain = makeRowWithTransition();
            if (fogOn) glEnable(GL_FOG);
            Unlit.draw(*terrain, parts(keys));
            EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, fogOn);
            glDisable(GL_FOG);
        }
    }
}

TEST_F(TerrainDrawTest, EveryWalkKeepsFogOnAndGivesItsColourBack) {
    const GLfloat fogColour[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    for (const Walk& walk : AllWalks) {
        for (const char* keys : {"", "M", "J"}) {
            SCOPED_TRACE(std::string(walk.name) + " with '" + keys + "'");
            auto terrain = makeRowWithTransition();
            glFogfv(GL_FOG_COLOR, fogColour);
            glEnable(GL_FOG);
            walk.draw(*terrain, parts(keys));
            EXPECT_TRUE(glIsEnabled(GL_FOG));
            GLfloat colour[4];
            glGetFloatv(GL_FOG_COLOR, colour);
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(colour[i], fogColour[i]) << i;
            glDisable(GL_FOG);
        }
    }
}

// ---------------------------------------------------------------------------------
// Pictures under OpenGL fog: the walks drawn into the window and read back. The
// terrain lies 100 units in front of the eye, so linear fog with a given start and end
// scales every fragment by one factor f = (end - 100) / (end - start), clamped to 0 ... 1.
// ---------------------------------------------------------------------------------

const GLfloat FogGrey[4] = {0.6f, 0.6f, 0.6f, 1.0f};
const int FogGreyByte = 153;
const float TerrainDistance = 100;

// Each texture is one texel, so a plain cell shows that colour times its vertex colour.
void fillTextures(const ViewedTerrain& terrain) {
    const uint8_t colours[2][3] = {{200, 20, 30}, {30, 20, 220}};
    for (unsigned t = 0; t < terrain.textureCount; ++t) {
        glBindTexture(GL_TEXTURE_2D, terrain.textures.names[t]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, colours[t % 2]);
    }
}

// A 4 x 2 grid: plain cells of both textures and three transition cells with different
// codes (cells (1, 0), (3, 0) and (2, 1)), each listed under both textures.
std::unique_ptr<ViewedTerrain> makeFogGrid() {
    auto terrain = makeGrid(4, 2, 2);
    const uint8_t cells[8] = {0, 255, 1, 255, 0, 0, 255, 1};
    std::copy(cells, cells + 8, terrain->textureMap);
    auto list = [&](unsigned texture, int row) -> std::vector<TransitionCell>& {
        return terrain->transitions[texture * 2 + row];
    };
    list(0, 0) = {{3, 2}, {1, 1}};
    list(1, 0) = {{1, 0}, {3, 3}};
    list(0, 1) = {{2, 5}};
    list(1, 1) = {{2, 4}};
    fillTextures(*terrain);
    return terrain;
}

// The pixels inside the grid's outline, RGB, row by row from the bottom.
using Picture = std::vector<int>;

// No light: the lit colour is the scene ambient, full, times the material.
void lightByFullAmbient() {
    const GLfloat fullAmbient[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, fullAmbient);
    glDisable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
}

// Draws with the walk's own lighting set-up and reads the grid back; fog on when asked.
Picture drawPicture(const Walk& walk, ViewedTerrain& terrain, bool fog, float fogStart, float fogEnd,
                    TerrainPass& pass = ViewerPass) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, 1, 2 * TerrainDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -TerrainDistance);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, fogStart);
    glFogf(GL_FOG_END, fogEnd);
    glFogfv(GL_FOG_COLOR, FogGrey);
    if (fog) glEnable(GL_FOG);
    if (walk.shading == Shading::GlLighting) lightByFullAmbient();
    walk.draw(terrain, AllParts, pass);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glFinish();
    const int width = 10 * terrain.cellsX, height = 10 * terrain.cellsZ;
    std::vector<uint8_t> bytes(3 * width * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(5, 5, width, height, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    useWindowPixels();
    return Picture(bytes.begin(), bytes.end());
}

// Counts the channels that miss `expected(i)` by more than the rounding of three 8-bit
// steps (the two halves and the fog), and reports the first.
int countMisses(const Picture& picture, const std::function<float(size_t)>& expected) {
    int misses = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (std::fabs(picture[i] - expected(i)) <= 3) continue;
        if (misses++ == 0)
            ADD_FAILURE() << "pixel " << i / 3 << " channel " << i % 3 << ": " << picture[i]
                          << ", expected " << expected(i);
    }
    return misses;
}

TEST_F(TerrainDrawTest, BeyondTheFogEndEveryWalkShowsOnlyTheFogColour) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeFogGrid();
        Picture fogged = drawPicture(walk, *terrain, true, 10, 50);
        EXPECT_EQ(countMisses(fogged, [](size_t) { return float(FogGreyByte); }), 0);
    }
}

TEST_F(TerrainDrawTest, OpenGlFogAddsOnlyItsShareToEveryWalk) {
    const float fogStart = 0, fogEnd = 400;
    const float f = (fogEnd - TerrainDistance) / (fogEnd - fogStart);  // 0.75
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeFogGrid();
        Picture clear = drawPicture(walk, *terrain, false, fogStart, fogEnd);
        Picture fogged = drawPicture(walk, *terrain, true, fogStart, fogEnd);
        ASSERT_EQ(fogged.size(), clear.size());
        // The clear picture has no black left: the grid covers every pixel read.
        for (size_t p = 0; p < clear.size(); p += 3)
            ASSERT_GT(clear[p] + clear[p + 1] + clear[p + 2], 0) << "pixel " << p / 3;
        EXPECT_EQ(countMisses(fogged, [&](size_t i) { return f * clear[i] + (1 - f) * FogGreyByte; }), 0);
    }
}

// ---------------------------------------------------------------------------------
// The benchmark's limit pass against the viewer's: the same triangles with the same
// colours, the same counts, the same state left behind and the same pictures.
// ---------------------------------------------------------------------------------

// The triangles as the sorted grid positions and colours of their corners, in sorted
// order: the limit pass sends the same cells as triangle lists, with texture coordinates
// that differ from the strips' by whole numbers.
std::vector<std::string> shapes(const std::vector<FeedbackPrimitive>& drawn) {
    std::vector<std::string> result;
    for (const FeedbackPrimitive& polygon : drawn) {
        EXPECT_EQ(polygon.vertices.size(), 3u);
        if (polygon.vertices.size() != 3) break;
        std::array<std::string, 3> corners;
        for (int k = 0; k < 3; ++k) {
            const FeedbackVertex& f = polygon.vertices[k];
            char text[96];
            std::snprintf(text, sizeof text, "(%ld,%ld %.3f %.3f %.3f %.3f)", std::lround((f.x - 5) / 10),
                          std::lround((f.y - 5) / 10), f.r, f.g, f.b, f.a);
            corners[k] = text;
        }
        result.push_back(triangleName(corners));
    }
    std::sort(result.begin(), result.end());
    return result;
}

struct PassOutcome {
    std::vector<std::string> triangles;
    int trianglesDrawn = 0;
    bool blendLeftOn = false;
    std::array<GLfloat, 4> colourLeft{};
};

PassOutcome drawTerrainWith(TerrainPass& pass, const Walk& walk, ViewedTerrain& terrain, const char* keys) {
    PassOutcome outcome;
    if (walk.shading == Shading::GlLighting) lightByFullAmbient();
    outcome.triangles = shapes(captureFeedback([&] { walk.draw(terrain, parts(keys), pass); }));
    glDisable(GL_LIGHTING);
    outcome.trianglesDrawn = terrain.view.trianglesDrawn;
    outcome.blendLeftOn = glIsEnabled(GL_BLEND);
    glGetFloatv(GL_CURRENT_COLOR, outcome.colourLeft.data());
    return outcome;
}

TEST_F(TerrainDrawTest, LimitPassDrawsTheViewersTrianglesInEveryWalkWithEveryKey) {
    for (const Walk& walk : AllWalks) {
        for (const char* keys : {"", "Z", "M", "J", "MJ"}) {
            SCOPED_TRACE(std::string(walk.name) + " with '" + keys + "'");
            auto terrain = makeFogGrid();
            ArrayTerrainPass limit(*terrain);
            PassOutcome viewer = drawTerrainWith(ViewerPass, walk, *terrain, keys);
            PassOutcome limited = drawTerrainWith(limit, walk, *terrain, keys);
            EXPECT_EQ(limited.triangles, viewer.triangles);
            EXPECT_EQ(limited.trianglesDrawn, viewer.trianglesDrawn);
            EXPECT_FALSE(limited.blendLeftOn);
            EXPECT_EQ(limited.colourLeft, (std::array<GLfloat, 4>{1, 1, 1, 1}));
        }
    }
}

TEST_F(TerrainDrawTest, LimitPassDrawsTheViewersFogOverlay) {
    auto terrain = makeFogGrid();
    const int vertexCount = (terrain->cellsX + 1) * (terrain->cellsZ + 1);
    // Clear corners near column 0, so that the overlay's strips break there.
    for (int i = 0; i < vertexCount; ++i) terrain->fogFactors[i] = i % 5 == 0 ? 1.0f : 0.1f * float(i % 7);
    ArrayTerrainPass limit(*terrain);
    terrain->view.trianglesDrawn = 0;
    auto viewer = shapes(captureFeedback([&] { ViewerPass.drawFogOverlay(*terrain, terrain->view); }));
    int viewerTriangles = terrain->view.trianglesDrawn;
    terrain->view.trianglesDrawn = 0;
    auto limited = shapes(captureFeedback([&] { limit.drawFogOverlay(*terrain, terrain->view); }));
    EXPECT_FALSE(viewer.empty());
    EXPECT_EQ(limited, viewer);
    EXPECT_EQ(terrain->view.trianglesDrawn, viewerTriangles);
}

TEST_F(TerrainDrawTest, LimitPassShowsTheViewersPictureUnderOpenGlFog) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeFogGrid();
        ArrayTerrainPass limit(*terrain);
        Picture viewer = drawPicture(walk, *terrain, true, 0, 400);
        Picture limited = drawPicture(walk, *terrain, true, 0, 400, limit);
        EXPECT_EQ(countMisses(limited, [&](size_t i) { return float(viewer[i]); }), 0);
    }
}

// ---------------------------------------------------------------------------------
// The drape: strips over the visible cells of each tile's block, whatever their ground
// texture, with the coordinates of their place in the tile.
// ---------------------------------------------------------------------------------

void drapeWalk(const Walk& walk, ViewedTerrain& terrain, TerrainPass& pass = ViewerPass) {
    pass.drawDrape(terrain, terrain.textures, terrain.view, walk.shading);
}

// The triangles of one drape strip over `cells` cells of `row` from column `first`,
// the columns' s and the rows' t given by column and row.
std::vector<std::string> drapeStrip(int row, int first, int cells, const std::function<float(int)>& s,
                                    const std::function<float(int)>& t) {
    std::vector<std::string> strip;
    for (int k = first; k <= first + cells; ++k) {
        strip.push_back(vertexName(k, row, s(k), t(row)));
        strip.push_back(vertexName(k, row + 1, s(k), t(row + 1)));
    }
    std::vector<std::string> result;
    for (size_t i = 0; i + 2 < strip.size(); ++i)
        result.push_back(triangleName({strip[i], strip[i + 1], strip[i + 2]}));
    return result;
}

std::vector<std::string> sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

// The fog grid (plain and transition cells) under two tiles of 5 x 3 texels, each over
// two columns of both rows; row 1 sees only columns 1 and 2.
std::unique_ptr<ViewedTerrain> makeDrapedGrid() {
    auto terrain = makeFogGrid();
    terrain->drapeTiles = {{"west.jpg", 0, 0, 2, 2}, {"east.jpg", 2, 0, 2, 2}};
    terrain->textures.drape = {{0, 5, 3}, {0, 5, 3}};
    terrain->view.rowSpans[1] = {{1, 2}};
    return terrain;
}

TEST_F(TerrainDrawTest, DrapeCoversEveryVisibleCellOfEachBlockWithItsPlaceInTheTile) {
    // Five texels over two cells, their centres on the block's edges: s = (0.5 + 2 k) / 5;
    // three rows over two cells, the first image row (the texture's top) at row 0.
    auto westS = [](int k) { return (0.5f + 2.0f * float(k)) / 5; };
    auto eastS = [](int k) { return (0.5f + 2.0f * float(k - 2)) / 5; };
    auto t = [](int r) { return 1 - (0.5f + float(r)) / 3; };
    const std::vector<std::string> expected =
        sorted(joined({drapeStrip(0, 0, 2, westS, t), drapeStrip(1, 1, 1, westS, t), drapeStrip(0, 2, 2, eastS, t),
                       drapeStrip(1, 2, 1, eastS, t)}));
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeDrapedGrid();
        if (walk.shading == Shading::GlLighting) lightByFullAmbient();
        auto triangles = capture([&] { drapeWalk(walk, *terrain); });
        glDisable(GL_LIGHTING);
        EXPECT_EQ(sorted(names(triangles)), expected);
        EXPECT_EQ(terrain->view.trianglesDrawn, 12);
    }
}

TEST_F(TerrainDrawTest, DrapeLeavesOutTheCellsOutsideEveryBlock) {
    auto terrain = makeDrapedGrid();
    terrain->drapeTiles.resize(1);
    terrain->textures.drape.resize(1);
    auto triangles = capture([&] { drapeWalk(Unlit, *terrain); });
    EXPECT_EQ(triangles.size(), 6u);
    EXPECT_EQ(terrain->view.trianglesDrawn, 6);
    for (const Triangle& triangle : triangles)
        for (const DrawnVertex& vertex : triangle) EXPECT_LE(vertex.column, 2);
}

// ---------------------------------------------------------------------------------
// Pictures of JPEG tiles, written with the project's encoder and loaded as the load
// loads them.
// ---------------------------------------------------------------------------------

struct Rgb {
    uint8_t r, g, b;
};

// A tile image under data/ of the scratch folder; pixel(column, row) gives its colours,
// row 0 the picture's first (top) row.
void writeTile(const ScratchDir& dir, const std::string& name, int width, int height,
               const std::function<Rgb(int, int)>& pixel) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb colour = pixel(x, y);
            rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
        }
    }
    dir.write("data/" + name, encodeJpeg(width, height, rgb.data(), 100));
}

void loadTiles(ViewedTerrain& terrain) {
    for (const DrapeTile& tile : terrain.drapeTiles) {
        DrapeTexture texture;
        LoadFailure failure;
        ASSERT_TRUE(loadDrapeTexture("data/", tile.name.c_str(), texture.name, texture.width, texture.height, failure))
            << tile.name;
        terrain.textures.drape.push_back(texture);
    }
}

// The pixel at window (x, y) of the picture drawn last.
Rgb drapePixel(int x, int y) {
    uint8_t bytes[3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, bytes);
    return {bytes[0], bytes[1], bytes[2]};
}

// The drape drawn by the walk onto a black window, in window pixels.
void drawDrapeIntoWindow(const Walk& walk, ViewedTerrain& terrain) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (walk.shading == Shading::GlLighting) lightByFullAmbient();
    drapeWalk(walk, terrain);
    glDisable(GL_LIGHTING);
    glFinish();
}

bool near(const Rgb& pixel, const Rgb& expected) {
    return std::abs(pixel.r - expected.r) <= 24 && std::abs(pixel.g - expected.g) <= 24 &&
           std::abs(pixel.b - expected.b) <= 24;
}

// The picture's first row lies at the block's first cell row, its first column at the
// block's first cell column: decoder, upload and walk together keep the picture upright.
TEST_F(TerrainDrawTest, DrapeTileLiesUprightOverItsBlock) {
    ScratchDir dir;
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    writeTile(dir, "quadrants.jpg", 8, 8,
              [&](int x, int y) { return y < 4 ? (x < 4 ? red : green) : (x < 4 ? blue : white); });
    auto terrain = makeGrid(2, 2, 1);
    terrain->drapeTiles = {{"quadrants.jpg", 0, 0, 2, 2}};
    loadTiles(*terrain);
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        for (int i = 0; i < 9; ++i) terrain->vertexColors[i] = {1, 1, 1};
        drawDrapeIntoWindow(walk, *terrain);
        // The centre of cell (c, r) is at window (10 c + 10, 10 r + 10).
        const struct {
            int column, row;
            Rgb colour;
        } cells[] = {{0, 0, red}, {1, 0, green}, {0, 1, blue}, {1, 1, white}};
        for (const auto& cell : cells) {
            Rgb pixel = drapePixel(10 * cell.column + 10, 10 * cell.row + 10);
            EXPECT_TRUE(near(pixel, cell.colour)) << "cell (" << cell.column << ", " << cell.row
                                                  << "): " << int(pixel.r) << " " << int(pixel.g) << " "
                                                  << int(pixel.b);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Two tiles of one ramp, 28 levels a cell, each repeating the shared edge column: read
// back across the shared edge, every pixel lies on the ramp, with no step or flat.
TEST_F(TerrainDrawTest, TwoTilesOfOneRampShowNoSeamAtTheirSharedEdge) {
    ScratchDir dir;
    const int texels = 8;
    auto ramp = [&](int firstColumn) {
        return [=](int x, int) {
            const float column = float(firstColumn) + float(x) * 4.0f / float(texels - 1);
            const uint8_t level = uint8_t(std::lround(20 + 28 * column));
            return Rgb{level, level, level};
        };
    };
    writeTile(dir, "west.jpg", texels, 2, ramp(0));
    writeTile(dir, "east.jpg", texels, 2, ramp(4));
    auto terrain = makeGrid(8, 1, 1);
    terrain->drapeTiles = {{"west.jpg", 0, 0, 4, 1}, {"east.jpg", 4, 0, 4, 1}};
    loadTiles(*terrain);
    drawDrapeIntoWindow(Unlit, *terrain);
    std::vector<uint8_t> bytes(3 * 80);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(5, 10, 80, 1, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    int misses = 0;
    for (int x = 0; x < 80; ++x) {
        const float expected = 20 + 28 * (float(x) + 0.5f) / 10;
        if (std::fabs(float(bytes[3 * x]) - expected) > 4 && misses++ == 0)
            ADD_FAILURE() << "pixel " << x << ": " << int(bytes[3 * x]) << ", expected " << expected;
    }
    EXPECT_EQ(misses, 0);
}

TEST_F(TerrainDrawTest, LimitPassDrawsTheViewersDrapeInEveryWalk) {
    for (const Walk& walk : AllWalks) {
        SCOPED_TRACE(walk.name);
        auto terrain = makeDrapedGrid();
        ArrayTerrainPass limit(*terrain);
        std::vector<std::string> drawn[2];
        int counts[2] = {};
        TerrainPass* passes[2] = {&ViewerPass, &limit};
        for (int p = 0; p < 2; ++p) {
            if (walk.shading == Shading::GlLighting) lightByFullAmbient();
            auto feedback = captureFeedback([&] { drapeWalk(walk, *terrain, *passes[p]); });
            glDisable(GL_LIGHTING);
            drawn[p] = shapes(feedback);
            std::vector<Triangle> triangles = capture([&] { drapeWalk(walk, *terrain, *passes[p]); });
            std::vector<std::string> textured = sorted(names(triangles));
            drawn[p].insert(drawn[p].end(), textured.begin(), textured.end());
            counts[p] = terrain->view.trianglesDrawn;
            GLfloat colour[4];
            glGetFloatv(GL_CURRENT_COLOR, colour);
            EXPECT_EQ((std::array<GLfloat, 4>{colour[0], colour[1], colour[2], colour[3]}),
                      (std::array<GLfloat, 4>{1, 1, 1, 1}));
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
        EXPECT_FALSE(drawn[0].empty());
        EXPECT_EQ(drawn[1], drawn[0]);
        EXPECT_EQ(counts[1], counts[0]);
    }
}

}  // namespace
