// The sky-box reader on small DXF texts written here, its failures and messages, the
// layer textures, release, and the drawing order of a face in GL feedback mode.
#include "skybox/sky_box.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl.h"
#include "support/bmp_file.h"
#include "support/feedback.h"
#include "support/shared_gl_context.h"
#include "support/test_support.h"

namespace {

using Coordinates = std::array<float, 12>;  // corners 0 ... 3, x y z each
const Coordinates UnitSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// %g keeps six significant digits, enough for the small whole numbers used here to be read back
// exactly, so the tests can compare coordinates with EXPECT_EQ.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One 3DFACE entity; `layer` null leaves out group 8. `extra` stands between the layer
// and the first coordinate.
std::string face(const char* layer, const Coordinates& c = UnitSquare, const std::string& extra = "") {
    std::string text = "  0\n3DFACE\n";
    if (layer) text += "  8\n" + std::string(layer) + "\n";
    text += extra;
    // The group code is 10, 20 or 30 for x, y or z plus the corner number: i = 7 gives 10 * (1 +
    // 1) + 2 = 22, the y of corner 2.
    for (int i = 0; i < 12; ++i)
        text += " " + std::to_string(10 * (1 + i % 3) + i / 3) + "\n" + number(c[i]) + "\n";
    return text;
}

// Closes the text with ENDSEC and EOF, so a load of it can end normally. The tests of an early end
// build their text without this helper.
std::string dxf(const std::string& entities) {
    return "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
}

// Gives each test two real images, front.bmp and back.bmp, under data/. A layer named front_bmp or
// back_bmp therefore gets a texture, while other names stand for images that are not there.
class SkyBoxTest : public SharedGlContextTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(context->ok());
        scratch.write("data/front.bmp", tinyBmp());
        scratch.write("data/back.bmp", tinyBmp());
    }
    // Runs also after a failed ASSERT, so textures do not pile up in the shared context. The
    // release must accept a box that the test has already released.
    void TearDown() override {
        sky->releaseSkyBox();
    }

    // Replaces sky.dxf and reads it into the same box without releasing what an earlier load left.
    // Tests that load several times release in between where old faces would disturb their counts.
    // The failure goes through showLoadFailure after a success too, which must then add nothing to
    // `boxes`.
    void load(const std::string& text) {
        scratch.write("sky.dxf", text);
        LoadFailure failure;
        loaded = sky->loadSkyBox("sky.dxf", "data/", failure);
        showLoadFailure(failure);
    }
    // A slot counts as used by its faces, not by its name, so one that was named before its face
    // broke off is not counted.
    int usedSlots() const {
        int used = 0;
        for (const SkyLayer& layer : sky->layers) used += layer.faceCount != 0;
        return used;
    }

    ScratchDir scratch;
    MessageBoxLog boxes;
    std::unique_ptr<SkyBox> sky = std::make_unique<SkyBox>();
    bool loaded = false;
};

TEST_F(SkyBoxTest, ReadsSpacedGroupCodesAndCrlfLines) {
    const Coordinates c = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    load(withCrlf(dxf(face("front_bmp", c))));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(boxes.boxes.empty());
    const SkyLayer& layer = sky->layers[0];
    EXPECT_STREQ(layer.name, "front.bmp");
    EXPECT_EQ(layer.textured, 1);
    EXPECT_NE(layer.texture, 0u);
    EXPECT_TRUE(glIsTexture(layer.texture));
    ASSERT_EQ(layer.faceCount, 1u);
    ASSERT_EQ(layer.faces.size(), 1u);
    for (int i = 0; i < 12; ++i) {
        const Vec3& corner = layer.faces[0].corners[i / 3];
        // i / 3 picks the corner and i % 3 the axis: i = 7 is the y of corner 2 and must be 8.
        EXPECT_EQ(i % 3 == 0 ? corner.x : i % 3 == 1 ? corner.y : corner.z, c[i]) << i;
    }
    EXPECT_EQ(usedSlots(), 1);
}

TEST_F(SkyBoxTest, LineSpacesAreRemovedAlsoInsideLayerNames) {
    // Without its spaces the name is front_bmp, which becomes front.bmp. The texture shows that
    // the cleaned name is also the one used to find the image.
    load(dxf(face("fr ont_bmp  ")));
    EXPECT_STREQ(sky->layers[0].name, "front.bmp");
    EXPECT_EQ(sky->layers[0].textured, 1);
}

TEST_F(SkyBoxTest, FacesOfOneLayerShareOneSlotWhereverTheyStand) {
    // The unit square moved to z = 5, so that the check on faces[1] can tell the two faces of the
    // layer apart and shows that they keep file order.
    const Coordinates second = {0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5};
    load(dxf(face("front_bmp") + face("back_bmp") + face("front_bmp", second)));
    EXPECT_TRUE(loaded);
    EXPECT_STREQ(sky->layers[0].name, "front.bmp");
    EXPECT_STREQ(sky->layers[1].name, "back.bmp");
    ASSERT_EQ(sky->layers[0].faceCount, 2u);
    EXPECT_EQ(sky->layers[0].faces[1].corners[0].z, 5.0f);
    EXPECT_EQ(sky->layers[1].faceCount, 1u);
    EXPECT_EQ(usedSlots(), 2);
    EXPECT_NE(sky->layers[0].texture, sky->layers[1].texture);
}

TEST_F(SkyBoxTest, LayerNameWithTwoUnderscoresIsAnUnknownImageKind) {
    // Both underscores turn into dots. A layer left without a texture is no failure: the face is
    // kept and no box appears.
    load(dxf(face("a_b_jpg")));
    EXPECT_TRUE(loaded);
    EXPECT_STREQ(sky->layers[0].name, "a.b.jpg");
    EXPECT_EQ(sky->layers[0].textured, 0);
    EXPECT_EQ(sky->layers[0].faceCount, 1u);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SkyBoxTest, LayerWhoseImageIsMissingIsUntextured) {
    // The untextured layer comes first, to show that a missing image neither stops the load nor
    // keeps a later layer from its texture.
    load(dxf(face("missing_bmp") + face("front_bmp")));
    EXPECT_EQ(sky->layers[0].textured, 0);
    EXPECT_EQ(sky->layers[1].textured, 1);
}

TEST_F(SkyBoxTest, FacesWithoutLayerShareTheFirstUnnamedSlot) {
    // The second face takes slot 1 with an empty name. The fourth finds that slot again although
    // slot 2 is in use by then, so slot 1 ends with two faces.
    load(dxf(face("front_bmp") + face(nullptr) + face("back_bmp") + face(nullptr)));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(sky->layers[0].faceCount, 1u);
    EXPECT_EQ(sky->layers[1].faceCount, 2u);
    EXPECT_EQ(sky->layers[1].textured, 0);
    EXPECT_STREQ(sky->layers[1].name, "");
    EXPECT_STREQ(sky->layers[2].name, "back.bmp");
    EXPECT_EQ(sky->layers[2].faceCount, 1u);
}

TEST_F(SkyBoxTest, GroupsBetweenLayerAndCoordinatesAreSkipped) {
    // Group 62 and its value 5 stand before group 10. If they were taken for a coordinate pair,
    // the x of corner 1 would no longer be 1.
    load(dxf(face("front_bmp", UnitSquare, " 62\n5\n")));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(sky->layers[0].faceCount, 1u);
    EXPECT_EQ(sky->layers[0].faces[0].corners[1].x, 1.0f);
}

// Lines longer than a reader takes are read in pieces, each piece counting as a line.
TEST_F(SkyBoxTest, LongGroupCodeLinesAreReadInPieces) {
    struct Case {
        const char* start;
        bool accepted;
    } cases[] = {
        {"0        SECTION\n", true},  // nine characters of code, the rest is the next line
        {"        0\nSECTION\n", false},  // the line end after nine characters is a line of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        boxes.boxes.clear();
        // The EOF that follows lets an accepted start finish without error, so the result depends
        // on the first lines alone.
        load(std::string(c.start) + "  0\nEOF\n");
        EXPECT_EQ(loaded, c.accepted);
        EXPECT_EQ(boxes.boxes.empty(), c.accepted);
    }
}

TEST_F(SkyBoxTest, LongValueLinesAreReadInPieces) {
    struct Case {
        int xs;
        int faces;
    } cases[] = {{98, 0}, {99, 1}};  // "3DFACE" cut across two pieces, or a piece of its own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xs);
        // The layers outlive a load, so a face kept from an earlier case would be counted in this
        // one.
        sky->releaseSkyBox();
        std::string entity = face("front_bmp");
        // The replaced part includes the code line before 3DFACE, so the x's and the word form one
        // line. At 98 the first piece of 99 characters ends in "3" and leaves "DFACE"; at 99 it is
        // all x's and "3DFACE" is the next piece, found although no 0 stands before it.
        entity.replace(0, entity.find("3DFACE"), std::string(c.xs, 'x'));
        load(dxf(entity));
        EXPECT_TRUE(loaded);
        EXPECT_EQ(usedSlots(), c.faces);
    }
}

TEST_F(SkyBoxTest, LongNumberLineShiftsTheCoordinatesThatFollow) {
    // 29 characters make corner 0 x; the rest of its line is taken for the code line before
    // y, so from there on every number read is a group code of the file.
    std::string entity = face("front_bmp");
    // Skips the four characters of " 10" and its line end, to the start of the value of corner 0
    // x.
    size_t x = entity.find(" 10\n") + 4;
    // Thirty characters in all: the reader takes 28 zeros and the "2", which gives x = 2, and
    // leaves "9" as the next line. That passes for the code line before y, so y is read from the
    // line " 20".
    entity.replace(x, entity.find('\n', x) - x, std::string(28, '0') + "29");
    load(dxf(entity));
    EXPECT_TRUE(loaded);
    ASSERT_EQ(sky->layers[0].faceCount, 1u);
    const Coordinates expected = {2, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33};
    for (int i = 0; i < 12; ++i) {
        const Vec3& corner = sky->layers[0].faces[0].corners[i / 3];
        EXPECT_EQ(i % 3 == 0 ? corner.x : i % 3 == 1 ? corner.y : corner.z, expected[i]) << i;
    }
}

// Each reader takes at most 9, 99 or 29 characters, the line end counted as one, CR LF as
// much as LF. A line end left over is read as a line of its own and shifts what follows.
TEST_F(SkyBoxTest, CrlfLinesReadLikeLfLinesAtEveryReadLimit) {
    const std::string entity = face("front_bmp");
    // Builds a first line of `length` characters before its line end; substr(3) drops the usual "
    // 0" but keeps the line end. With 8 the line end still fits into the nine. With 9 it is left
    // over and read where SECTION is expected.
    auto startingWithCode = [](int length) {
        return std::string(size_t(length - 1), ' ') + "0" + dxf(face("front_bmp")).substr(3);
    };
    // The value line gets `length` characters ending in 29. With 28 the line end fits and x is 29;
    // with 29 x is still 29 but the line end is left over; with 30 the last 9 is cut off and x is
    // 2.
    auto withFirstX = [&entity](int length) {
        std::string text = entity;
        size_t x = text.find(" 10\n") + 4;
        text.replace(x, text.find('\n', x) - x, std::string(size_t(length - 2), '0') + "29");
        return dxf(text);
    };
    // Pads the line " 20" with spaces behind the code to `length` characters, which reaches the 99
    // limit without changing the code itself.
    auto withFirstYCode = [&entity](int length) {
        std::string text = entity;
        text.insert(text.find(" 20\n") + 3, std::string(size_t(length - 3), ' '));
        return dxf(text);
    };
    // The remainder of the x line serves as the code line before y, so from y on the codes 20, 30,
    // 11 and so on are read as numbers.
    const Coordinates shiftedFromY = {0, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33};
    // Here the remainder of the y code line is blank and is read as y, giving 0. The real y value
    // then passes for the code line before z, and z becomes 30.
    const Coordinates shiftedFromZ = {0, 0, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33};
    auto withX = [](Coordinates c, float x) {
        c[0] = x;
        return c;
    };
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
        Coordinates corners;
    } cases[] = {
        {"group code of 8 characters", startingWithCode(8), true, UnitSquare},
        {"group code of 9 characters", startingWithCode(9), false, {}},
        {"group code of 10 characters", startingWithCode(10), false, {}},
        {"number of 28 characters", withFirstX(28), true, withX(UnitSquare, 29)},
        {"number of 29 characters", withFirstX(29), true, withX(shiftedFromY, 29)},
        {"number of 30 characters", withFirstX(30), true, withX(shiftedFromY, 2)},
        {"code line of 98 characters", withFirstYCode(98), true, UnitSquare},
        {"code line of 99 characters", withFirstYCode(99), true, shiftedFromZ},
        {"code line of 100 characters", withFirstYCode(100), true, shiftedFromZ},
    };
    for (const Case& c : cases) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (crlf ? ", CR LF" : ", LF"));
            sky->releaseSkyBox();
            // CR LF is put in after the text is built, so `length` means the characters before the
            // line end in both runs, and both must give the same corners.
            load(crlf ? withCrlf(c.text) : c.text);
            EXPECT_EQ(loaded, c.accepted);
            // Rejected texts leave no face to compare; their `corners` are just fillers.
            if (!c.accepted) continue;
            ASSERT_EQ(sky->layers[0].faceCount, 1u);
            for (int i = 0; i < 12; ++i) {
                const Vec3& corner = sky->layers[0].faces[0].corners[i / 3];
                EXPECT_EQ(i % 3 == 0 ? corner.x : i % 3 == 1 ? corner.y : corner.z, c.corners[i]) << i;
            }
        }
    }
}

TEST_F(SkyBoxTest, OtherEntitiesBetweenFacesAreSkipped) {
    // The line has a layer and coordinates of its own. Had its layer been entered, or its numbers
    // been added to a face, the slot or face counts below would differ.
    std::string line = "  0\nLINE\n  8\nback_bmp\n 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n1\n";
    load(dxf(face("front_bmp") + line + face("front_bmp")));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(sky->layers[0].faceCount, 2u);
    EXPECT_EQ(usedSlots(), 1);
}

TEST_F(SkyBoxTest, AnyLineReadingEofEndsTheScan) {
    // EOF is here the value of group 1, a text's content, and not an end marker after a 0. The
    // scan stops there all the same, successfully, and the back_bmp face is not reached.
    std::string text = "  0\nTEXT\n  1\nEOF\n";
    load(dxf(face("front_bmp") + text + face("back_bmp")));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(sky->layers[0].faceCount, 1u);
    EXPECT_EQ(usedSlots(), 1);
}

TEST_F(SkyBoxTest, SectionWithoutFacesGivesAnEmptySkyBox) {
    load(dxf(""));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(usedSlots(), 0);
}

TEST_F(SkyBoxTest, WrongStartIsRejected) {
    // The first text has the wrong group code before SECTION, the second the right code before
    // another word. Both parts of the start must match.
    for (const char* text : {"  1\nSECTION\n  0\nEOF\n", "  0\nHEADER\n  0\nEOF\n"}) {
        SCOPED_TRACE(text);
        boxes.boxes.clear();
        load(text);
        EXPECT_FALSE(loaded);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Chybny zaciatok suboru");
        EXPECT_EQ(boxes.boxes[0].caption, "Chyba");
        EXPECT_EQ(boxes.boxes[0].icon, IconNone);
        EXPECT_EQ(boxes.boxes[0].buttons, ButtonsOk);
        EXPECT_FALSE(boxes.boxes[0].owned);
    }
}

// A directory under the name is no file to open either.
TEST_F(SkyBoxTest, MissingFileFailsWithoutMessage) {
    std::filesystem::create_directory("folder.dxf");
    // Calls loadSkyBox directly, since load() would write the file first. The failure must stay
    // silent, so the return value is what tells the caller.
    for (const char* path : {"no_such_file.dxf", "folder.dxf"}) {
        LoadFailure failure;
        EXPECT_FALSE(sky->loadSkyBox(path, "data/", failure)) << path;
        showLoadFailure(failure);
        EXPECT_TRUE(boxes.boxes.empty()) << path;
    }
}

TEST_F(SkyBoxTest, EarlyEndInsideAnEntityFails) {
    std::string whole = face("front_bmp");
    // The cuts fall before the first coordinate, before the last one (z of corner 3), and after
    // group code 8 where the layer name is due. None may leave a counted face behind.
    for (const std::string& cut : {whole.substr(0, whole.find(" 10")), whole.substr(0, whole.rfind(" 33")),
                                   std::string("  0\nSECTION\n  0\n3DFACE\n  8\n")}) {
        SCOPED_TRACE(cut);
        boxes.boxes.clear();
        // The first two cuts are bare entities and need the section start. Without it they would
        // be rejected for their beginning, with the other message.
        load(cut.rfind("  0\nSECTION", 0) == 0 ? cut : "  0\nSECTION\n" + cut);
        EXPECT_FALSE(loaded);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Predcasny koniec suboru.");
        EXPECT_EQ(boxes.boxes[0].caption, "Chyba");
        EXPECT_EQ(usedSlots(), 0);
    }
}

TEST_F(SkyBoxTest, EarlyEndDuringTheScanKeepsTheFacesAndTextures) {
    // The face is complete but no EOF follows. The load fails, yet the faces read so far stay and
    // their textures are loaded, so a failed load needs releaseSkyBox too.
    load("  0\nSECTION\n" + face("front_bmp"));
    EXPECT_FALSE(loaded);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Predcasny koniec suboru.");
    EXPECT_EQ(sky->layers[0].faceCount, 1u);
    EXPECT_EQ(sky->layers[0].textured, 1);
}

TEST_F(SkyBoxTest, HundredAndFiftyFirstLayerFails) {
    std::string faces;
    // The number makes each name different, so each face takes a slot of its own.
    for (int i = 0; i < 150; ++i) faces += face(("layer" + std::to_string(i) + "_png").c_str());
    load(dxf(faces));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(usedSlots(), 150);
    // Empties the slots, so that the next failure comes from 151 names in one file and not from
    // the 150 of the first load.
    sky->releaseSkyBox();

    load(dxf(faces + face("one_more_png")));
    EXPECT_FALSE(loaded);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Nie je miesto pre dalsie levely");
    EXPECT_EQ(boxes.boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes.boxes[0].icon, IconNone);
}

TEST_F(SkyBoxTest, FacesWithoutLayerFailWhenEverySlotIsNamed) {
    std::string faces;
    for (int i = 0; i < 150; ++i) faces += face(("layer" + std::to_string(i) + "_png").c_str());
    // A face without a layer needs a slot whose name is empty. All 150 are named, so it fails with
    // the same message as one layer too many.
    load(dxf(faces + face(nullptr)));
    EXPECT_FALSE(loaded);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Nie je miesto pre dalsie levely");
}

TEST_F(SkyBoxTest, LongLayerNamesAreCutToThirtyOneCharacters) {
    std::string longName(40, 'x');
    // The second name has 32 characters and differs from the first in its last one, an x against a
    // y. After the cut to 31 both are the same, so the faces share slot 0.
    load(dxf(face(longName.c_str()) + face((std::string(31, 'x') + "y").c_str())));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(std::string(sky->layers[0].name), std::string(31, 'x'));
    EXPECT_EQ(sky->layers[0].faceCount, 2u);
}

TEST_F(SkyBoxTest, NormalComesFromTheFirstThreeCorners) {
    // The edges from corner 0 are (2, 0, 0) and (2, 0, -3). Their cross product is (0, 6, 0),
    // which scaled to unit length gives (0, 1, 0).
    const Coordinates triangle = {0, 0, 0, 2, 0, 0, 2, 0, -3, 2, 0, -3};
    // Corners 0 to 2 lie on one line, so their cross product has length zero and the normal must
    // stay zero instead of being divided by it. Corner 3 lies off the line, to show that it plays
    // no part.
    const Coordinates line = {0, 0, 0, 1, 0, 0, 2, 0, 0, 5, 5, 5};
    load(dxf(face("front_bmp", triangle) + face("front_bmp", line)));
    const Vec3 n = sky->layers[0].faces[0].normal;
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, 1);
    EXPECT_FLOAT_EQ(n.z, 0);
    const Vec3 degenerate = sky->layers[0].faces[1].normal;
    EXPECT_EQ(degenerate.x, 0.0f);
    EXPECT_EQ(degenerate.y, 0.0f);
    EXPECT_EQ(degenerate.z, 0.0f);
}

TEST_F(SkyBoxTest, ReleaseDeletesTexturesAndFaces) {
    load(dxf(face("front_bmp") + face("a_b_jpg")));
    // The name is copied before the release so that OpenGL itself can be asked afterwards whether
    // the texture is gone.
    unsigned texture = sky->layers[0].texture;
    ASSERT_TRUE(glIsTexture(texture));
    sky->releaseSkyBox();
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_EQ(usedSlots(), 0);
    EXPECT_TRUE(sky->layers[0].faces.empty());
}

TEST_F(SkyBoxTest, FaceIsDrawnAsStripOfCornersOneZeroTwoThree) {
    const Coordinates c = {100, 100, 0, 300, 100, 0, 300, 200, 0, 100, 200, 0};
    // The same face once with and once without a texture: both must send the same positions and
    // texture coordinates.
    load(dxf(face("front_bmp", c) + face("missing_bmp", c)));
    useWindowPixels();
    // Culling would drop polygons before they reach the feedback buffer, and another test in the
    // shared context may have left it on.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    std::vector<FeedbackPrimitive> drawn = captureFeedback([&] { sky->drawSkyBox(); });
    // Texturing must be on after drawing, even though the last layer here has no texture.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Corner (x, y, s, t); the strip 1, 0, 2, 3 gives the triangles (1, 0, 2) and
    // (0, 2, 3), the second sent with its first two corners swapped to keep the winding.
    struct Corner {
        float x, y, s, t;
    };
    const Corner c0{100, 100, 0, 0}, c1{300, 100, 1, 0}, c2{300, 200, 1, 1}, c3{100, 200, 0, 1};
    const std::vector<std::array<Corner, 3>> expected = {{c1, c0, c2}, {c2, c0, c3}};
    ASSERT_EQ(drawn.size(), 4u);  // two faces of two triangles
    for (int triangle = 0; triangle < 4; ++triangle) {
        ASSERT_EQ(drawn[triangle].token, GL_POLYGON_TOKEN);
        ASSERT_EQ(drawn[triangle].vertices.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const FeedbackVertex& v = drawn[triangle].vertices[i];
            // Triangles 0 and 1 belong to the front layer, 2 and 3 to the missing one, so the
            // remainder maps both faces to the same two expected triangles.
            const Corner& corner = expected[triangle % 2][i];
            EXPECT_TRUE(v.x == corner.x && v.y == corner.y && v.s == corner.s && v.t == corner.t)
                << "triangle " << triangle << " vertex " << i << " at " << v.x << "," << v.y
                << " s " << v.s << " t " << v.t;
        }
    }
}

}  // namespace
