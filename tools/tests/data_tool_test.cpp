// The data tool: the default data set it writes (byte for byte the committed data/,
// read back by the viewer's own readers) and the import of user height maps.

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "app/settings.h"
#include "data_set.h"
#include "height_import.h"
#include "image/image.h"
#include "octree/octree.h"
#include "skybox/sky_box.h"
#include "sky.h"
#include "terrain/terrain.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

std::string firstWord(const std::string& line)
{
    return line.substr(0, line.find_first_of(" \t"));
}

std::set<std::string> fileNames(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

uint32_t littleEndian(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The default set made once into a scratch directory for all default-set tests.
class DefaultSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = new ScratchDir();
        std::string error;
        ok = writeDefaultDataSet("data", error);
        EXPECT_TRUE(ok) << error;
    }
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ok); }

    static ScratchDir* scratch;
    static bool ok;
};

ScratchDir* DefaultSet::scratch = nullptr;
bool DefaultSet::ok = false;

const std::vector<std::string> GroundTextures = {"sand.jpg", "grass.jpg", "earth.bmp", "rock.jpg", "snow.jpg"};

}  // namespace

TEST_F(DefaultSet, RegeneratesTheCommittedDataByteForByte)
{
    std::string committed = sourceDir() + "/data";
    std::set<std::string> expected = fileNames(committed);
    expected.erase("kvarel.oct");  // written by the viewer, not by the tool
    EXPECT_EQ(fileNames("data"), expected);
    for (const std::string& name : expected)
        EXPECT_TRUE(readFile("data/" + name) == readFile(committed + "/" + name)) << name << " differs";

    std::string error;
    ASSERT_TRUE(writeDefaultDataSet("again", error)) << error;
    for (const std::string& name : expected)
        EXPECT_TRUE(readFile("again/" + name) == readFile("data/" + name)) << name << " differs between runs";
}

TEST_F(DefaultSet, SettingsAreReadAsWritten)
{
    for (const std::string& line : lines(readFile("data/init.txt"))) EXPECT_LT(line.size(), 99u) << line;
    DisplaySettings = DisplaySettingsRecord();
    UiLanguage.english = false;
    EXPECT_TRUE(readSettings("data/init.txt"));  // fullscreen M: ask at start
    EXPECT_EQ(DisplaySettings.width, 800);
    EXPECT_EQ(DisplaySettings.height, 600);
    EXPECT_EQ(DisplaySettings.colorbit, 24);
    EXPECT_TRUE(UiLanguage.english);
    DisplaySettings = DisplaySettingsRecord();
}

TEST_F(DefaultSet, DescriptionFollowsTheLineGrammar)
{
    std::vector<std::string> text = lines(readFile("data/kvarel.txt"));
    std::vector<std::string> words;
    for (const std::string& line : text) {
        ASSERT_FALSE(line.empty()) << "an empty line ends the reading";
        ASSERT_TRUE(line[0] != ' ' && line[0] != '\t') << line;
        EXPECT_LT(line.size(), 299u);
        words.push_back(firstWord(line));
    }
    std::vector<std::string> expected = {"TERRAIN_SETTING", "256", "256", "256", "256", "100", "0.2",
                                         "HEIGHT_MAP", "data/height_map.raw", "257", "257", "0",
                                         "TEXTURE", "4"};
    for (size_t i = 0; i < GroundTextures.size(); ++i) {
        expected.push_back(std::to_string(i));
        expected.push_back(GroundTextures[i]);
    }
    expected.insert(expected.end(), {"END", "TEXTURE_INTERVAL", "40-0", "100-1", "150-2", "205-3", "255-4", "END",
                                     "ENDFILE"});
    EXPECT_EQ(words, expected);
    for (const std::string& name : GroundTextures) EXPECT_TRUE(fs::exists("data/" + name)) << name;
}

TEST_F(DefaultSet, HeightMapHasItsDeclaredSizeAndEveryBand)
{
    std::string heights = readFile("data/height_map.raw");
    ASSERT_EQ(heights.size(), 257u * 257u);
    std::vector<int> histogram(256, 0);
    for (char c : heights) ++histogram[static_cast<uint8_t>(c)];
    EXPECT_GT(histogram[0], 0);
    EXPECT_GT(histogram[255], 0);
    auto share = [&](int low, int high) {
        int count = 0;
        for (int h = low; h <= high; ++h) count += histogram[h];
        return static_cast<double>(count) / heights.size();
    };
    // The texture bands and the fog slabs all cover a fair part of the map.
    for (auto band : std::vector<std::pair<int, int>>{{0, 40}, {41, 100}, {101, 150}, {151, 205}, {206, 255},
                                                      {30, 50}, {50, 75}, {75, 100}, {100, 125}, {210, 255}})
        EXPECT_GT(share(band.first, band.second), 0.02) << band.first << " ... " << band.second;
}

TEST_F(DefaultSet, BmpFilesHaveTwentyFourBitInfoHeaders)
{
    for (const char* name : {"data/font.bmp", "data/earth.bmp"}) {
        SCOPED_TRACE(name);
        std::string bmp = readFile(name);
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(littleEndian(bmp, 2, 4), bmp.size());
        EXPECT_EQ(littleEndian(bmp, 10, 4), 54u);
        EXPECT_EQ(littleEndian(bmp, 14, 4), 40u);
        EXPECT_EQ(littleEndian(bmp, 18, 4), 256u);
        EXPECT_EQ(littleEndian(bmp, 22, 4), 256u);
        EXPECT_EQ(littleEndian(bmp, 26, 2), 1u);
        EXPECT_EQ(littleEndian(bmp, 28, 2), 24u);
        EXPECT_EQ(littleEndian(bmp, 30, 4), 0u);
        EXPECT_EQ(bmp.size(), 54u + 256u * 256u * 3u);
    }
}

namespace {

struct Decoded {
    RgbImage* image = nullptr;
    explicit Decoded(RgbImage* i) : image(i) {}
    ~Decoded() { freeImage(image); }
    // Rows from the top, as the pictures were made.
    const uint8_t* pixel(int x, int y) const
    {
        return image->pixels + (static_cast<size_t>(image->height - 1 - y) * image->width + x) * 3;
    }
};

RgbImage* decodeByName(const std::string& path)
{
    bool bmp = path.compare(path.size() - 4, 4, ".bmp") == 0;
    return bmp ? loadBmpImage(path.c_str()) : decodeJpegFile(path.c_str());
}

double meanDifference(const Decoded& a, int ax, int ay, int adx, int ady, const Decoded& b, int bx, int by, int bdx,
                      int bdy, int count)
{
    double sum = 0;
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(a.pixel(ax + k * adx, ay + k * ady)[c] - b.pixel(bx + k * bdx, by + k * bdy)[c]);
    return sum / (3.0 * count);
}

}  // namespace

TEST_F(DefaultSet, GroundTexturesDecodeAndTile)
{
    MessageBoxLog boxes;
    for (const std::string& name : GroundTextures) {
        SCOPED_TRACE(name);
        Decoded t(decodeByName("data/" + name));
        ASSERT_NE(t.image, nullptr);
        ASSERT_EQ(t.image->width, 256);
        ASSERT_EQ(t.image->height, 256);
        // Across the wrap the image changes no more than between neighbouring pixels.
        double inside = meanDifference(t, 0, 0, 0, 1, t, 1, 0, 0, 1, 256);
        EXPECT_LT(meanDifference(t, 255, 0, 0, 1, t, 0, 0, 0, 1, 256), inside * 1.5 + 2);
        inside = meanDifference(t, 0, 0, 1, 0, t, 0, 1, 1, 0, 256);
        EXPECT_LT(meanDifference(t, 0, 255, 1, 0, t, 0, 0, 1, 0, 256), inside * 1.5 + 2);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(DefaultSet, FontCellsHoldTheGlyphsOfBothSets)
{
    MessageBoxLog boxes;
    Decoded font(loadBmpImage("data/font.bmp"));
    ASSERT_NE(font.image, nullptr);
    ASSERT_EQ(font.image->width, 256);
    ASSERT_EQ(font.image->height, 256);
    auto inked = [&](int glyph, int fromX, int toX) {
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = fromX; x < toX; ++x) count += font.pixel(glyph % 16 * 16 + x, glyph / 16 * 16 + y)[0] > 128;
        return count;
    };
    for (int glyph = 0; glyph < 256; ++glyph) EXPECT_EQ(inked(glyph, 11, 16), 0) << "glyph " << glyph;
    for (int code = 33; code < 127; ++code) {
        EXPECT_GT(inked(code - 32, 0, 11), 0) << "set 0, code " << code;
        EXPECT_GT(inked(96 + code, 0, 11), 0) << "set 1, code " << code;
    }
    EXPECT_EQ(inked(0, 0, 16), 0);    // space
    EXPECT_EQ(inked(128, 0, 16), 0);  // space of set 1
    EXPECT_GT(inked(96 + 'W', 0, 11), inked('W' - 32, 0, 11));  // set 1 is the bold face
    // A capital stands on the baseline: ink in the upper rows, none below them.
    int lowest = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 11; ++x)
            if (font.pixel(('E' - 32) % 16 * 16 + x, ('E' - 32) / 16 * 16 + y)[0] > 128) lowest = y;
    EXPECT_GE(lowest, 10);
    EXPECT_LE(lowest, 12);
}

TEST_F(DefaultSet, SkyBoxFileStaysInTheReadSubset)
{
    std::vector<std::string> text = lines(readFile("data/sky_box_jpg.dxf"));
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text[0], "0");
    EXPECT_EQ(text[1], "SECTION");
    EXPECT_EQ(text.back(), "EOF");
    const char* codes[] = {"10", "20", "30", "11", "21", "31", "12", "22", "32", "13", "23", "33"};
    int faces = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != "3DFACE") continue;
        ++faces;
        ASSERT_LT(i + 3 + 24, text.size());
        EXPECT_EQ(text[i + 1], "8");
        EXPECT_EQ(text[i + 2].substr(text[i + 2].size() - 4), "_jpg");
        double length = 0;
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(text[i + 3 + 2 * k], codes[k]);
            double value = std::atof(text[i + 4 + 2 * k].c_str());
            length += value * value;
            if (k % 3 == 2) {
                EXPECT_LT(std::sqrt(length), 100.0);  // inside the clipping distance
                length = 0;
            }
        }
    }
    EXPECT_EQ(faces, 6);
}

// The reader gives each face's corners; corner 0 is drawn with the image's
// bottom-left, 1 bottom-right, 2 top-right and 3 top-left. From the centre each
// corner must lie in the direction the image's corner pixel was painted for.
TEST_F(DefaultSet, SkyBoxShowsEveryImageUprightFromInside)
{
    GlContext gl;
    ASSERT_TRUE(gl.ok());
    MessageBoxLog boxes;
    SkyBox sky;
    EXPECT_TRUE(sky.loadSkyBox("data/sky_box_jpg.dxf"));
    EXPECT_TRUE(boxes.boxes.empty());
    const int size = 512;
    const double pixelAngle = 3.14159265 / 2 / size;
    int layers = 0;
    for (const SkyFaceFrame& frame : skyFaceFrames()) {
        SCOPED_TRACE(frame.name);
        const SkyLayer* layer = nullptr;
        for (const SkyLayer& l : sky.layers)
            if (l.faceCount > 0 && frame.name + ".jpg" == l.name) layer = &l;
        ASSERT_NE(layer, nullptr);
        ++layers;
        EXPECT_EQ(layer->textured, 1);
        ASSERT_EQ(layer->faceCount, 1u);
        const SkyFace& face = layer->faces[0];
        const int pixels[4][2] = {{0, size - 1}, {size - 1, size - 1}, {size - 1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k) {
            Vec3 c = face.corners[k];
            double length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
            Direction d = pixelDirection(frame, pixels[k][0], pixels[k][1], size);
            double cosine = (c.x * d.x + c.y * d.y + c.z * d.z) / length;
            EXPECT_GT(cosine, std::cos(2 * pixelAngle)) << "corner " << k;
        }
        // Inward: the normal points back at the eye.
        EXPECT_NEAR(face.normal.x, -frame.centre.x, 1e-6);
        EXPECT_NEAR(face.normal.y, -frame.centre.y, 1e-6);
        EXPECT_NEAR(face.normal.z, -frame.centre.z, 1e-6);
    }
    EXPECT_EQ(layers, 6);
    sky.releaseSkyBox();
}

// Each edge pixel of a face is compared with the pixel of the neighbouring face just
// across the edge, found through the view directions both images were painted for.
TEST_F(DefaultSet, SkyFacesMeetWithoutSeams)
{
    MessageBoxLog boxes;
    const int size = 512;
    std::map<std::string, Decoded*> images;
    for (const SkyFaceFrame& frame : skyFaceFrames()) {
        images[frame.name] = new Decoded(decodeJpegFile(("data/" + frame.name + ".jpg").c_str()));
        ASSERT_NE(images[frame.name]->image, nullptr);
        ASSERT_EQ(images[frame.name]->image->width, size);
    }
    double worst = 0;
    for (const SkyFaceFrame& a : skyFaceFrames()) {
        for (int k = 0; k < size; ++k) {
            const int edge[4][2] = {{size - 1, k}, {0, k}, {k, 0}, {k, size - 1}};
            const int outward[4][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
            for (int e = 0; e < 4; ++e) {
                Direction d = pixelDirection(a, edge[e][0], edge[e][1], size);
                // One pixel further on, past the edge.
                double step = 2.0 / size;
                Direction across{d.x + step * (outward[e][0] * a.right.x - outward[e][1] * a.up.x),
                                 d.y + step * (outward[e][0] * a.right.y - outward[e][1] * a.up.y),
                                 d.z + step * (outward[e][0] * a.right.z - outward[e][1] * a.up.z)};
                const SkyFaceFrame* b = nullptr;
                double best = -1;
                for (const SkyFaceFrame& f : skyFaceFrames()) {
                    double t = across.x * f.centre.x + across.y * f.centre.y + across.z * f.centre.z;
                    if (t > best) {
                        best = t;
                        b = &f;
                    }
                }
                ASSERT_NE(b->name, a.name);
                double s = (across.x * b->right.x + across.y * b->right.y + across.z * b->right.z) / best;
                double t = (across.x * b->up.x + across.y * b->up.y + across.z * b->up.z) / best;
                int bx = static_cast<int>(std::floor((s + 1) / 2 * size));
                int by = static_cast<int>(std::floor((1 - t) / 2 * size));
                bx = bx < 0 ? 0 : (bx >= size ? size - 1 : bx);
                by = by < 0 ? 0 : (by >= size ? size - 1 : by);
                const uint8_t* p = images[a.name]->pixel(edge[e][0], edge[e][1]);
                const uint8_t* q = images[b->name]->pixel(bx, by);
                double difference = (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2])) / 3.0;
                worst = difference > worst ? difference : worst;
            }
        }
    }
    EXPECT_LT(worst, 12.0);
    for (auto& entry : images) delete entry.second;
}

TEST_F(DefaultSet, TerrainLoadsWithEveryTextureAndTransition)
{
    GlContext gl;
    ASSERT_TRUE(gl.ok());
    MessageBoxLog boxes;
    MaxCellsPerLeaf = 0;
    {
        Terrain terrain;
        ASSERT_TRUE(terrain.load("data/kvarel.txt"));
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(terrain.heightMapSizeX, 257);
        EXPECT_EQ(terrain.heightMapSizeZ, 257);
        EXPECT_EQ(terrain.cellsX, 256);
        EXPECT_EQ(terrain.cellsZ, 256);
        EXPECT_FLOAT_EQ(terrain.worldSizeX, 256);
        EXPECT_FLOAT_EQ(terrain.worldSizeZ, 256);
        EXPECT_FLOAT_EQ(terrain.heightScale, 0.2f);
        EXPECT_EQ(MaxCellsPerLeaf, 100);
        ASSERT_EQ(terrain.textureCount, 5u);
        for (uint32_t t = 0; t < terrain.textureCount; ++t) {
            EXPECT_NE(terrain.textures[t], 0u) << "texture " << t;
            size_t cells = 0;
            for (int r = 0; r < terrain.cellsZ; ++r) cells += terrain.transitions[t * terrain.cellsZ + r].size();
            EXPECT_GT(cells, 50u) << "transition cells of texture " << t;
        }
        EXPECT_EQ(terrain.fogLayers.size(), 5u);
    }
    EXPECT_TRUE(fs::exists("data/kvarel.oct"));
}

// ---- import ----

namespace {

// A greyscale (or RGB, for the rejection case) PNG through the libpng writer.
std::string pngBytes(int width, int height, int bitDepth, int colourType, const std::vector<unsigned>& samples)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "PNG writing failed";
        return "";
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    const int bytesPerSample = bitDepth / 8;
    std::vector<png_byte> row(static_cast<size_t>(width) * channels * bytesPerSample);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * channels; ++x) {
            unsigned v = samples[(static_cast<size_t>(y) * width * channels + x) % samples.size()];
            if (bytesPerSample == 2) {
                row[x * 2] = static_cast<png_byte>(v >> 8);
                row[x * 2 + 1] = static_cast<png_byte>(v & 0xff);
            } else {
                row[x] = static_cast<png_byte>(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string bigEndian16(const std::vector<unsigned>& samples)
{
    std::string out;
    for (unsigned v : samples) {
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xff));
    }
    return out;
}

std::string raw(const std::vector<unsigned>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

struct ImportCase {
    const char* name;
    std::string file;
    std::string expectedRaw;
};

}  // namespace

// Samples 3 x 2; 16-bit values scale as v x 255 / 65535, rounded.
TEST(ImportHeightMap, GreyImagesBecomeRawMapsAndDescriptions)
{
    const std::vector<unsigned> eight = {0, 1, 127, 128, 254, 255};
    const std::vector<unsigned> sixteen = {0, 128, 129, 32767, 65278, 65535};
    const std::string eightRaw = raw(eight);
    const std::string sixteenRaw = raw({0, 0, 1, 127, 254, 255});
    const std::vector<ImportCase> cases = {
        {"p5_8bit.pgm", "P5\n# made by the test\n3 2\n255\n" + eightRaw, eightRaw},
        {"p5_16bit.pgm", "P5 3 2 65535\n" + bigEndian16(sixteen), sixteenRaw},
        {"p2_8bit.pgm", "P2\n3 2\n255\n0 1 127\n128 254 255\n", eightRaw},
        {"p2_16bit.pgm", "P2 3 2 65535 0 128 129 32767 65278 65535", sixteenRaw},
        {"png_8bit.png", pngBytes(3, 2, 8, PNG_COLOR_TYPE_GRAY, eight), eightRaw},
        {"png_16bit.png", pngBytes(3, 2, 16, PNG_COLOR_TYPE_GRAY, sixteen), sixteenRaw},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        writeFile(c.name, c.file);
        std::string error;
        ASSERT_TRUE(importHeightMap(c.name, "data", ImportOptions(), error)) << error;
        std::string stem = std::string(c.name).substr(0, std::string(c.name).find('.'));
        EXPECT_EQ(readFile("data/" + stem + ".raw"), c.expectedRaw);
        std::vector<std::string> words;
        for (const std::string& line : lines(readFile("data/kvarel.txt"))) words.push_back(firstWord(line));
        std::vector<std::string> head(words.begin(), words.begin() + 14);
        EXPECT_EQ(head, (std::vector<std::string>{"TERRAIN_SETTING", "2", "1", "2", "1", "100", "0.2", "HEIGHT_MAP",
                                                  "data/" + stem + ".raw", "3", "2", "0", "TEXTURE", "4"}));
        EXPECT_EQ(words.back(), "ENDFILE");
        EXPECT_EQ(fileNames("data"), (std::set<std::string>{"kvarel.txt", stem + ".raw"}));
    }
}

TEST(ImportHeightMap, OptionsSetGridWorldAndHeightScale)
{
    ScratchDir scratch;
    writeFile("my map.pgm", "P5 3 2 255\n" + raw({1, 2, 3, 4, 5, 6}));
    fs::create_directory("data");
    writeFile("data/kvarel.oct", "stale");
    ImportOptions options;
    options.cellsX = 64;
    options.cellsZ = 32;
    options.worldSizeX = 1000;
    options.worldSizeZ = 500.5;
    options.heightScale = 1.5;
    std::string error;
    ASSERT_TRUE(importHeightMap("my map.pgm", "data", options, error)) << error;
    std::vector<std::string> words;
    for (const std::string& line : lines(readFile("data/kvarel.txt"))) words.push_back(firstWord(line));
    std::vector<std::string> head(words.begin(), words.begin() + 11);
    EXPECT_EQ(head, (std::vector<std::string>{"TERRAIN_SETTING", "1000", "500.5", "64", "32", "100", "1.5",
                                              "HEIGHT_MAP", "data/my_map.raw", "3", "2"}));
    EXPECT_FALSE(fs::exists("data/kvarel.oct"));  // the cache of the old relief is gone
    EXPECT_EQ(readFile("data/my_map.raw"), raw({1, 2, 3, 4, 5, 6}));
}

TEST(ImportHeightMap, BadImagesFailWithOneLineAndWriteNothing)
{
    std::string png = pngBytes(16, 16, 8, PNG_COLOR_TYPE_GRAY, {10, 200, 30, 7});
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"colour.png", pngBytes(3, 2, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3})},
        {"truncated.png", png.substr(0, png.size() * 2 / 3)},
        {"colour.ppm", "P6 3 2 255\n" + std::string(18, 'x')},
        {"truncated_p5.pgm", "P5 3 2 255\n" + raw({1, 2, 3, 4, 5})},
        {"truncated_p2.pgm", "P2 3 2 255 1 2 3 4 5"},
        {"bad_header.pgm", "P5 3\n"},
        {"above_max.pgm", "P2 2 2 15 1 2 3 16"},
        {"tiny.pgm", "P5 1 1 255\n" + raw({9})},
        {"text.png", "this is no image at all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ScratchDir scratch;
        writeFile(c.first, c.second);
        fs::create_directory("data");
        writeFile("data/kvarel.txt", "old");
        std::string error;
        EXPECT_FALSE(importHeightMap(c.first, "data", ImportOptions(), error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.find(c.first), 0u) << error;
        EXPECT_EQ(readFile("data/kvarel.txt"), "old");
        EXPECT_EQ(fileNames("data"), std::set<std::string>{"kvarel.txt"});
    }
    ScratchDir scratch;
    std::string error;
    EXPECT_FALSE(importHeightMap("missing.png", "data", ImportOptions(), error));
    EXPECT_EQ(error.find("missing.png: cannot open"), 0u) << error;
    EXPECT_FALSE(fs::exists("data"));
}

TEST(DataToolCommand, ReportsABadImageInOneLineWithAFailingStatus)
{
    const char* tool = std::getenv("KVAREL_DATA_TOOL");
    ASSERT_NE(tool, nullptr);
    ScratchDir scratch;
    writeFile("colour.ppm", "P6 1 1 255\nabc");
    int status = std::system((std::string(tool) + " import colour.ppm out 2> errors.txt").c_str());
    EXPECT_NE(status, 0);
    std::vector<std::string> output = lines(readFile("errors.txt"));
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0], "kvarel-data: colour.ppm: not a greyscale image (a netpbm bitmap or colour image)");
    EXPECT_FALSE(fs::exists("out"));

    status = std::system((std::string(tool) + " import colour.ppm --cells 0 4 2> errors.txt").c_str());
    EXPECT_NE(status, 0);
    EXPECT_EQ(lines(readFile("errors.txt")).size(), 1u);
}
