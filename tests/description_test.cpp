// The description codec on its own, with no GL and no terrain: what the writer writes
// reads back as the same sections, and the reader keeps the file's order and its
// rules on which lines belong to a section.

#include "format/description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Tests the description codec by comparing text: summary() flattens the parsed sections to one
// line each, in the order they were read, and the tests hold the result against literals.
// readSummary() is the usual way in; it puts a text into a scratch file, has readDescription parse
// it and returns the summary. The text comes either from descriptionFileText, for what the writer
// makes of a WrittenDescription, or from lines typed in a table, for the rules of the reader. The
// view has its own summary function so that a default ViewSetting can be turned into an expected
// line without a file.
std::string viewSummary(const ViewSetting& v) {
    return "VIEW " + decimalText(v.positionX) + " " + decimalText(v.positionY) + " " + decimalText(v.positionZ) + " " +
           decimalText(v.directionX) + " " + decimalText(v.directionY) + " " + decimalText(v.directionZ) + " " +
           decimalText(v.speed) + " " + decimalText(v.clipDistance) + " " + decimalText(v.clipDistanceRate) + " " +
           (v.farTerrain ? "on " : "off ") + decimalText(v.farErrorPixels);
}

std::string georeferenceSummary(const Georeference& g) {
    // The 15 asks decimalText for enough digits to keep map coordinates such as 5543210.987654
    // whole, which the round trip expects back unshortened.
    std::string out = "GEOREFERENCE";
    for (double a : g.mapTransform) out += " " + decimalText(a, 15);
    return out + " " + decimalText(g.metresPerHeightUnit, 15) + " " + decimalText(g.elevationAtZero, 15) + " " +
           g.coordinateSystem;
}

// One line a section, e.g. "HEIGHT_MAP map.raw 4 x 3 from 2", "INTERVALS 40-0 100-1".
std::string summary(const TerrainDescription& description) {
    // A section adds its words without a line end; the newline after the switch closes it, so a
    // section without entries still shows as a line, such as "DRAPE".
    std::string out;
    for (const DescriptionSection& s : description.sections) {
        switch (s.kind) {
        case SectionKind::TerrainSetting:
            out += "SETTING " + decimalText(s.setting.worldSizeX) + " " + decimalText(s.setting.worldSizeZ) + " " +
                   std::to_string(s.setting.cellsX) + " " + std::to_string(s.setting.cellsZ) + " " +
                   std::to_string(s.setting.maxCellsPerLeaf) + " " + decimalText(s.setting.heightScale);
            break;
        case SectionKind::HeightMap:
        case SectionKind::HeightMap16:
        case SectionKind::TextureMap:
            // The three kinds of map share path and size, but only the height maps carry a
            // minimum.
            out += s.kind == SectionKind::HeightMap ? "HEIGHT_MAP " : s.kind == SectionKind::HeightMap16 ? "HEIGHT_MAP_16 " : "TEXTURE_MAP ";
            out += s.path + " " + std::to_string(s.sizeX) + " x " + std::to_string(s.sizeZ);
            if (s.kind != SectionKind::TextureMap) out += " from " + std::to_string(s.minimum);
            break;
        case SectionKind::Texture:
            // The count is printed beside the entries because the two can differ: a file may
            // announce 256 textures and have none of them read.
            out += "TEXTURE " + std::to_string(s.textureCount) + ":";
            for (const TextureEntry& e : s.textures) out += " " + std::to_string(e.index) + " " + e.name;
            break;
        case SectionKind::TextureInterval:
            out += "INTERVALS";
            for (const TextureInterval& i : s.intervals) out += " " + decimalText(i.upper) + "-" + std::to_string(i.texture);
            break;
        case SectionKind::Drape:
            out += "DRAPE";
            for (const DrapeTile& t : s.drapeTiles)
                out += " " + t.name + " " + std::to_string(t.column) + "," + std::to_string(t.row) + " " +
                       std::to_string(t.cellsX) + "x" + std::to_string(t.cellsZ);
            break;
        case SectionKind::View: out += viewSummary(s.view); break;
        case SectionKind::Georeference: out += georeferenceSummary(s.georeference); break;
        }
        out += "\n";
    }
    return out;
}

// The scratch folder lives for one call, so no text can be read in place of the next.
std::string readSummary(const std::string& text) {
    ScratchDir dir;
    dir.write("kvarel.txt", text);
    TerrainDescription description;
    std::string reason;
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
    // nothing. After a failed read the summary of whatever was filled in is still returned and
    // compared.
    EXPECT_TRUE(readDescription("kvarel.txt", description, reason)) << reason;
    return summary(description);
}

TEST(DescriptionFile, WhatTheWriterWritesReadsBackSectionForSection) {
    // Sets nothing but the path, so the first expected text also fixes the defaults of
    // WrittenDescription: 256 by 256 cells, a map of 257 by 257 and five textures with their
    // intervals.
    WrittenDescription eight;
    eight.heightMapPath = "data/height_map.raw";
    WrittenDescription sixteen;
    sixteen.worldSizeX = 1234.5;
    sixteen.worldSizeZ = 50;
    sixteen.cellsX = 40;
    sixteen.cellsZ = 30;
    sixteen.maxCellsPerLeaf = 16;
    sixteen.heightScale = 0.015;
    sixteen.heightMapPath = "data/alps.raw";
    sixteen.heightMapBits = 16;
    // One more than the cells on each axis, 40 + 1 and 30 + 1, as heights lie at the corners of
    // the cells.
    sixteen.heightMapSizeX = 41;
    sixteen.heightMapSizeZ = 31;
    sixteen.textures = {"sand.jpg", "rock.jpg"};
    sixteen.intervals = {{12.5, 0}, {255, 1}};
    // The two tiles cover the 40 by 30 cells without a gap: columns 0 to 24, then 15 more from
    // column 25. Unequal widths would show up a mix-up of start and size.
    sixteen.drape = {{"drape_0_0.jpg", 0, 0, 25, 30}, {"drape_1_0.jpg", 25, 0, 15, 30}};
    // The direction has unit length already, as 0.36 + 0.64 = 1, so the reader's normalising
    // leaves its numbers as written.
    sixteen.view = ViewSetting{-617.25, 80.5, 25, 0, -0.6, -0.8, 12.5, 154.3, 61.7, true, 1.5};
    // The one value that does not come back as given: the name must be a single word in the file,
    // so its spaces return as underscores.
    sixteen.georeference = Georeference{{512345.678901, 30.0001, 0, 5543210.987654, 0, -30.0001},
                                        28.7654321, 141.25, "WGS 84 / UTM zone 32N"};
    const struct {
        const WrittenDescription& written;
        const char* sections;
    } cases[] = {
        {eight, "SETTING 256 256 256 256 100 0.2\n"
                "HEIGHT_MAP data/height_map.raw 257 x 257 from 0\n"
                "TEXTURE 5: 0 sand.jpg 1 grass.jpg 2 earth.bmp 3 rock.jpg 4 snow.jpg\n"
                "INTERVALS 40-0 100-1 150-2 205-3 255-4\n"},
        {sixteen, "SETTING 1234.5 50 40 30 16 0.015\n"
                  "HEIGHT_MAP_16 data/alps.raw 41 x 31 from 0\n"
                  "TEXTURE 2: 0 sand.jpg 1 rock.jpg\n"
                  "INTERVALS 12.5-0 255-1\n"
                  "DRAPE drape_0_0.jpg 0,0 25x30 drape_1_0.jpg 25,0 15x30\n"
                  "VIEW -617.25 80.5 25 0 -0.6 -0.8 12.5 154.3 61.7 on 1.5\n"
                  "GEOREFERENCE 512345.678901 30.0001 0 5543210.987654 0 -30.0001 28.7654321 141.25 "
                  "WGS_84_/_UTM_zone_32N\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(readSummary(descriptionFileText(c.written)), c.sections);
}

TEST(DescriptionFile, SectionsAreReadInFileOrderWithTheirOwnLines) {
    // After the keyword come the file name, the size in x and z and the minimum, so this reads as
    // "map.raw 4 x 3 from 2".
    const std::string map = "HEIGHT_MAP\nmap.raw\n4\n3\n2\n";
    // The number after TEXTURE is the highest index, not the count: 1 gives 2 textures, 255 gives
    // 256 and -1 gives 0. An interval section counts only after a height map, and no longer after
    // a texture map that has a size or an earlier interval section. Where it does not count, its
    // keyword is skipped like an unknown line, and a TEXTURE on the next line opens a section of
    // its own. An empty line ends the reading wherever it stands.
    const struct {
        const char* what;
        std::string text;
        const char* sections;
    } cases[] = {
        {"any order, unknown lines skipped, nothing after ENDFILE",
         "remark\nTEXTURE\n1\n1\nb.jpg\n0\na.jpg\nEND\n" + map + "ENDFILE\nTEXTURE_MAP\nt.raw\n1\n1\n",
         "TEXTURE 2: 1 b.jpg 0 a.jpg\nHEIGHT_MAP map.raw 4 x 3 from 2\n"},
        {"an interval section before any height map is lines of the file",
         "TEXTURE_INTERVAL\n" + map + "END\n", "HEIGHT_MAP map.raw 4 x 3 from 2\n"},
        {"intervals after a height map", map + "TEXTURE_INTERVAL\n40-0\nnot an interval\n255-1\nEND\n",
         "HEIGHT_MAP map.raw 4 x 3 from 2\nINTERVALS 40-0 255-1\n"},
        {"a texture map before the intervals makes them lines of the file",
         map + "TEXTURE_MAP\nt.raw\n2\n2\nTEXTURE_INTERVAL\nTEXTURE\n0\n0\na.jpg\nEND\n",
         "HEIGHT_MAP map.raw 4 x 3 from 2\nTEXTURE_MAP t.raw 2 x 2\nTEXTURE 1: 0 a.jpg\n"},
        {"an empty texture map leaves the intervals theirs",
         map + "TEXTURE_MAP\nt.raw\n0\n2\nTEXTURE_INTERVAL\n7-1\nEND\n",
         "HEIGHT_MAP map.raw 4 x 3 from 2\nTEXTURE_MAP t.raw 0 x 2\nINTERVALS 7-1\n"},
        {"the second interval section finds the first one's map",
         map + "TEXTURE_INTERVAL\n7-1\nEND\nTEXTURE_INTERVAL\nTEXTURE\n0\nEND\n",
         "HEIGHT_MAP map.raw 4 x 3 from 2\nINTERVALS 7-1\nTEXTURE 1:\n"},
        {"more than 255 textures: no entries, their lines are lines of the file",
         "TEXTURE\n255\n0\nHEIGHT_MAP_16\nmap.raw\n1\n1\n0\nEND\n", "TEXTURE 256:\nHEIGHT_MAP_16 map.raw 1 x 1 from 0\n"},
        {"no textures", "TEXTURE\n-1\n0\na.jpg\nEND\n", "TEXTURE 0:\n"},
        {"an empty line among the entries ends the reading", "TEXTURE\n1\n0\na.jpg\n\n" + map,
         "TEXTURE 2: 0 a.jpg\n"},
        {"an empty line ends the reading", "\n" + map, ""},
        {"drape tiles up to END, fewer than counted", "DRAPE\n3\na.jpg\n0\n0\n4\n3\nEND\n" + map,
         "DRAPE a.jpg 0,0 4x3\nHEIGHT_MAP map.raw 4 x 3 from 2\n"},
        {"no drape tiles", "DRAPE\n0\na.jpg\n0\n0\n4\n3\nEND\n", "DRAPE\n"},
    };
    // Stands before the first read and over all the cases: odd input is skipped in silence, never
    // reported in a box.
    MessageBoxLog log;
    for (const auto& c : cases) EXPECT_EQ(readSummary(c.text), c.sections) << c.what;
    EXPECT_TRUE(log.boxes.empty());
}

// What a VIEW section's lines make of the view: the default for every value the
// viewer cannot use, the direction at unit length.
TEST(DescriptionFile, AViewReadsItsValuesOrTheirDefaults) {
    // Taken from the struct itself. The first case writes the same values out as numbers, so the
    // defaults cannot change without this test noticing.
    const std::string defaults = viewSummary(ViewSetting());
    // The lines are position, direction, speed, clipping distance, its rate, the far terrain
    // switch and its error. (0, -3, 4) has length 5 and becomes (0, -0.6, 0.8); 1e300 overflows
    // when squared, and 1e999 is infinite as read. One bad coordinate drops the whole position or
    // direction, while the speed and the values after it fall back one by one. A word read as 0
    // stays 0 in the position, where 0 is usable, but gives way to the default in the speed.
    const struct {
        const char* what;
        const char* lines;
        std::string view;
    } cases[] = {
        {"the defaults as written", "0\n0\n8\n0\n0\n-1\n5\n100\n10\n0\n1\n", defaults},
        {"the direction made unit length, the far terrain on", "1\n2\n3\n0\n-3\n4\n7\n50\n2\n1\n0.5\n",
         "VIEW 1 2 3 0 -0.6 0.8 7 50 2 on 0.5"},
        {"a zero direction", "1\n2\n3\n0\n0\n0\n7\n50\n2\n1\n0.5\n", "VIEW 1 2 3 0 0 -1 7 50 2 on 0.5"},
        {"a direction too long to measure", "1\n2\n3\n1e300\n1e300\n0\n7\n50\n2\n0\n0.5\n",
         "VIEW 1 2 3 0 0 -1 7 50 2 off 0.5"},
        {"an infinite direction", "1\n2\n3\n1e999\n0\n0\n7\n50\n2\n0\n0.5\n", "VIEW 1 2 3 0 0 -1 7 50 2 off 0.5"},
        {"an infinite position", "1\n-1e999\n3\n1\n0\n0\n7\n50\n2\n0\n0.5\n", "VIEW 0 0 8 1 0 0 7 50 2 off 0.5"},
        {"zero speed, clipping distance, rate and error", "1\n2\n3\n1\n0\n0\n0\n0\n0\n1\n0\n",
         "VIEW 1 2 3 1 0 0 5 100 10 on 1"},
        {"negative ones", "1\n2\n3\n1\n0\n0\n-7\n-50\n-2\n1\n-0.5\n", "VIEW 1 2 3 1 0 0 5 100 10 on 1"},
        {"infinite ones", "1\n2\n3\n1\n0\n0\n1e999\n1e999\n1e999\n1\n1e999\n", "VIEW 1 2 3 1 0 0 5 100 10 on 1"},
        {"words that are no numbers read as 0", "x\ny\nz\nnan\ninf\n-\nfast\nfar\nsoon\non\nfine\n",
         "VIEW 0 0 0 0 0 -1 5 100 10 off 1"},
        {"cut short by END", "1\n2\n3\nEND\n", "VIEW 1 2 3 0 0 -1 5 100 10 off 1"},
    };
    // END is added to every case, also to the one that has its own; there the second is just
    // another line of the file.
    for (const auto& c : cases)
        EXPECT_EQ(readSummary(std::string("VIEW\n") + c.lines + "END\n"), c.view + "\n") << c.what;
}

// The coordinate system's word may be any word, a keyword too: it is the section's.
TEST(DescriptionFile, AGeoreferenceTakesItsWordWhateverItIs) {
    // Six numbers of the map transform, then metres per height unit and the elevation at zero; the
    // ninth line is the name.
    const std::string numbers = "GEOREFERENCE\n1\n2\n3\n4\n5\n6\n7\n8\n";
    EXPECT_EQ(readSummary(numbers + "EPSG:4326\nEND\n"), "GEOREFERENCE 1 2 3 4 5 6 7 8 EPSG:4326\n");
    // The first TEXTURE stands in the ninth place and is taken as the name, and END closes the
    // section. Only the second TEXTURE opens one; were keywords looked for first, the name would
    // be lost.
    EXPECT_EQ(readSummary(numbers + "TEXTURE\nEND\nTEXTURE\n0\n0\na.jpg\nEND\n"),
              "GEOREFERENCE 1 2 3 4 5 6 7 8 TEXTURE\nTEXTURE 1: 0 a.jpg\n");
    Georeference unnamed;
    WrittenDescription written;
    written.georeference = unnamed;
    // An empty name is written as "-", so that the line keeps a value in front of its note and the
    // note is not taken for the name.
    EXPECT_NE(descriptionFileText(written).find("\n-   coordinate system"), std::string::npos)
        << "no name is still a word";
}

// A viewer that does not know DRAPE, VIEW or GEOREFERENCE reads a file with them as the
// same file without them.
TEST(DescriptionFile, NewSectionsAreLinesOfTheFileToAReaderThatDoesNotKnowThem) {
    WrittenDescription plain;
    plain.heightMapPath = "data/height_map.raw";
    // A copy, so the two texts differ in nothing but the three sections added below.
    WrittenDescription added = plain;
    added.drape = {{"drape_0_0.jpg", 0, 0, 128, 256}, {"drape_1_0.jpg", 128, 0, 128, 256}};
    added.view = ViewSetting{-10, 40, 120, 0, -1, -1, 2.5, 100, 9, true, 1};
    added.georeference = Georeference{{512345.6, 30, 0, 5543210.9, 0, -30}, 0.5, 141, "EPSG:32632"};
    std::string text = descriptionFileText(added);
    for (const char* keyword : {DrapeKeyword, ViewKeyword, GeoreferenceKeyword}) {
        // The newline in front and the space behind find the keyword only as the first word of a
        // line, not inside a value or a note.
        const size_t at = text.find("\n" + std::string(keyword) + " ");
        ASSERT_NE(at, std::string::npos) << keyword;
        // Renaming the keyword makes this reader behave like one that does not know the section.
        // The match begins at the newline, hence at + 1, which keeps the line break.
        text.replace(at + 1, std::string(keyword).size(), "UNKNOWN");
    }
    // Holds as long as no line within the new sections is empty, which would end the reading, or
    // begins a section the older reader knows. A change to what the writer puts there must keep to
    // this.
    EXPECT_EQ(readSummary(text), readSummary(descriptionFileText(plain)));
}

TEST(DescriptionFile, AMissingFileIsRefusedWithItsReasonAndNoBox) {
    ScratchDir dir;
    MessageBoxLog log;
    TerrainDescription description;
    std::string reason;
    EXPECT_FALSE(readDescription("kvarel.txt", description, reason));
    // The reason goes back to the caller as text, and the caller decides how to show it; the
    // reader itself opens no box.
    EXPECT_EQ(reason, "cannot open kvarel.txt");
    EXPECT_TRUE(log.boxes.empty());
}

}  // namespace
