// Reading the terrain description file: the line and word rules, the five sections,
// the rejections of unusable values and the failures of the files it names.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "octree/octree.h"
#include "platform/gl.h"
#include "support/bmp_file.h"
#include "support/build_result.h"
#include "support/test_support.h"
#include "support/viewed_terrain.h"
#include "terrain/terrain.h"
#include "io/input_file.h"
#include "terrain/terrain_build.h"

namespace {

// A world of 400 x 200 units in 8 x 4 cells, at most 50 cells a leaf, height scale 0.5. Many tests
// put it behind the section they examine: worldSizeX is then 400 if the reading got that far and 0
// if it stopped before.
const char* const Settings = "TERRAIN_SETTING\n400\n200\n8\n4\n50\n0.5\n";
const char* const Heights = "HEIGHT_MAP\nh.raw\n4\n2\n0\n";
// The number is the highest slot index, so 0 asks for one slot; no file is listed to fill it.
const char* const OneTexture = "TEXTURE\n0\nEND\n";
// Samples up to 100 take texture 0, those from 101 to 255 texture 1.
const char* const Intervals = "TEXTURE_INTERVAL\n100-0\n255-1\nEND\n";

// A scratch folder with a 4 x 2 height map of the samples 0, 50, ..., 350 mod 256.
struct DescriptionFixture : ::testing::Test {
    ScratchDir dir;
    MessageBoxLog log;
    ViewedTerrain terrain;

    void SetUp() override {
        std::string samples;
        // Gives 0, 50, 100, 150, 200, 250, 44, 94: the last two wrap, so the row is not simply
        // ascending.
        for (int i = 0; i < 8; i++) samples += char((i * 50) % 256);
        dir.write("h.raw", samples);
    }
    // Reads into the fixture's own terrain, so a second call in one test starts from what the
    // first left there. Tests that need an untouched terrain for each case declare a ViewedTerrain
    // of their own.
    bool read(const std::string& description) {
        dir.write("kvarel.txt", description);
        return shown(readDescriptionFile(terrain, terrain.textures, "", "kvarel.txt", LoadProgress()));
    }
    void expectOnlyInitialisationError() {
        // A fatal assertion leaves only this helper, not the calling test; it keeps boxes[0] from
        // being read when the log is empty.
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, "Chyba pri inicializacii kvarelu");
        EXPECT_EQ(log.boxes[0].caption, "Chyba");
        EXPECT_EQ(log.boxes[0].icon, IconNone);
        EXPECT_EQ(log.boxes[0].buttons, ButtonsOk);
        EXPECT_FALSE(log.boxes[0].owned);
    }
};

// Counts down to the allocation to refuse: 0 refuses the next one, 1 the one after it. Below 0
// nothing is refused, so a single setting refuses one call and lets the later ones through.
int CallsToFail = -1;
bool FailChosenCall() { return CallsToFail-- == 0; }

}  // namespace

TEST(DescriptionWords, LeadingNumbers) {
    // The integer ends at the first character that is no digit, so 1e3 gives 1 where the decimal
    // gives 1000. An exponent without digits is ignored (4e+ is 4), words without a leading number
    // give 0, and integers beyond the range of int stop at its limits.
    struct Case {
        const char* word;
        int integer;
        double decimal;
    } cases[] = {
        {"256", 256, 256},       {"-5", -5, -5},         {"+7", 7, 7},         {"12abc", 12, 12},
        {"0.5", 0, 0.5},         {"-.25", 0, -0.25},     {"1e3", 1, 1000},     {"2.5E-1x", 2, 0.25},
        {"3e", 3, 3},            {"4e+", 4, 4},          {"abc", 0, 0},        {"", 0, 0},
        {"inf", 0, 0},           {"nan", 0, 0},          {"0x10", 0, 0},       {"-", 0, 0},
        {"99999999999", 2147483647, 99999999999.0},      {"-99999999999", -2147483647 - 1, -99999999999.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leadingInteger(c.word), c.integer) << c.word;
        EXPECT_DOUBLE_EQ(leadingDecimal(c.word), c.decimal) << c.word;
    }
}

TEST(DescriptionWords, LinesAreCutAtTheirFirstBlankTabOrLineEnd) {
    ScratchDir dir;
    dir.write("lines.txt", "256 cells along x\nTEXTURE\tcomment\r\n  indented\n\nlast");
    // The bare name is found because ScratchDir has made its folder the current directory.
    FILE* file = std::fopen("lines.txt", "r");
    ASSERT_NE(file, nullptr);
    // Five lines, then two reads past the end. An indented line, a blank line and the end of the
    // file all give the empty word, so the caller cannot tell them apart by the word alone;
    // reading past the end stays harmless however often it is done.
    const char* expected[] = {"256", "TEXTURE", "", "", "last", "", ""};
    for (const char* word : expected) {
        char line[DescriptionLineSize];
        readDescriptionLine(file, line);
        EXPECT_STREQ(line, word);
    }
    std::fclose(file);
}

TEST_F(DescriptionFixture, AllSectionsFillTheTerrain) {
    ASSERT_TRUE(read(std::string(Settings) + "HEIGHT_MAP\nh.raw\n4\n2\n60\n" + Intervals + OneTexture + "ENDFILE\n"));
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_FLOAT_EQ(terrain.worldSizeX, 400);
    EXPECT_FLOAT_EQ(terrain.worldSizeZ, 200);
    EXPECT_EQ(terrain.cellsX, 8);
    EXPECT_EQ(terrain.cellsZ, 4);
    EXPECT_EQ(terrain.maxCellsPerLeaf, 50);
    EXPECT_FLOAT_EQ(terrain.heightScale, 0.5f);
    EXPECT_EQ(terrain.heightMapSizeX, 4);
    EXPECT_EQ(terrain.heightMapSizeZ, 2);
    // Samples 0, 50 raised to the minimum level 60; 300 and 350 wrapped to 44 and 94, raised too.
    const uint8_t heights[8] = {60, 60, 100, 150, 200, 250, 60, 94};
    for (int i = 0; i < 8; i++) EXPECT_EQ(terrain.heightMap[i], heights[i]) << i;
    ASSERT_NE(terrain.textureMap, nullptr);
    EXPECT_EQ(terrain.textureMapSizeX, 8);
    EXPECT_EQ(terrain.textureMapSizeZ, 4);
    // Cell column c uses sample column c / 2, row r sample row r / 2.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 8; c++)
            EXPECT_EQ(terrain.textureMap[r * 8 + c], heights[(r / 2) * 4 + c / 2] <= 100 ? 0 : 1) << c << "," << r;
    // The highest index 0 makes one slot. With no file listed its name stays 0, which is no GL
    // texture, and so the test needs no GL context.
    EXPECT_EQ(terrain.textureCount, 1u);
    ASSERT_NE(terrain.textures.names, nullptr);
    EXPECT_EQ(terrain.textures.names[0], 0u);
}

TEST_F(DescriptionFixture, WhereTheReadingEnds) {
    struct Case {
        const char* what;
        std::string text;
        // Whether each section took effect: the settings stand before the line in question and the
        // height map behind it. A leading blank or tab cuts the line to an empty word, which ends
        // the reading just as a blank line does.
        bool settingsRead, heightsRead;
    } cases[] = {
        {"a blank line between sections", std::string(Settings) + "\n" + Heights, true, false},
        {"a line that begins with a blank", std::string(Settings) + " HEIGHT_MAP\n" + Heights, true, false},
        {"a line that begins with a tab", std::string(Settings) + "\tx\n" + Heights, true, false},
        {"ENDFILE", std::string(Settings) + "ENDFILE\n" + Heights, true, false},
        {"the end of the file without a line end", std::string(Settings) + "HEIGHT_MAP\nh.raw\n4\n2\n0", true, true},
        {"lines ending in carriage returns", "TERRAIN_SETTING\r\n400\r\n200\r\n8\r\n4\r\n50\r\n0.5\r\n", true, false},
    };
    for (const Case& c : cases) {
        ViewedTerrain fresh;
        dir.write("kvarel.txt", c.text);
        // Ending early is no failure: the call succeeds and keeps the sections read so far.
        EXPECT_TRUE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress()))) << c.what;
        EXPECT_EQ(fresh.worldSizeX == 400, c.settingsRead) << c.what;
        EXPECT_EQ(fresh.heightMap != nullptr, c.heightsRead) << c.what;
    }
}

TEST_F(DescriptionFixture, OtherLinesAreSkipped) {
    // The keyword in small letters is not recognised, so it and its six values pass as unknown
    // lines. Had they been taken as settings, the grid would be 2 x 2. The real section comes
    // after the height map, which shows that these two may stand in either order.
    ASSERT_TRUE(read("comment\nterrain_setting\n999\n999\n2\n2\n7\n3\n" + std::string(Heights) +
                     "TERRAIN_SETTING\n256 units wide\n128.5 units deep\n16 columns\n8 rows\n0 leaf\n2 per step\n"));
    EXPECT_FLOAT_EQ(terrain.worldSizeX, 256);
    EXPECT_FLOAT_EQ(terrain.worldSizeZ, 128.5f);
    EXPECT_EQ(terrain.cellsX, 16);
    EXPECT_EQ(terrain.cellsZ, 8);
    // A limit of 0 stands for the default of 100, while the words behind the numbers are ignored.
    EXPECT_EQ(terrain.maxCellsPerLeaf, 100);
    EXPECT_FLOAT_EQ(terrain.heightScale, 2);
    EXPECT_NE(terrain.heightMap, nullptr);
}

TEST_F(DescriptionFixture, LeafLimitIsBounded) {
    // Pairs of the limit given and the limit kept: 0 and below become 100, 1 to 3 are raised to 4,
    // and from 4 on the value stays as it is.
    const int cases[][2] = {{0, 100}, {-5, 100}, {1, 4}, {3, 4}, {4, 4}, {250, 250}};
    for (const auto& c : cases) {
        ViewedTerrain fresh;
        dir.write("kvarel.txt", "TERRAIN_SETTING\n1\n1\n1\n1\n" + std::to_string(c[0]) + "\n1\n");
        ASSERT_TRUE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress())));
        EXPECT_EQ(fresh.maxCellsPerLeaf, c[1]) << c[0];
    }
}

TEST_F(DescriptionFixture, TextureMapFromAFileOrFromIntervals) {
    // The length is given because the bytes begin with a zero, at which a plain C string would end
    // and leave the file empty.
    dir.write("t.raw", std::string("\x00\x01\x02\x03\x04\x05", 6));
    ASSERT_TRUE(read("TEXTURE_MAP\nt.raw\n3\n2\n"));
    EXPECT_EQ(terrain.textureMapSizeX, 3);
    EXPECT_EQ(terrain.textureMapSizeZ, 2);
    ASSERT_NE(terrain.textureMap, nullptr);
    // Row 1, column 2 of a map 3 wide: 1 * 3 + 2 = 5, the last byte of the file.
    EXPECT_EQ(terrain.textureMap[5], 5);

    // Sizes 0 open nothing and leave the map to the intervals, generated at the grid size.
    ViewedTerrain generated;
    dir.write("kvarel.txt", std::string(Settings) + Heights + "TEXTURE_MAP\nmissing.raw\n0\n0\n" + Intervals);
    ASSERT_TRUE(shown(readDescriptionFile(generated, generated.textures, "", "kvarel.txt", LoadProgress())));
    EXPECT_TRUE(log.boxes.empty());
    // The size is that of the grid in the settings, 8 x 4, not the 4 x 2 of the height map.
    EXPECT_EQ(generated.textureMapSizeX, 8);
    EXPECT_EQ(generated.textureMapSizeZ, 4);
    ASSERT_NE(generated.textureMap, nullptr);

    // Intervals before the height map are skipped, as are intervals after a map file.
    ViewedTerrain early;
    dir.write("kvarel.txt", std::string(Settings) + Intervals + Heights);
    ASSERT_TRUE(shown(readDescriptionFile(early, early.textures, "", "kvarel.txt", LoadProgress())));
    EXPECT_EQ(early.textureMap, nullptr);
    ViewedTerrain fromFile;
    dir.write("kvarel.txt", std::string(Heights) + "TEXTURE_MAP\nt.raw\n3\n2\n" + Intervals);
    ASSERT_TRUE(shown(readDescriptionFile(fromFile, fromFile.textures, "", "kvarel.txt", LoadProgress())));
    // Still the file's 3 x 2 map: the intervals behind it neither resized nor refilled it.
    EXPECT_EQ(fromFile.textureMapSizeX, 3);
    EXPECT_EQ(fromFile.textureMap[5], 5);
}

TEST_F(DescriptionFixture, IntervalsLeaveSamplesAboveTheLastBoundUndrawn) {
    // The sample 0 lies under the bound 100 and takes its texture 2. The sample 150 is above both
    // bounds and gets 255, the mark for no texture; no slot can have that index, as 255 slots end
    // at index 254.
    ASSERT_TRUE(read(std::string(Settings) + Heights + "TEXTURE_INTERVAL\n100-2\n40\nEND\n"));
    // Cell (0, 0) has the sample 0, cell (6, 0) the sample 150.
    EXPECT_EQ(terrain.textureMap[0], 2);
    EXPECT_EQ(terrain.textureMap[6], 255);
}

TEST_F(DescriptionFixture, AShortTextureMapReadsAsZeros) {
    // Three bytes for a map of 2 x 2: the fourth entry is filled with 0 and the reading succeeds.
    // Height maps are stricter, where a wrong length is a failure.
    dir.write("short.raw", std::string("\x09\x08\x07", 3));
    ASSERT_TRUE(read(std::string(Heights) + "TEXTURE_MAP\nshort.raw\n2\n2\n"));
    EXPECT_EQ(terrain.textureMap[2], 7);
    EXPECT_EQ(terrain.textureMap[3], 0);
}

// The minimum level reaches every sample of a byte map up to the last one, and counts
// modulo 256.
TEST_F(DescriptionFixture, EightBitMinimumLevelRaisesEverySample) {
    const std::string bytes = "\xc8\x78\x0a\xff\x64\x05";  // 200, 120, 10, 255, 100, 5
    struct Case {
        const char* what;
        std::string bytes;
        int minimum;
        std::vector<int> heights;
    } cases[] = {
        {"last sample below the minimum", bytes, 101, {200, 120, 101, 255, 101, 101}},
        {"minimum level modulo 256", bytes, 256 + 101, {200, 120, 101, 255, 101, 101}},
    };
    for (const Case& c : cases) {
        ViewedTerrain fresh;
        dir.write("m.raw", c.bytes);
        // 357 is 256 + 101, so both cases raise 100, 10 and 5 to 101 and leave 200, 120 and 255
        // alone.
        dir.write("kvarel.txt", "HEIGHT_MAP\nm.raw\n3\n2\n" + std::to_string(c.minimum) + "\n");
        ASSERT_TRUE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress()))) << c.what;
        ASSERT_NE(fresh.heightMap, nullptr) << c.what;
        EXPECT_EQ(std::vector<int>(fresh.heightMap, fresh.heightMap + 6), c.heights) << c.what;
    }
    EXPECT_TRUE(log.boxes.empty());
}

int CountedAllocations = 0;
// Takes the place of the allocation check only to count its calls; false lets each allocation go
// ahead.
bool CountAllocation() {
    CountedAllocations++;
    return false;
}

// A height map's length must be its samples times their size. Any other length is a
// damaged file: the box of a map that cannot be opened, one line on standard error, no
// allocation (a damaged size could ask for gigabytes) and the map held before kept.
TEST_F(DescriptionFixture, AHeightMapOfAnotherLengthThanDeclaredIsDamaged) {
    struct Case {
        const char* section;
        std::string bytes;
        const char* sizes;
        // The whole of standard error, line end included, so an additional line would fail the
        // comparison too. The case of 6 bytes for a 16-bit map of 3 x 2 is a file that would fit
        // if its samples were single bytes.
        const char* line;
    } cases[] = {
        {"HEIGHT_MAP", std::string(5, '\x07'), "3\n2\n",
         "kvarel: m.raw: damaged: 3 x 2 samples of 1 byte declared (6 bytes), 5 bytes found\n"},
        {"HEIGHT_MAP", std::string(7, '\x07'), "3\n2\n",
         "kvarel: m.raw: damaged: 3 x 2 samples of 1 byte declared (6 bytes), 7 bytes found\n"},
        {"HEIGHT_MAP", "", "3\n2\n",
         "kvarel: m.raw: damaged: 3 x 2 samples of 1 byte declared (6 bytes), 0 bytes found\n"},
        {"HEIGHT_MAP_16", std::string(11, '\x07'), "3\n2\n",
         "kvarel: m.raw: damaged: 3 x 2 samples of 2 bytes declared (12 bytes), 11 bytes found\n"},
        {"HEIGHT_MAP_16", std::string(6, '\x07'), "3\n2\n",
         "kvarel: m.raw: damaged: 3 x 2 samples of 2 bytes declared (12 bytes), 6 bytes found\n"},
        {"HEIGHT_MAP_16", std::string(14, '\x07'), "3\n2\n",
         "kvarel: m.raw: damaged: 3 x 2 samples of 2 bytes declared (12 bytes), 14 bytes found\n"},
        {"HEIGHT_MAP_16", std::string(277000, '\x07'), "30000\n30000\n",
         "kvarel: m.raw: damaged: 30000 x 30000 samples of 2 bytes declared (1800000000 bytes), 277000 bytes "
         "found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.boxes.clear();
        ViewedTerrain fresh;
        // A good 4 x 2 map is read first, so that there is one to keep when the damaged one is
        // refused.
        dir.write("kvarel.txt", Heights);
        ASSERT_TRUE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress())));
        dir.write("m.raw", c.bytes);
        dir.write("kvarel.txt", std::string(c.section) + "\nm.raw\n" + c.sizes + "0\n" + Settings);
        CountedAllocations = 0;
        // Set only now, after the good map has been allocated, so the count covers the damaged
        // read alone.
        TerrainAllocationFails = CountAllocation;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress())));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        // Cleared before the assertions below, which may leave the test early.
        TerrainAllocationFails = nullptr;
        EXPECT_EQ(CountedAllocations, 0);
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, "Nemozem otvorit subor !");
        EXPECT_EQ(log.boxes[0].caption, "m.raw");
        EXPECT_EQ(log.boxes[0].icon, IconError);
        ASSERT_NE(fresh.heightMap, nullptr);
        // Sample 1 of h.raw is 50; the damaged files hold nothing but 7, so a partial overwrite
        // would show here.
        EXPECT_EQ(fresh.heightMap[1], 50);
        EXPECT_EQ(fresh.heightMapSizeX, 4);
        EXPECT_EQ(fresh.heightMap16, nullptr);
        // The settings follow the damaged map and stay unread, because the failure ends the
        // reading.
        EXPECT_FLOAT_EQ(fresh.worldSizeX, 0);
    }
}

// Little-endian pairs: 0x0102 = 258, 0xFFFF = 65535, 0x1234 = 4660.
TEST_F(DescriptionFixture, SixteenBitMapsReadLittleEndianPairs) {
    // The lengths of 12 are spelled out because the bytes contain zeros. The level 5000 raises
    // 258, 4660, 0 and 10 but not 32768, so samples are compared unsigned: as a signed number
    // 0x8000 would be negative and be raised as well. The level 65836 counts as 300 and raises
    // 258, 0 and 10.
    struct Case {
        const char* what;
        std::string bytes;
        int minimum;
        std::vector<uint16_t> heights;
    } cases[] = {
        {"whole file", std::string("\x02\x01\xff\xff\x34\x12\x00\x00\x0a\x00\x00\x80", 12), 0,
         {258, 65535, 4660, 0, 10, 32768}},
        {"minimum level in 16-bit steps", std::string("\x02\x01\xff\xff\x34\x12\x00\x00\x0a\x00\x00\x80", 12), 5000,
         {5000, 65535, 5000, 5000, 5000, 32768}},
        {"minimum level modulo 65536", std::string("\x02\x01\xff\xff\x34\x12\x00\x00\x0a\x00\x00\x80", 12), 65536 + 300,
         {300, 65535, 4660, 300, 300, 32768}},
    };
    for (const Case& c : cases) {
        ViewedTerrain fresh;
        dir.write("h16.raw", c.bytes);
        dir.write("kvarel.txt", "HEIGHT_MAP_16\nh16.raw\n3\n2\n" + std::to_string(c.minimum) + "\n");
        ASSERT_TRUE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress()))) << c.what;
        // Only one of the two map pointers is set at a time; hasHeightMap() answers for either.
        EXPECT_EQ(fresh.heightMap, nullptr) << c.what;
        ASSERT_NE(fresh.heightMap16, nullptr) << c.what;
        EXPECT_TRUE(fresh.hasHeightMap());
        EXPECT_EQ(fresh.heightMapSizeX, 3);
        EXPECT_EQ(fresh.heightMapSizeZ, 2);
        EXPECT_EQ(std::vector<uint16_t>(fresh.heightMap16, fresh.heightMap16 + 6), c.heights) << c.what;
    }
    EXPECT_TRUE(log.boxes.empty());
}

TEST_F(DescriptionFixture, EitherMapKindReplacesTheOther) {
    dir.write("h16.raw", std::string("\x10\x27\x30\x75", 4));  // 10000, 30000
    // The 8-bit map comes first here and the 16-bit one first in the next description, so the
    // replacement is checked in both directions.
    ASSERT_TRUE(read(std::string(Heights) + "HEIGHT_MAP_16\nh16.raw\n2\n1\n0\n"));
    EXPECT_EQ(terrain.heightMap, nullptr);
    ASSERT_NE(terrain.heightMap16, nullptr);
    EXPECT_EQ(terrain.heightMap16[1], 30000);
    EXPECT_EQ(terrain.heightMapSizeX, 2);
    ViewedTerrain bytes;
    dir.write("kvarel.txt", "HEIGHT_MAP_16\nh16.raw\n2\n1\n0\n" + std::string(Heights));
    ASSERT_TRUE(shown(readDescriptionFile(bytes, bytes.textures, "", "kvarel.txt", LoadProgress())));
    EXPECT_EQ(bytes.heightMap16, nullptr);
    ASSERT_NE(bytes.heightMap, nullptr);
    EXPECT_EQ(bytes.heightMapSizeX, 4);
    // Intervals need a map of either kind before them. The bound 100 stands for 25700 16-bit
    // steps; columns 0 ... 3 of the 8 cells take sample 0, columns 4 ... 7 sample 1.
    ViewedTerrain generated;
    dir.write("kvarel.txt", std::string(Settings) + "HEIGHT_MAP_16\nh16.raw\n2\n1\n0\n" + Intervals);
    ASSERT_TRUE(shown(readDescriptionFile(generated, generated.textures, "", "kvarel.txt", LoadProgress())));
    ASSERT_NE(generated.textureMap, nullptr);
    // 100 * 257 = 25700: the sample 10000 lies below it and takes texture 0, the sample 30000
    // above it and takes texture 1.
    EXPECT_EQ(generated.textureMap[3], 0);
    EXPECT_EQ(generated.textureMap[4], 1);
}

TEST_F(DescriptionFixture, TextureSlots) {
    // Indices outside the slots load nothing; 255 slots are the most.
    ASSERT_TRUE(read("TEXTURE\n2\n5\nfive.bmp\n-1\nminus.bmp\n3\nthree.bmp\nEND\n"));
    // The highest index 2 makes three slots, 0 to 2, so 5, -1 and 3 all miss. None of the three
    // files exists, yet the reading succeeds, since a file for an index outside is not opened.
    EXPECT_EQ(terrain.textureCount, 3u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(terrain.textures.names[i], 0u);
    ViewedTerrain most;
    dir.write("kvarel.txt", "TEXTURE\n254\nEND\n");
    ASSERT_TRUE(shown(readDescriptionFile(most, most.textures, "", "kvarel.txt", LoadProgress())));
    EXPECT_EQ(most.textureCount, 255u);
    ASSERT_NE(most.textures.names, nullptr);
    EXPECT_EQ(most.textures.names[254], 0u);
    ViewedTerrain tooMany;
    // Index 255 would make 256 slots, one too many. The section is then passed over without a
    // failure, unlike a negative highest index, which is rejected as unusable.
    dir.write("kvarel.txt", "TEXTURE\n255\n0\nx.bmp\nEND\n" + std::string(Settings));
    ASSERT_TRUE(shown(readDescriptionFile(tooMany, tooMany.textures, "", "kvarel.txt", LoadProgress())));
    EXPECT_EQ(tooMany.textures.names, nullptr);
    EXPECT_FLOAT_EQ(tooMany.worldSizeX, 400);  // the rest of the section was skipped line by line
    // An empty line inside the section ends the reading.
    ViewedTerrain cut;
    dir.write("kvarel.txt", "TEXTURE\n1\n\n" + std::string(Settings));
    ASSERT_TRUE(shown(readDescriptionFile(cut, cut.textures, "", "kvarel.txt", LoadProgress())));
    // Had the empty line merely been skipped, the settings behind it would have been read.
    EXPECT_FLOAT_EQ(cut.worldSizeX, 0);
    EXPECT_TRUE(log.boxes.empty());
}

TEST_F(DescriptionFixture, ASectionGivenTwiceReplacesTheFirst) {
    dir.write("g.raw", std::string("\x05\x06", 2));
    // h.raw has 8 bytes where a texture map of 2 x 2 takes 4; a longer file is accepted here,
    // while a height map of the wrong length is refused.
    ASSERT_TRUE(read(std::string(Heights) + "HEIGHT_MAP\ng.raw\n2\n1\n0\n" + "TEXTURE\n4\nEND\nTEXTURE\n1\nEND\n" +
                     "TEXTURE_MAP\nh.raw\n2\n2\nTEXTURE_MAP\ng.raw\n2\n1\n"));
    EXPECT_EQ(terrain.heightMapSizeX, 2);
    EXPECT_EQ(terrain.heightMapSizeZ, 1);
    EXPECT_EQ(terrain.heightMap[1], 6);
    // Two slots from the second section alone; the five of the first are gone.
    EXPECT_EQ(terrain.textureCount, 2u);
    EXPECT_EQ(terrain.textureMapSizeZ, 1);
    EXPECT_EQ(terrain.textureMap[0], 5);
    // A later map section with sizes 0 drops the earlier map, so intervals can follow.
    ViewedTerrain regenerated;
    dir.write("kvarel.txt", std::string(Settings) + Heights + "TEXTURE_MAP\ng.raw\n2\n1\nTEXTURE_MAP\nx\n0\n0\n" + Intervals);
    ASSERT_TRUE(shown(readDescriptionFile(regenerated, regenerated.textures, "", "kvarel.txt", LoadProgress())));
    // 8 is the grid's column count, so this map was generated; the dropped file map was 2 wide.
    EXPECT_EQ(regenerated.textureMapSizeX, 8);
}

TEST_F(DescriptionFixture, UnusableValuesAreRejected) {
    const char* cases[][2] = {
        {"negative height-map width", "HEIGHT_MAP\nh.raw\n-4\n2\n0\n"},
        {"negative height-map depth", "HEIGHT_MAP\nh.raw\n4\n-2\n0\n"},
        {"empty height map", "HEIGHT_MAP\nh.raw\n0\n2\n0\n"},
        {"negative 16-bit height-map width", "HEIGHT_MAP_16\nh.raw\n-4\n2\n0\n"},
        {"empty 16-bit height map", "HEIGHT_MAP_16\nh.raw\n4\n0\n0\n"},
        {"negative texture-map width", "TEXTURE_MAP\nh.raw\n-1\n2\n"},
        {"negative texture-map depth", "TEXTURE_MAP\nh.raw\n2\n-3\n"},
        {"no grid columns", "TERRAIN_SETTING\n100\n100\n0\n8\n100\n1\n"},
        {"negative grid rows", "TERRAIN_SETTING\n100\n100\n8\n-8\n100\n1\n"},
        {"too many grid columns", "TERRAIN_SETTING\n100\n100\n65536\n8\n100\n1\n"},
        {"too many grid rows", "TERRAIN_SETTING\n100\n100\n8\n70000\n100\n1\n"},
        {"no texture slot", "TEXTURE\n-1\nEND\n"},
        {"highest texture index below -1", "TEXTURE\n-7\nEND\n"},
    };
    for (const auto& c : cases) {
        log.boxes.clear();
        ViewedTerrain fresh;
        // Good settings follow each bad section, but the rejection ends the reading. For the bad
        // grids the keyword therefore appears twice, and the second, usable section does not
        // rescue the first.
        dir.write("kvarel.txt", std::string(c[1]) + Settings);
        EXPECT_FALSE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress()))) << c[0];
        expectOnlyInitialisationError();
        EXPECT_EQ(fresh.textures.names, nullptr) << c[0];
    }
    // The largest grid the runs can address passes the bounds; its 240 GB of arrays are
    // then refused for the memory, not as unusable.
    log.boxes.clear();
    EXPECT_FALSE(read("TERRAIN_SETTING\n100\n100\n65535\n65535\n100\n1\n"));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].caption, "Malo pamete");
    log.boxes.clear();
    // 65535 x 16 is 1048560 cells, which memory holds. 65535 columns are thus accepted, while the
    // 65536 in the table above are one too many. It is read into the terrain whose allocation has
    // just failed, so that one must still be usable.
    EXPECT_TRUE(read("TERRAIN_SETTING\n100\n100\n65535\n16\n100\n1\n"));
    EXPECT_TRUE(log.boxes.empty());
}

// A directory under the name counts as a file that cannot be opened.
TEST_F(DescriptionFixture, FilesThatCannotBeOpened) {
    // Relative paths land in the scratch directory, the current one since the fixture was built.
    std::filesystem::create_directories("maps/folder.raw");
    std::filesystem::create_directory("folder.txt");
    for (const char* path : {"absent.txt", "folder.txt"}) {
        ViewedTerrain fresh;
        EXPECT_FALSE(shown(readDescriptionFile(fresh, fresh.textures, "", path, LoadProgress()))) << path;
        // A missing description fails without a box; a missing map named inside one does show a
        // box, as the cases below check.
        EXPECT_TRUE(log.boxes.empty()) << path;
    }

    const char* cases[][2] = {{"HEIGHT_MAP\nmaps/none.raw\n4\n2\n0\n", "maps/none.raw"},
                              {"HEIGHT_MAP_16\nmaps/none16.raw\n4\n2\n0\n", "maps/none16.raw"},
                              {"TEXTURE_MAP\nnone.raw\n4\n2\n", "none.raw"},
                              {"HEIGHT_MAP\nmaps/folder.raw\n4\n2\n0\n", "maps/folder.raw"},
                              {"TEXTURE_MAP\nmaps/folder.raw\n4\n2\n", "maps/folder.raw"}};
    for (const auto& c : cases) {
        log.boxes.clear();
        ViewedTerrain fresh;
        dir.write("kvarel.txt", std::string(c[0]) + Settings);
        EXPECT_FALSE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress())));
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, "Nemozem otvorit subor !");
        // The caption is the path exactly as the description spells it, folder included.
        EXPECT_EQ(log.boxes[0].caption, c[1]);
        EXPECT_EQ(log.boxes[0].icon, IconError);
        EXPECT_FLOAT_EQ(fresh.worldSizeX, 0);
    }
}

TEST_F(DescriptionFixture, NoMemoryForAMap) {
    // The length has to fit the 4 x 2 samples declared, so that the reading gets as far as asking
    // for memory.
    dir.write("t.raw", std::string(8, '\0'));
    dir.write("t16.raw", std::string(16, '\0'));
    const char* cases[][2] = {{Heights, "Malo pamete pri alokovani vyskovej mapy"},
                              {"TEXTURE_MAP\nt.raw\n4\n2\n", "Malo pamete pre texturovu mapu"},
                              {"HEIGHT_MAP\nh.raw\n4\n2\n0\nTEXTURE_INTERVAL\n255-0\nEND\n",
                               "Malo pamete pre generovanu texturovu mapu"},
                              {"HEIGHT_MAP_16\nt16.raw\n4\n2\n0\n", "Malo pamete pri alokovani vyskovej mapy"}};
    for (int i = 0; i < 4; i++) {
        log.boxes.clear();
        ViewedTerrain fresh;
        dir.write("kvarel.txt", std::string(cases[i][0]) + Settings);
        CallsToFail = i == 2 ? 1 : 0;  // the generated map is the second allocation
        // Remains set when the test ends; the StartState listener in test_main.cpp puts it back to
        // null. Between rounds it does no harm, as the counter is already below 0 once a call has
        // been refused.
        TerrainAllocationFails = FailChosenCall;
        EXPECT_FALSE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress()))) << cases[i][1];
        ASSERT_EQ(log.boxes.size(), 1u);
        EXPECT_EQ(log.boxes[0].text, "Chyba");
        // The text is the same for each map, and only the caption tells which allocation failed.
        EXPECT_EQ(log.boxes[0].caption, cases[i][1]);
        EXPECT_EQ(log.boxes[0].icon, IconError);
        EXPECT_FLOAT_EQ(fresh.worldSizeX, 0);
    }
}

TEST_F(DescriptionFixture, ATextureThatFailsToLoadStopsTheReading) {
    // Slot 0 is one of the two slots, so this file is really loaded, unlike those at the outside
    // indices in TextureSlots, and its failure ends the reading before the settings.
    ASSERT_FALSE(read("TEXTURE\n1\n0\nground.png\nEND\n" + std::string(Settings)));
    EXPECT_TRUE(log.boxes.empty());  // an unknown extension shows nothing
    EXPECT_FLOAT_EQ(terrain.worldSizeX, 0);
}

TEST_F(DescriptionFixture, TexturesAreLoadedIntoTheirSlotsAndDeletedWithTheTerrain) {
    // Declared before the terrains, so that it is destroyed after them: deleting textures and
    // asking glIsTexture both need a current context.
    GlContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    // The files lie in data/ while the description names them without a folder: the texture loader
    // looks there by itself.
    dir.write("data/grass.bmp", tinyBmp());
    dir.write("data/rock.bmp", tinyBmp());
    std::vector<GLuint> names;
    {
        ViewedTerrain loaded;
        // Highest index 3, so four slots; files are given for 2 and 0, in any order, and slots 1
        // and 3 keep the name 0.
        dir.write("kvarel.txt", "TEXTURE\n3\n2\ngrass.bmp\n0\nrock.bmp\nEND\n");
        ASSERT_TRUE(shown(readDescriptionFile(loaded, loaded.textures, "", "kvarel.txt", LoadProgress())));
        EXPECT_NE(loaded.textures.names[0], 0u);
        EXPECT_EQ(loaded.textures.names[1], 0u);
        EXPECT_NE(loaded.textures.names[2], 0u);
        EXPECT_EQ(loaded.textures.names[3], 0u);
        // Copied out, because the array of names goes with the terrain at the end of the block.
        names = {loaded.textures.names[0], loaded.textures.names[2]};
        for (GLuint name : names) EXPECT_TRUE(glIsTexture(name));

        // A second TEXTURE section deletes the textures of the first: only the two above live.
        ViewedTerrain replaced;
        dir.write("kvarel.txt", "TEXTURE\n0\n0\ngrass.bmp\nEND\nTEXTURE\n0\nEND\n");
        ASSERT_TRUE(shown(readDescriptionFile(replaced, replaced.textures, "", "kvarel.txt", LoadProgress())));
        EXPECT_EQ(replaced.textures.names[0], 0u);
        int live = 0;
        // The replaced terrain no longer knows the name of its first texture, so the live names
        // are counted instead: the two of `loaded`, and no third.
        for (GLuint name = 1; name < 100; name++) live += glIsTexture(name) ? 1 : 0;
        EXPECT_EQ(live, 2);
    }
    // The block has ended and with it the terrain, while the context is still current; the
    // textures must have gone with the terrain.
    for (GLuint name : names) EXPECT_FALSE(glIsTexture(name));
    EXPECT_TRUE(log.boxes.empty());
}

// A read takes at most 299 characters, the line end counted as one, CR LF as much as LF:
// the rest of a longer line is read as a line of its own, and the line end after exactly
// 299 characters is then an empty line.
TEST_F(DescriptionFixture, LongLinesAreReadIn299CharacterPieces) {
    // One word that is no keyword, so a piece made of it is skipped as an unknown line.
    const std::string filler(299, 'x');
    struct Case {
        const char* what;
        std::string text;
        // 299 characters fill one read, so a keyword right behind them begins the next and is
        // recognised; after 300 that read begins with the leftover x, and xTERRAIN_SETTING is
        // unknown. With a line end, 298 + 1 fits one read. After 299 the line end is left over as
        // an empty line, which stops the reading; after 300 the leftover is an x and its line end,
        // which is merely skipped.
        bool settingsRead;
    } cases[] = {
        {"a keyword after 299 characters", filler + std::string(Settings), true},
        {"a keyword after 300 characters", filler + "x" + Settings, false},
        {"a line of 298 characters", filler.substr(1) + "\n" + Settings, true},
        {"a line of exactly 299 characters", filler + "\n" + Settings, false},
        {"a line of 300 characters", filler + "x\n" + Settings, true},
    };
    for (const Case& c : cases) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (crlf ? ", CR LF" : ", LF"));
            ViewedTerrain fresh;
            // The expectations are the same for both line ends: were CR LF counted as two
            // characters, the line of 298 would no longer fit one read.
            dir.write("kvarel.txt", crlf ? withCrlf(c.text) : c.text);
            // True in the cases that miss the settings as well: neither an unknown word nor an
            // empty line is a failure.
            EXPECT_TRUE(shown(readDescriptionFile(fresh, fresh.textures, "", "kvarel.txt", LoadProgress())));
            EXPECT_EQ(fresh.worldSizeX == 400, c.settingsRead);
        }
    }
}
