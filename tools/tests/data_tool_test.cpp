// The data tool: the default data set it writes (byte for byte the committed data/,
// read back by the viewer's own readers) and the import of elevation rasters, written
// for the tests by GDAL itself.

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include "app/settings.h"
#include "data_set.h"
#include "format/jpeg.h"
#include "height_import.h"
#include "icon.h"
#include "image/image.h"
#include "landscape.h"
#include "nodata_fill.h"
#include "octree/octree.h"
#include "progress_line.h"
#include "skybox/sky_box.h"
#include "sky.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "support/test_support.h"
#include "support/viewed_terrain.h"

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
    UiLanguage.english = false;
    EXPECT_TRUE(readSettings("data/init.txt"));  // fullscreen M: ask at start
    EXPECT_EQ(DisplaySettings.width, 800);
    EXPECT_EQ(DisplaySettings.height, 600);
    EXPECT_EQ(DisplaySettings.colorbit, 24);
    EXPECT_TRUE(UiLanguage.english);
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
    LoadFailure failure;
    RgbImage* image = bmp ? loadBmpImage(path.c_str(), failure) : loadJpegImage(path.c_str(), failure);
    showLoadFailure(failure);
    return image;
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
    Decoded font(decodeByName("data/font.bmp"));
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
    LoadFailure failure;
    EXPECT_TRUE(sky.loadSkyBox("data/sky_box_jpg.dxf", "data/", failure));
    showLoadFailure(failure);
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
        images[frame.name] = new Decoded(decodeByName("data/" + frame.name + ".jpg"));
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
    {
        ViewedTerrain terrain;
        terrain.maxCellsPerLeaf = 0;
        ASSERT_TRUE(terrain.load(TerrainFiles(), terrain.textures, terrain.view, LoadProgress()));
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(terrain.heightMapSizeX, 257);
        EXPECT_EQ(terrain.heightMapSizeZ, 257);
        EXPECT_EQ(terrain.cellsX, 256);
        EXPECT_EQ(terrain.cellsZ, 256);
        EXPECT_FLOAT_EQ(terrain.worldSizeX, 256);
        EXPECT_FLOAT_EQ(terrain.worldSizeZ, 256);
        EXPECT_FLOAT_EQ(terrain.heightScale, 0.2f);
        EXPECT_EQ(terrain.maxCellsPerLeaf, 100);
        ASSERT_EQ(terrain.textureCount, 5u);
        for (uint32_t t = 0; t < terrain.textureCount; ++t) {
            EXPECT_NE(terrain.textures.names[t], 0u) << "texture " << t;
            size_t cells = 0;
            for (int r = 0; r < terrain.cellsZ; ++r) cells += terrain.transitions[t * terrain.cellsZ + r].size();
            EXPECT_GT(cells, 50u) << "transition cells of texture " << t;
        }
        EXPECT_EQ(terrain.fogLayers.size(), 5u);
    }
    EXPECT_TRUE(fs::exists("data/kvarel.oct"));
    fs::remove("data/kvarel.oct");  // the set's other tests compare data/ with what the tool writes
}

// ---- import ----

namespace {

// A raster that GDAL itself writes: the MEM driver holds the values and the named
// driver copies it to the file. NaN values are written as they are.
struct RasterFile {
    const char* driver;
    GDALDataType type;
    int width;
    int height;
    std::vector<double> values;  // row-major, top row first
    bool hasNoData = false;
    double noData = 0;
    const char* system = nullptr;  // "EPSG:..." with the transform below, or none
    std::array<double, 6> transform = {0, 1, 0, 0, 0, -1};
    const char* unit = "";  // the band's unit type
    double scale = 1, offset = 0;
    const char* creationOption = nullptr;  // for the named driver
};

void writeRaster(const std::string& path, const RasterFile& r)
{
    GDALAllRegister();
    GDALDatasetH memory = GDALCreate(GDALGetDriverByName("MEM"), "", r.width, r.height, 1, r.type, nullptr);
    ASSERT_NE(memory, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(memory, 1);
    std::vector<double> values = r.values;
    ASSERT_EQ(
        GDALRasterIO(band, GF_Write, 0, 0, r.width, r.height, values.data(), r.width, r.height, GDT_Float64, 0, 0),
        CE_None);
    if (r.hasNoData) GDALSetRasterNoDataValue(band, r.noData);
    GDALSetRasterUnitType(band, r.unit);
    GDALSetRasterScale(band, r.scale);
    GDALSetRasterOffset(band, r.offset);
    if (r.system) {
        OGRSpatialReferenceH system = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRSetFromUserInput(system, r.system), OGRERR_NONE);
        GDALSetSpatialRef(memory, system);
        OSRDestroySpatialReference(system);
        std::array<double, 6> transform = r.transform;
        GDALSetGeoTransform(memory, transform.data());
    }
    const char* options[] = {r.creationOption, nullptr};
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(r.driver), path.c_str(), memory, FALSE,
                                       const_cast<char**>(options), nullptr, nullptr);
    ASSERT_NE(copy, nullptr) << CPLGetLastErrorMsg();
    GDALClose(copy);
    GDALClose(memory);
}

// width x height values of f(column, row).
template <typename F>
std::vector<double> grid(int width, int height, F f)
{
    std::vector<double> values;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) values.push_back(f(i, j));
    return values;
}

// The samples of an imported height map, 8 or 16 bits a sample.
std::vector<int> samplesOf(const ImportedTerrain& t)
{
    std::vector<int> samples;
    const std::string& bytes = t.heightMap;
    if (t.description.heightMapBits == 8) {
        for (char c : bytes) samples.push_back(static_cast<uint8_t>(c));
    } else {
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
            samples.push_back(static_cast<uint8_t>(bytes[k]) | static_cast<uint8_t>(bytes[k + 1]) << 8);
    }
    return samples;
}

// Elevations above the lowest one, read back from the samples.
std::vector<double> reliefOf(const ImportedTerrain& t)
{
    const double step = (t.highest - t.lowest) / (t.description.heightMapBits == 8 ? 255 : 65535);
    std::vector<double> relief;
    for (int s : samplesOf(t)) relief.push_back(s * step);
    return relief;
}

bool convert(const std::string& path, const ImportOptions& options, ImportedTerrain& terrain, std::string& error)
{
    ProgressLine progress(path);
    return convertRaster(path, options, terrain, progress, error);
}

std::vector<std::string> descriptionWords(const std::string& text)
{
    std::vector<std::string> words;
    for (const std::string& line : lines(text)) words.push_back(firstWord(line));
    return words;
}

// Ground lengths of a degree on the WGS 84 ellipsoid (published tables).
const double LongitudeDegreeAt45 = 78846.835, LatitudeDegreeAt45 = 111132.954;
const double LongitudeDegreeAtEquator = 111319.491, LatitudeDegreeAtEquator = 110574.276;

const double Nan = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
    const char* file;
    RasterFile raster;
    int noDataColumn, noDataRow;  // a cell without data, all its neighbours with; -1: none
    int bits;
    double spacingX, spacingZ;  // metres between samples; 0: not georeferenced
};

// Six by five samples unless said otherwise; pixel sizes in the transforms.
std::vector<FormatCase> formatCases()
{
    const auto sixByFive = [](auto f) { return grid(6, 5, f); };
    std::vector<FormatCase> cases = {
        {"int16_nodata.tif",
         {"GTiff",
          GDT_Int16,
          6,
          5,
          sixByFive([](int i, int j) { return i == 2 && j == 2 ? -32768 : -50 + 43 * i + 197 * j; }),
          true,
          -32768,
          "EPSG:32632",
          {500000, 30, 0, 5500000, 0, -30}},
         2,
         2,
         16,
         30,
         30},
        {"uint16.tif",
         {"GTiff",
          GDT_UInt16,
          6,
          5,
          sixByFive([](int i, int j) { return 1000 + 300 * i + 7 * j; }),
          false,
          0,
          "EPSG:32632",
          {500000, 10, 0, 5500000, 0, -10}},
         -1,
         -1,
         16,
         10,
         10},
        {"int32_negative.tif",
         {"GTiff",
          GDT_Int32,
          6,
          5,
          sixByFive([](int i, int j) { return -400 + 60 * i + 13 * j; }),
          false,
          0,
          "EPSG:3857",
          {0, 25, 0, 0, 0, -25}},
         -1,
         -1,
         16,
         25,
         25},
        // Centred on 45 degrees north, 0.001 degrees a pixel; NaN without a no-data value.
        {"float32_nan.tif",
         {"GTiff",
          GDT_Float32,
          6,
          5,
          sixByFive([](int i, int j) { return i == 3 && j == 2 ? Nan : 0.25 + 0.5 * i + 0.125 * j; }),
          false,
          0,
          "EPSG:4326",
          {6, 0.001, 0, 45.0025, 0, -0.001}},
         3,
         2,
         16,
         0.001 * LongitudeDegreeAt45,
         0.001 * LatitudeDegreeAt45},
        {"float64.tif",
         {"GTiff",
          GDT_Float64,
          6,
          5,
          sixByFive([](int i, int j) { return i == 1 && j == 1 ? -9999 : 5.5 + 0.01 * i - 0.02 * j; }),
          true,
          -9999,
          "EPSG:32632",
          {500000, 1, 0, 5500000, 0, -1}},
         1,
         1,
         16,
         1,
         1},
        {"byte.tif",
         {"GTiff", GDT_Byte, 6, 5, sixByFive([](int i, int j) { return 10 + 20 * i + 7 * j; })},
         -1,
         -1,
         8,
         0,
         0},
        {"ascii.asc",
         {"AAIGrid",
          GDT_Int16,
          6,
          5,
          sixByFive([](int i, int j) { return i == 4 && j == 1 ? -9999 : 200 + 3 * i + 50 * j; }),
          true,
          -9999,
          "EPSG:32632",
          {500000, 20, 0, 5500000, 0, -20}},
         4,
         1,
         8,
         20,
         20},
        {"grey8.png", {"PNG", GDT_Byte, 6, 5, sixByFive([](int i, int j) { return 3 * i + 40 * j; })}, -1, -1, 8, 0, 0},
        {"grey16.png",
         {"PNG", GDT_UInt16, 6, 5, sixByFive([](int i, int j) { return 1000 * i + 9000 * j; })},
         -1,
         -1,
         16,
         0,
         0},
        {"grey8.pgm",
         {"PNM", GDT_Byte, 6, 5, sixByFive([](int i, int j) { return 255 - 10 * i - 30 * j; })},
         -1,
         -1,
         8,
         0,
         0},
        {"grey16.pgm",
         {"PNM", GDT_UInt16, 6, 5, sixByFive([](int i, int j) { return 60000 - 100 * i - 1000 * j; })},
         -1,
         -1,
         16,
         0,
         0},
    };
    // An SRTM tile of 3 arc seconds just north of the equator, no data in one cell.
    FormatCase hgt = {
        "N00E006.hgt",
        {"SRTMHGT",
         GDT_Int16,
         1201,
         1201,
         grid(1201, 1201, [](int i, int j) { return i == 600 && j == 300 ? -32768 : 100 + (i + j) % 500; }),
         true,
         -32768,
         "EPSG:4326",
         {6 - 0.5 / 1200, 1.0 / 1200, 0, 1 + 0.5 / 1200, 0, -1.0 / 1200}},
        600,
        300,
        16,
        LongitudeDegreeAtEquator * std::cos(0.5 * M_PI / 180) / 1200,
        LatitudeDegreeAtEquator / 1200};
    cases.push_back(hgt);
    return cases;
}

}  // namespace

// Every format turns into samples that give back each elevation within half a step,
// no-data cells into the mean of their four neighbours, and a description in true
// proportions: one world unit per cell, heights in the same unit.
TEST(ImportRaster, EveryFormatKeepsItsElevationsAndProportions)
{
    for (const FormatCase& c : formatCases()) {
        SCOPED_TRACE(c.file);
        ScratchDir scratch;
        writeRaster(c.file, c.raster);
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert(c.file, ImportOptions(), t, error)) << error;
        const RasterFile& r = c.raster;
        const WrittenDescription& d = t.description;

        std::vector<double> valid;
        for (size_t k = 0; k < r.values.size(); ++k)
            if (!(r.hasNoData && r.values[k] == r.noData) && !std::isnan(r.values[k])) valid.push_back(r.values[k]);
        const double lowest = *std::min_element(valid.begin(), valid.end());
        const double highest = *std::max_element(valid.begin(), valid.end());
        EXPECT_NEAR(t.lowest, lowest, 1e-4);
        EXPECT_NEAR(t.highest, highest, 1e-4);
        EXPECT_EQ(d.heightMapBits, c.bits);
        EXPECT_EQ(d.heightMapSizeX, r.width);
        EXPECT_EQ(d.heightMapSizeZ, r.height);
        EXPECT_EQ(d.cellsX, r.width - 1);
        EXPECT_EQ(d.cellsZ, r.height - 1);
        ASSERT_EQ(t.heightMap.size(), r.values.size() * (c.bits / 8));

        const double top = c.bits == 8 ? 255 : 65535;
        const double step = (highest - lowest) / top;
        const std::vector<double> relief = reliefOf(t);
        for (int j = 0; j < r.height; ++j) {
            for (int i = 0; i < r.width; ++i) {
                const size_t k = static_cast<size_t>(j) * r.width + i;
                double expected = r.values[k];
                if (i == c.noDataColumn && j == c.noDataRow)
                    expected = (r.values[k - 1] + r.values[k + 1] + r.values[k - r.width] + r.values[k + r.width]) / 4;
                ASSERT_NEAR(relief[k], expected - lowest, step / 2 * 1.001 + 1e-6) << i << "," << j;
            }
        }

        const bool georeferenced = c.spacingX > 0;
        EXPECT_EQ(t.georeferenced, georeferenced);
        EXPECT_EQ(t.notes.empty(), georeferenced);
        if (georeferenced) {
            EXPECT_NEAR(t.spacingX / c.spacingX, 1, 1e-4);
            EXPECT_NEAR(t.spacingZ / c.spacingZ, 1, 1e-4);
            const double unit = std::sqrt(c.spacingX * c.spacingZ);  // metres per world unit
            EXPECT_NEAR(d.worldSizeX / (d.cellsX * c.spacingX / unit), 1, 1e-4);
            EXPECT_NEAR(d.worldSizeZ / (d.cellsZ * c.spacingZ / unit), 1, 1e-4);
            EXPECT_NEAR(d.heightScale * top * unit / (highest - lowest), 1, 1e-4);
        } else {
            EXPECT_DOUBLE_EQ(d.worldSizeX, d.cellsX);
            EXPECT_DOUBLE_EQ(d.worldSizeZ, d.cellsZ);
            EXPECT_NEAR(d.heightScale * top, d.worldSizeX / 4, 1e-9);
        }
        std::vector<std::string> words = descriptionWords(descriptionFileText(d));
        EXPECT_EQ(words[7], c.bits == 8 ? "HEIGHT_MAP" : "HEIGHT_MAP_16");
        EXPECT_EQ(words[8], "data/" + rasterStem(c.file) + ".raw");
    }
}

// Projected cells of 30 m: the world is one unit a cell and a relief of 1003 m
// becomes 1003 / 30 units over the 65535 steps.
TEST(ImportRaster, HandWorkedDescriptionValues)
{
    ScratchDir scratch;
    writeRaster("int16_nodata.tif", formatCases()[0].raster);
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(convert("int16_nodata.tif", ImportOptions(), t, error)) << error;
    std::vector<std::string> words = descriptionWords(descriptionFileText(t.description));
    std::vector<std::string> head(words.begin(), words.begin() + 12);
    EXPECT_EQ(head, (std::vector<std::string>{"TERRAIN_SETTING", "5", "4", "5", "4", "100", "0.00051016",
                                              "HEIGHT_MAP_16", "data/int16_nodata.raw", "6", "5", "0"}));
    // The lowest elevation, -50 m at the top-left corner, is sample 0; the highest 65535.
    EXPECT_EQ(samplesOf(t).front(), 0);
    EXPECT_EQ(samplesOf(t).back(), 65535);

    ImportOptions options;
    options.exaggerate = 3;
    ImportedTerrain tall;
    ASSERT_TRUE(convert("int16_nodata.tif", options, tall, error)) << error;
    EXPECT_NEAR(tall.description.heightScale, 3 * 1003.0 / 65535 / 30, 1e-12);
    options.worldSizeX = 50;  // ten times the true width and depth: ten times the heights
    options.worldSizeZ = 40;
    ImportedTerrain wide;
    ASSERT_TRUE(convert("int16_nodata.tif", options, wide, error)) << error;
    EXPECT_DOUBLE_EQ(wide.description.worldSizeX, 50);
    EXPECT_NEAR(wide.description.heightScale, 30 * 1003.0 / 65535 / 30, 1e-12);
    options.heightScale = 0.5;
    ImportedTerrain given;
    ASSERT_TRUE(convert("int16_nodata.tif", options, given, error)) << error;
    EXPECT_DOUBLE_EQ(given.description.heightScale, 1.5);
}

// Stored values v stand for v x scale + offset in the band's unit: decimetres above
// 100 m, and feet (0.3048 m).
TEST(ImportRaster, ScaleOffsetAndFeetBecomeMetres)
{
    struct Case {
        const char* what;
        const char* unit;
        double scale, offset;
        double lowest, highest;
    } cases[] = {
        {"metres", "m", 1, 0, 10, 400},
        {"decimetres above 100 m", "m", 0.1, 100, 101, 140},
        {"feet", "ft", 1, 0, 3.048, 121.92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        RasterFile r = {"GTiff", GDT_Int16, 2, 2, {10, 400, 10, 10}};
        r.unit = c.unit;
        r.scale = c.scale;
        r.offset = c.offset;
        writeRaster("r.tif", r);
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", ImportOptions(), t, error)) << error;
        EXPECT_NEAR(t.lowest, c.lowest, 1e-4);
        EXPECT_NEAR(t.highest, c.highest, 1e-4);
    }
}

TEST(ImportRaster, SampleWidthFollowsTheLevelsOfRelief)
{
    struct Case {
        const char* what;
        GDALDataType type;
        double low, high;
        int bits;  // 0: chosen
        int expected;
    } cases[] = {
        {"256 whole levels", GDT_Int16, -100, 155, 0, 8}, {"257 whole levels", GDT_Int16, -100, 156, 0, 16},
        {"a fraction", GDT_Float32, 10, 10.5, 0, 16},     {"a flat raster", GDT_Float32, 7, 7, 0, 8},
        {"bytes asked for", GDT_Int16, 0, 4000, 8, 8},    {"16 bits asked for", GDT_Byte, 0, 20, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        writeRaster("r.tif", {"GTiff", c.type, 2, 2, {c.low, c.high, c.low, c.low}});
        ImportOptions options;
        options.bits = c.bits;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        EXPECT_EQ(t.description.heightMapBits, c.expected);
        const int top = c.expected == 8 ? 255 : 65535;
        EXPECT_EQ(samplesOf(t), (std::vector<int>{0, c.high > c.low ? top : 0, 0, 0}));
    }
}

// A 4 x 4 raster of 30 m pixels averaged into 1 x 1 cells: each of the 2 x 2 samples
// is the mean of its 2 x 2 block, without the no-data cells.
TEST(ImportRaster, CellsAverageBlocksWithoutTheirNoDataCells)
{
    const std::vector<double> values = {0, 2, 4, 6, 2, 4, 6, 8, 10, 12, 14, 16, 12, 14, 16, 18};
    struct Case {
        const char* what;
        GDALDataType type;
        double missing;  // the value put into the top-left block's last cell
        bool noDataValue;
        double topLeft;
    } cases[] = {
        {"full blocks", GDT_Int16, 4, false, 2},
        {"a no-data value", GDT_Int16, -999, true, 4.0 / 3},
        {"NaN without a no-data value", GDT_Float32, Nan, false, 4.0 / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        std::vector<double> v = values;
        v[5] = c.missing;
        writeRaster("r.tif", {"GTiff", c.type, 4, 4, v, c.noDataValue, -999, "EPSG:32632", {0, 30, 0, 0, 0, -30}});
        ImportOptions options;
        options.raster.samplesX = options.raster.samplesZ = 2;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        EXPECT_NEAR(t.lowest, c.topLeft, 1e-5);
        EXPECT_NEAR(t.highest, 16, 1e-5);
        const std::vector<double> relief = reliefOf(t);
        const double expected[4] = {c.topLeft, 6, 12, 16};
        const double step = (16 - c.topLeft) / (t.description.heightMapBits == 8 ? 255 : 65535);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(relief[k], expected[k] - c.topLeft, step / 2) << k;
        EXPECT_NEAR(t.spacingX, 60, 1e-9);
        EXPECT_EQ(t.description.cellsX, 1);
        EXPECT_NEAR(t.description.worldSizeX, 1, 1e-9);
    }
}

TEST(ImportRaster, WindowReadsOnlyItsPixels)
{
    ScratchDir scratch;
    writeRaster("r.tif", {"GTiff", GDT_Int16, 8, 6, grid(8, 6, [](int i, int j) { return i + 10 * j; })});
    ImportOptions options;
    options.raster.windowX = 2;
    options.raster.windowY = 1;
    options.raster.windowWidth = 4;
    options.raster.windowHeight = 3;
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
    EXPECT_EQ(t.description.heightMapSizeX, 4);
    EXPECT_EQ(t.description.heightMapSizeZ, 3);
    EXPECT_DOUBLE_EQ(t.lowest, 12);
    EXPECT_DOUBLE_EQ(t.highest, 35);
    const std::vector<double> relief = reliefOf(t);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(relief[j * 4 + i] + 12, (2 + i) + 10 * (1 + j), 23.0 / 510) << i << "," << j;
}

namespace {

// Cells of 30 m in UTM zone 32, north up.
const std::array<double, 6> ThirtyMetres = {500000, 30, 0, 5500000, 0, -30};

// The sample under the camera's start point, world (0, 8): the centre column, eight
// units south of the centre row.
size_t startSample(const WrittenDescription& d)
{
    const long column = std::lround((d.heightMapSizeX - 1) / 2.0);
    const long row = std::lround((d.heightMapSizeZ - 1) * (0.5 + 8 / d.worldSizeZ));
    return static_cast<size_t>(row * d.heightMapSizeX + column);
}

bool hasNote(const ImportedTerrain& t, const std::string& text)
{
    return std::any_of(t.notes.begin(), t.notes.end(),
                       [&](const std::string& note) { return note.find(text) != std::string::npos; });
}

}  // namespace

// 8 x 8 cells of 30 m rising 10 m a column (100 ... 170 m), four in the middle holding
// something that is no elevation, without a no-data value: they are no data, filled
// from the plane around them, and counted in a note.
TEST(ImportRaster, ValuesThatAreNoElevationsAreNoData)
{
    struct Case {
        const char* what;
        GDALDataType type;
        double odd;
        bool rangeGiven;
        double lowestValid, highestValid;
        double highest;
        const char* note;
    } cases[] = {
        {"a void of -9999", GDT_Int16, -9999, false, 0, 0, 170, "4 cells of -9999 or outside -12000 ... 9000 m taken as no data"},
        {"the lowest float", GDT_Float32, -3.4028234e38, false, 0, 0, 170, "4 cells of -9999 or outside -12000 ... 9000 m"},
        {"one huge float", GDT_Float32, 3e38, false, 0, 0, 170, "4 cells of -9999 or outside -12000 ... 9000 m"},
        {"a range asked for", GDT_Int16, 5000, true, 50, 150, 150, "20 cells outside 50 ... 150 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const auto odd = [](int i, int j) { return (i == 3 || i == 4) && (j == 3 || j == 4); };
        writeRaster("r.tif", {"GTiff", c.type, 8, 8,
                              grid(8, 8, [&](int i, int j) { return odd(i, j) ? c.odd : 100 + 10 * i; }), false, 0,
                              "EPSG:32632", ThirtyMetres});
        ImportOptions options;
        options.raster.validRangeGiven = c.rangeGiven;
        options.raster.lowestValid = c.lowestValid;
        options.raster.highestValid = c.highestValid;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        EXPECT_DOUBLE_EQ(t.lowest, 100);
        EXPECT_DOUBLE_EQ(t.highest, c.highest);
        EXPECT_TRUE(hasNote(t, c.note)) << (t.notes.empty() ? "no note" : t.notes[0]);
        EXPECT_EQ(t.filledCells, 4u);
        const std::vector<double> relief = reliefOf(t);
        const int width = t.description.heightMapSizeX;  // the cells above the range are cropped away
        EXPECT_EQ(width, c.rangeGiven ? 6 : 8);
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < width; ++i) ASSERT_NEAR(relief[j * width + i], 10 * i, 1) << i << "," << j;
    }
}

// 40 x 40 cells of 30 m, void but for an L of data: the top three rows and the left
// three columns of the 20 x 20 square inside a margin of 10. The crop keeps the square,
// whose start point has no data; columns and a row of no data added on the west and
// north put the nearest data under it.
TEST(ImportRaster, MostlyVoidRastersAreCroppedAndStartOverData)
{
    const int size = 40;
    const auto data = [](int i, int j) {
        return i >= 10 && i < 30 && j >= 10 && j < 30 && (i < 13 || j < 13);
    };
    const auto elevation = [](int i, int j) { return 100 + i + 40 * j; };
    struct Case {
        const char* what;
        bool crop;
        int width, height;
        size_t filled;
    } cases[] = {
        // The start point lies at (9.5, 17.5) in the box, the nearest data at (2, 17): 15
        // columns on the west and a row on the north put it there.
        {"cropped", true, 35, 21, 35 * 21 - 111},
        {"the whole extent", false, 40, 40, 1600 - 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        writeRaster("r.tif", {"GTiff", GDT_Int16, size, size,
                              grid(size, size, [&](int i, int j) { return data(i, j) ? elevation(i, j) : -32768; }),
                              true, -32768, "EPSG:32632", ThirtyMetres});
        ImportOptions options;
        options.raster.crop = c.crop;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        EXPECT_EQ(t.description.heightMapSizeX, c.width);
        EXPECT_EQ(t.description.heightMapSizeZ, c.height);
        EXPECT_EQ(t.filledCells, c.filled);
        EXPECT_EQ(t.samples, size_t(c.width) * c.height);
        EXPECT_NE(importSummary("r.tif", "r", t).find(" no-data cells filled from their neighbours (" +
                                                      decimalText(std::round(1000.0 * c.filled / t.samples) / 10) +
                                                      " %)"),
                  std::string::npos)
            << importSummary("r.tif", "r", t);
        if (c.crop) {
            EXPECT_TRUE(hasNote(t, "cropped to the 20 x 20 pixels at 10, 10"));
            EXPECT_NEAR(reliefOf(t)[startSample(t.description)] + t.lowest, elevation(12, 27), 0.01);
        }
    }
}

// A geographic mosaic from the equator to 80 degrees north, one degree a pixel: a
// window of its northern ten rows lies around 75 degrees north.
TEST(ImportRaster, AGeographicWindowTakesItsOwnCentreLatitude)
{
    ScratchDir scratch;
    writeRaster("r.tif", {"GTiff", GDT_Int16, 10, 80, grid(10, 80, [](int i, int j) { return i + j; }), false, 0,
                          "EPSG:4326", {0, 1, 0, 80, 0, -1}});
    ImportOptions options;
    options.raster.windowWidth = 10;
    options.raster.windowHeight = 10;
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
    // A degree of the parallel and of the meridian at 75 degrees on WGS 84.
    const double a = 6378137, e2 = 0.00669437999014, phi = 75 * M_PI / 180;
    const double w = 1 - e2 * std::sin(phi) * std::sin(phi);
    EXPECT_NEAR(t.spacingX / (M_PI / 180 * a * std::cos(phi) / std::sqrt(w)), 1, 1e-6);
    EXPECT_NEAR(t.spacingZ / (M_PI / 180 * a * (1 - e2) / std::pow(w, 1.5)), 1, 1e-6);
}

// A plane 5 x 5 pixels of 30 m rising 10 m a column and 3 m a row, imported into 16 x 16
// cells: every sample lies on the plane, a quarter pixel from the next, and no two
// neighbours are equal.
TEST(ImportRaster, CellsAboveTheResolutionInterpolate)
{
    ScratchDir scratch;
    writeRaster("r.tif", {"GTiff", GDT_Float32, 5, 5, grid(5, 5, [](int i, int j) { return 10 * i + 3 * j; }), false,
                          0, "EPSG:32632", ThirtyMetres});
    ImportOptions options;
    options.raster.samplesX = options.raster.samplesZ = 17;
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
    ASSERT_EQ(t.description.heightMapSizeX, 17);
    EXPECT_NEAR(t.spacingX, 7.5, 1e-9);
    EXPECT_NEAR(t.spacingZ, 7.5, 1e-9);
    const std::vector<double> relief = reliefOf(t);
    const std::vector<int> samples = samplesOf(t);
    int equal = 0;
    for (int j = 0; j < 17; ++j) {
        for (int i = 0; i < 17; ++i) {
            const size_t k = j * 17 + i;
            EXPECT_NEAR(relief[k], 10 * i / 4.0 + 3 * j / 4.0, 0.01) << i << "," << j;
            if (i > 0) equal += samples[k] == samples[k - 1];
            if (j > 0) equal += samples[k] == samples[k - 17];
        }
    }
    EXPECT_EQ(equal, 0);
}

// Row 0 of the height map is the north, column 0 the west, whatever the direction of the
// raster's rows and columns: a 4 x 3 raster rising 1 m a column eastwards and 10 m a
// row northwards.
TEST(ImportRaster, GeotransformSignsPutNorthFirst)
{
    const struct {
        const char* what;
        std::array<double, 6> transform;
        bool rowsSouthFirst, columnsEastFirst;
    } cases[] = {
        {"north up", {500000, 30, 0, 5500090, 0, -30}, false, false},
        {"south up", {500000, 30, 0, 5500000, 0, 30}, true, false},
        {"east first", {500120, -30, 0, 5500090, 0, -30}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        writeRaster("r.tif", {"GTiff", GDT_Int16, 4, 3, grid(4, 3, [&](int i, int j) {
                                  const int east = c.columnsEastFirst ? 3 - i : i;
                                  const int north = c.rowsSouthFirst ? j : 2 - j;
                                  return 100 + east + 10 * north;
                              }),
                              false, 0, "EPSG:32632", c.transform});
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", ImportOptions(), t, error)) << error;
        const std::vector<double> relief = reliefOf(t);
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(relief[j * 4 + i], i + 10 * (2 - j), 0.05) << i << "," << j;
        EXPECT_EQ(hasNote(t, "turned north up"), c.rowsSouthFirst || c.columnsEastFirst);
    }
}

// Ten by ten whole values 0 ... 99, once each: the shipped shares (22.1, 55.4, 82.5 and
// 96.2 %, so 23, 56, 83 and 97 values) put the tops of sand, grass, earth and rock at the
// values 22, 55, 82 and 96, samples 22 x 255 / 99 = 56.7, 141.7, 211.2 and 247.3 rounded.
// Bands asked for at 10, 20, 30 and 40 m end at the samples below 25.8, 51.5, 77.3 and
// 103.0; a band below the lowest elevation or above the highest covers nothing and is
// left out.
TEST(ImportRaster, BandsFollowTheDistributionOrTheElevationsAskedFor)
{
    ScratchDir scratch;
    writeRaster("r.tif", {"GTiff", GDT_Byte, 10, 10, grid(10, 10, [](int i, int j) { return 99 - (i + 10 * j); })});
    const struct {
        std::vector<double> bands;
        std::vector<std::string> lines;
    } cases[] = {
        {{}, {"57-0", "142-1", "211-2", "247-3", "255-4"}},
        {{10, 20, 30, 40}, {"25-0", "51-1", "77-2", "103-3", "255-4"}},
        {{-5, 20, 30, 200}, {"51-1", "77-2", "255-3"}},
    };
    for (const auto& c : cases) {
        ImportOptions options;
        options.bands = c.bands;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        std::vector<std::string> words = descriptionWords(descriptionFileText(t.description));
        auto start = std::find(words.begin(), words.end(), "TEXTURE_INTERVAL") + 1;
        EXPECT_EQ(std::vector<std::string>(start, start + c.lines.size()), c.lines);
        EXPECT_EQ(start[c.lines.size()], "END");
    }
}

// A 16-bit top q is written as (q + 0.5) / 257, which the viewer's 257 x bound puts
// between q and q + 1: read back from the description by the viewer, q falls in its band
// and q + 1, one step higher, in the next. The raster holds every sample 0 ... 65535 once
// (quarter metres, four samples a metre). The shipped shares of the 65536 samples end at
// 14483, 36306, 54067 and 63045 (14484 samples are the first 22.1 %, and so on); the
// elevations asked for lie half a sample above 10000, 20000, 40000 and 65534.
TEST(ImportRaster, SixteenBitBoundsSeparateNeighbouringSamples)
{
    ScratchDir scratch;
    writeRaster("r.tif",
                {"GTiff", GDT_Float32, 256, 256, grid(256, 256, [](int i, int j) { return (i + 256 * j) * 0.25; })});
    const struct {
        const char* what;
        std::vector<double> bands;
        std::array<int, 4> tops;
    } cases[] = {
        {"the shipped shares", {}, {14483, 36306, 54067, 63045}},
        {"elevations asked for", {2500.125, 5000.125, 10000.125, 16383.625}, {10000, 20000, 40000, 65534}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImportOptions options;
        options.bands = c.bands;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        ASSERT_EQ(t.description.heightMapBits, 16);
        // One row of cells over the samples q and q + 1 of every top.
        Terrain terrain;
        terrain.cellsX = terrain.heightMapSizeX = 8;
        terrain.cellsZ = terrain.heightMapSizeZ = 1;
        terrain.heightMap16 = new uint16_t[8];
        for (int k = 0; k < 4; ++k) {
            terrain.heightMap16[2 * k] = static_cast<uint16_t>(c.tops[k]);
            terrain.heightMap16[2 * k + 1] = static_cast<uint16_t>(c.tops[k] + 1);
        }
        terrain.textureMap = new uint8_t[8]();
        const std::vector<std::string> words = descriptionWords(descriptionFileText(t.description));
        auto w = std::find(words.begin(), words.end(), "TEXTURE_INTERVAL");
        ASSERT_NE(w, words.end());
        double lower = -1;
        for (++w; w != words.end() && *w != "END"; ++w) {
            char line[DescriptionLineSize];
            std::snprintf(line, sizeof line, "%s", w->c_str());
            TextureInterval interval;
            ASSERT_TRUE(readIntervalLine(line, &interval)) << *w;
            applyTextureInterval(terrain, lower, interval.upper, interval.texture);
            lower = interval.upper;
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(int(terrain.textureMap[2 * k]), k) << c.tops[k];
            EXPECT_EQ(int(terrain.textureMap[2 * k + 1]), k + 1) << c.tops[k] + 1;
        }
    }
}

TEST_F(DefaultSet, ShippedBandSharesAreThoseOfTheShippedLandscape)
{
    std::string heights = readFile("data/height_map.raw");
    ASSERT_EQ(heights.size(), 257u * 257u);
    const int tops[4] = {40, 100, 150, 205};
    for (int k = 0; k < 4; ++k) {
        size_t below = 0;
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) below += static_cast<uint8_t>(heights[r * 257 + c]) <= tops[k];
        EXPECT_NEAR(below / 65536.0, ShippedBandPermille[k] / 1000.0, 0.001) << tops[k];
    }
}

TEST(FillNoData, HandWorkedHoles)
{
    struct Case {
        const char* what;
        int width, height;
        std::vector<float> values, expected;
        size_t filled;
    } cases[] = {
        // Four neighbours 2, 4, 5 and 7.
        {"a hole amid eight values", 3, 3, {1, 2, 3, 4, NAN, 5, 6, 7, 8}, {1, 2, 3, 4, 4.5f, 5, 6, 7, 8}, 1},
        {"one value", 3, 2, {NAN, NAN, NAN, NAN, NAN, 7}, {7, 7, 7, 7, 7, 7}, 5},
        {"nothing missing", 2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {"two corners of values", 2, 2, {0, NAN, NAN, 4}, {0, 2, 2, 4}, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fillNoData(c.values, c.width, c.height), c.filled);
        EXPECT_EQ(c.values, c.expected);
    }
}

// A membrane over a hole in a plane is that plane; in a row, a straight line.
TEST(FillNoData, HolesInAPlaneFillWithThePlane)
{
    std::vector<float> row = {1, NAN, NAN, NAN, 9};
    EXPECT_EQ(fillNoData(row, 5, 1), 3u);
    for (int x = 0; x < 5; ++x) EXPECT_NEAR(row[x], 1 + 2 * x, 0.05) << x;

    const int width = 16, height = 16;
    std::vector<float> plane;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) plane.push_back(x >= 4 && x < 12 && y >= 3 && y < 13 ? NAN : 2 * x + 3 * y);
    EXPECT_EQ(fillNoData(plane, width, height), 80u);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) EXPECT_NEAR(plane[y * width + x], 2 * x + 3 * y, 0.25) << x << "," << y;
}

// Rough ground around a round hole 20 cells across: no filled cell stands above or
// below all four of its neighbours, and none leaves the valid range.
TEST(FillNoData, NoSpikeOrPitInAHole)
{
    const int width = 40, height = 30;
    std::vector<float> values;
    std::vector<bool> hole;
    uint32_t seed = 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            hole.push_back(std::hypot(x - 20, y - 15) < 10);
            values.push_back(hole.back() ? NAN : float(seed >> 16 & 0xff));
        }
    }
    fillNoData(values, width, height);
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const size_t k = static_cast<size_t>(y) * width + x;
            if (!hole[k]) continue;
            const float around[4] = {values[k - 1], values[k + 1], values[k - width], values[k + width]};
            EXPECT_FALSE(std::all_of(around, around + 4, [&](float v) { return values[k] > v; })) << x << "," << y;
            EXPECT_FALSE(std::all_of(around, around + 4, [&](float v) { return values[k] < v; })) << x << "," << y;
            EXPECT_GE(values[k], 0);
            EXPECT_LE(values[k], 255);
        }
    }
}

namespace {

// A directory `data` that holds an earlier description, to see that it survives.
void placeOldData()
{
    fs::create_directories("out/data");
    writeFile("out/data/kvarel.txt", "old");
}

}  // namespace

TEST(ImportTerrain, BadInputFailsWithOneLineAndWritesNothing)
{
    ScratchDir scratch;
    std::string tiff, packed;
    {
        RasterFile good = {"GTiff", GDT_Int16, 64, 64, grid(64, 64, [](int i, int j) { return i * j; })};
        writeRaster("good.tif", good);
        tiff = readFile("good.tif");
        // Compressed, so that GDAL reads the 64 rows of its one strip as one block.
        good.creationOption = "COMPRESS=DEFLATE";
        writeRaster("packed.tif", good);
        packed = readFile("packed.tif");
    }
    // The width and height tags of a 64 x 64 GeoTIFF say 50000 x 50000 (11 GB of samples).
    std::string damaged = tiff;
    const uint32_t directory = littleEndian(damaged, 4, 4);
    for (uint32_t e = 0; e < littleEndian(damaged, directory, 2); ++e) {
        const size_t at = directory + 2 + 12 * e;
        const uint32_t tag = littleEndian(damaged, at, 2);
        if (tag != 256 && tag != 257) continue;
        ASSERT_EQ(littleEndian(damaged, at + 8, 2), 64u);
        damaged[at + 8] = static_cast<char>(50000 & 0xff);
        damaged[at + 9] = static_cast<char>(50000 >> 8);
    }
    struct Case {
        const char* file;
        std::string bytes;  // empty: written by GDAL below
        ImportOptions options;
        const char* reason;  // the start of the message after "file: "
    };
    ImportOptions window;
    window.raster.windowX = 60;
    window.raster.windowWidth = window.raster.windowHeight = 8;
    ImportOptions tooMany;
    tooMany.raster.samplesX = 70000;
    tooMany.raster.samplesZ = 2;
    ImportOptions tall;
    tall.exaggerate = 1e300;
    ImportOptions wide;
    wide.worldSizeX = 2e9;
    wide.worldSizeZ = 1;
    // The samples-per-pixel tag of the GeoTIFF says 46593: band 1 shares its blocks with
    // 46592 more.
    std::string bands = packed;
    const uint32_t packedDirectory = littleEndian(bands, 4, 4);
    for (uint32_t e = 0; e < littleEndian(bands, packedDirectory, 2); ++e) {
        const size_t at = packedDirectory + 2 + 12 * e;
        if (littleEndian(bands, at, 2) != 277) continue;
        bands[at + 8] = static_cast<char>(46593 & 0xff);
        bands[at + 9] = static_cast<char>(46593 >> 8);
    }
    // 20 x 20 cells, 3 with data.
    writeRaster("sparse.tif", {"GTiff", GDT_Int16, 20, 20, grid(20, 20, [](int i, int j) { return i + j < 2 ? 5 : -1; }),
                               true, -1});
    std::vector<Case> cases = {
        {"text.tif", "this is no raster at all", {}, "not a raster that GDAL reads"},
        {"truncated.tif", tiff.substr(0, tiff.size() / 3), {}, "cannot read the raster"},
        {"damaged.tif", damaged, {}, ""},
        {"tiny.tif", "", {}, "the raster is 1 x 2 pixels; at least 2 x 2 are needed"},
        {"empty.tif", "", {}, "no cell of the raster holds data"},
        {"good.tif", "", window, "the window 60 0 8 8 does not lie inside the raster's 64 x 64 pixels"},
        {"good.tif", "", tooMany, "70000 x 2 samples are more than the grid's 65536 a side"},
        {"missing.tif", "", {}, "cannot open: No such file or directory"},
        {"good.tif", "", tall, "a terrain of 63 x 63 units with a relief of 1.575e+301 units is more than a viewer draws"},
        {"good.tif", "", wide, "a terrain of 2e+09 x 1 units with a relief of "},
        {"bands.tif", bands, {}, "a block of 64 x 64 pixels with its 46593 interleaved bands needs 382 MB to read, "
                                 "more than the block cache of 256 MB"},
        {"void.vrt",
         "<VRTDataset rasterXSize=\"2000\" rasterYSize=\"2000\"><VRTRasterBand dataType=\"Float32\" band=\"1\"/>"
         "</VRTDataset>",
         {}, "band 1 holds no data at all"},
        {"sparse.tif", "", {}, "only 0.75 % of the cells hold elevations; at least 1 % are needed"},
    };
    writeRaster("tiny.tif", {"GTiff", GDT_Int16, 1, 2, {1, 2}});
    writeRaster("empty.tif", {"GTiff", GDT_Float32, 3, 3, std::vector<double>(9, -1), true, -1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.bytes.empty()) writeFile(c.file, c.bytes);
        fs::remove_all("out");
        placeOldData();
        ImportedTerrain t;
        std::string error;
        EXPECT_FALSE(importTerrain(c.file, "out", c.options, t, error));
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.find(std::string(c.file) + ": " + c.reason), 0u) << error;
        EXPECT_EQ(readFile("out/data/kvarel.txt"), "old");
        EXPECT_EQ(fileNames("out"), std::set<std::string>{"data"});
        EXPECT_EQ(fileNames("out/data"), std::set<std::string>{"kvarel.txt"});
    }
    // A folder that did not exist is not left behind.
    ImportedTerrain t;
    std::string error;
    EXPECT_FALSE(importTerrain("text.tif", "new/terrain", ImportOptions(), t, error));
    EXPECT_FALSE(fs::exists("new"));
}

TEST(ImportTerrain, WritesACompleteDataDirectoryAndReplacesOnlyItsOwnFilesInAnEarlierOne)
{
    ScratchDir scratch;
    writeRaster("hill.tif", {"GTiff",
                             GDT_Int16,
                             9,
                             9,
                             grid(9, 9, [](int i, int j) { return 400 - (i - 4) * (i - 4) * (j - 4) * (j - 4); }),
                             false,
                             0,
                             "EPSG:32632",
                             {500000, 30, 0, 5500000, 0, -30}});
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(importTerrain("hill.tif", "hill", ImportOptions(), t, error)) << error;
    std::set<std::string> expected = fileNames(sourceDir() + "/data");
    expected.erase("kvarel.oct");
    expected.erase("height_map.raw");
    expected.insert({"hill.raw", "hill_ground.raw"});  // metres: the ground in a texture map, no sea
    EXPECT_EQ(fileNames("hill/data"), expected);
    EXPECT_EQ(fileNames("hill"), std::set<std::string>{"data"});
    for (const std::string& name : expected) {
        if (name == "hill.raw" || name == "hill_ground.raw" || name == "kvarel.txt") continue;
        EXPECT_TRUE(readFile("hill/data/" + name) == readFile(sourceDir() + "/data/" + name)) << name;
    }
    EXPECT_EQ(readFile("hill/data/hill.raw"), t.heightMap);
    EXPECT_EQ(readFile("hill/data/hill_ground.raw"), t.textureMap.bytes);
    EXPECT_EQ(readFile("hill/data/kvarel.txt"), descriptionFileText(t.description));

    // Again with bytes and higher: the import's own files are replaced and the stale
    // octree cache goes; the user's files stay byte for byte, in data/ and beside it.
    const std::map<std::string, std::string> users = {
        {"screen00.tga", "a screenshot"},
        {"data/viewpoints.txt", "# mine\n1 0 5 0 0 0 -1 0 1 0\n"},
        {"data/init.txt", "width=1920\nheight=1080\nfullscreen=n\n"},
        {"data/notes.txt", "where the ridge is"},
        {"data/mine/old.raw", "an earlier map of the user's"},
    };
    for (const auto& [name, bytes] : users) {
        fs::create_directories(fs::path("hill/" + name).parent_path());
        writeFile("hill/" + name, bytes);
    }
    writeFile("hill/data/kvarel.oct", "the old relief's octree");
    writeFile("hill/data/hill.raw", "the old relief");
    ImportOptions higher;
    higher.bits = 8;
    higher.exaggerate = 3;
    ImportedTerrain again;
    ASSERT_TRUE(importTerrain("hill.tif", "hill", higher, again, error)) << error;
    for (const auto& [name, bytes] : users) EXPECT_EQ(readFile("hill/" + name), bytes) << name;
    expected.insert({"viewpoints.txt", "notes.txt", "mine"});
    EXPECT_EQ(fileNames("hill/data"), expected);
    EXPECT_EQ(readFile("hill/data/hill.raw"), again.heightMap);
    EXPECT_EQ(again.heightMap.size(), 81u);
    EXPECT_EQ(readFile("hill/data/kvarel.txt"), descriptionFileText(again.description));
    // Steps of 1/255 of the relief instead of 1/65535, three times as high.
    EXPECT_NEAR(again.description.heightScale, 3 * t.description.heightScale * 65535 / 255,
                1e-9 * again.description.heightScale);
    EXPECT_EQ(fileNames("hill"), (std::set<std::string>{"data", "screen00.tga"}));

    // A data directory that is no viewer's is not replaced.
    fs::create_directories("mine/data");
    writeFile("mine/data/notes.txt", "mine");
    EXPECT_FALSE(importTerrain("hill.tif", "mine", ImportOptions(), again, error));
    EXPECT_EQ(error, "mine/data exists and holds no kvarel.txt: it is no data directory to replace");
    EXPECT_EQ(fileNames("mine/data"), std::set<std::string>{"notes.txt"});
}

// The sections of a description as the viewer reads them from the file.
TerrainDescription writtenSections(const WrittenDescription& d)
{
    writeFile("kvarel.txt", descriptionFileText(d));
    TerrainDescription read;
    std::string reason;
    EXPECT_TRUE(readDescription("kvarel.txt", read, reason)) << reason;
    return read;
}

const DescriptionSection* sectionOf(const TerrainDescription& description, SectionKind kind)
{
    for (const DescriptionSection& section : description.sections)
        if (section.kind == kind) return &section;
    return nullptr;
}

// An import starts the camera south of the terrain looking north 45 degrees down, with
// the speed, clipping distance and rate of its diagonal and the far terrain on; a
// georeferenced one maps every world corner back to the map position of the pixel whose
// elevation the corner has, through the window, the turn north up and the world size.
TEST(ImportRaster, TheViewStartsOverTheTerrainAndTheCornersKeepTheirMapPositions)
{
    ScratchDir scratch;
    const int width = 6, height = 5;
    const auto elevation = [](int i, int j) { return 100 + 7 * i + 50 * j; };
    struct Case {
        const char* what;
        std::array<double, 6> transform;
        RasterRequest window;
        double worldX = 0, worldZ = 0;
    };
    const Case cases[] = {
        {"north up", {500000, 30, 0, 5500000, 0, -30}, {}},
        {"rows from south to north, columns from east to west", {500180, -30, 0, 5499850, 0, 30}, {}},
        {"a window of 4 x 3 pixels at 1, 1", {500000, 30, 0, 5500000, 0, -30}, {1, 1, 4, 3}},
        {"a world of 50 x 30 units and cells of 20 x 10 m", {600000, 20, 0, 4000000, 0, -10}, {}, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaster("r.tif", {"GTiff", GDT_Int16, width, height, grid(width, height, elevation), false, 0,
                              "EPSG:32632", c.transform});
        ImportOptions options;
        options.raster = c.window;
        options.worldSizeX = c.worldX;
        options.worldSizeZ = c.worldZ;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        const WrittenDescription& d = t.description;
        const TerrainDescription read = writtenSections(d);
        const DescriptionSection* view = sectionOf(read, SectionKind::View);
        const DescriptionSection* georeference = sectionOf(read, SectionKind::Georeference);
        ASSERT_TRUE(view && georeference);

        const double diagonal = std::hypot(d.worldSizeX, d.worldSizeZ);
        const double top = d.heightMapBits == 8 ? 255 : 65535;
        const ViewSetting& v = view->view;
        EXPECT_EQ(v.positionX, 0);
        EXPECT_GT(v.positionZ, d.worldSizeZ / 2) << "south of the terrain";
        EXPECT_GT(v.positionY, top * d.heightScale) << "above its relief";
        EXPECT_NEAR(v.directionY, -std::sqrt(0.5), 1e-6);
        EXPECT_NEAR(v.directionZ, -std::sqrt(0.5), 1e-6);
        // The near edge, at the top of the relief, is 67.5 degrees below the eye: the bottom of the view.
        const double drop = v.positionY - top * d.heightScale;
        EXPECT_NEAR(std::atan2(drop, v.positionZ - d.worldSizeZ / 2), 67.5 * M_PI / 180, 1e-5);
        EXPECT_NEAR(v.speed, diagonal / 100, 1e-5 * diagonal);
        EXPECT_NEAR(v.clipDistance, std::max(100.0, diagonal / 8), 1e-3);
        EXPECT_NEAR(v.clipDistanceRate, diagonal / 20, 1e-5 * diagonal);
        EXPECT_TRUE(v.farTerrain);
        EXPECT_EQ(v.farErrorPixels, 1);

        const Georeference& g = georeference->georeference;
        EXPECT_EQ(g.coordinateSystem, "EPSG:32632");
        const std::array<double, 6>& a = g.mapTransform;
        const std::vector<int> samples = samplesOf(t);
        const double stepMetres = (t.highest - t.lowest) / top;
        for (int row : {0, d.cellsZ}) {
            for (int column : {0, d.cellsX}) {
                const double x = -d.worldSizeX / 2 + column * d.worldSizeX / d.cellsX;
                const double z = -d.worldSizeZ / 2 + row * d.worldSizeZ / d.cellsZ;
                const double mapX = a[0] + a[1] * x + a[2] * z, mapY = a[3] + a[4] * x + a[5] * z;
                // The pixel whose centre that is, by the raster's own geotransform.
                const double pixelX = (mapX - c.transform[0]) / c.transform[1] - 0.5;
                const double pixelY = (mapY - c.transform[3]) / c.transform[5] - 0.5;
                const long i = std::lround(pixelX), j = std::lround(pixelY);
                EXPECT_NEAR(pixelX, i, 1e-6);
                EXPECT_NEAR(pixelY, j, 1e-6);
                const int sample = samples[size_t(row) * d.heightMapSizeX + column];
                const double metres = g.elevationAtZero + sample * d.heightScale * g.metresPerHeightUnit;
                EXPECT_NEAR(metres, elevation(int(i), int(j)), stepMetres) << column << ", " << row;
            }
        }
    }

    // Without georeferencing the view alone.
    writeRaster("plain.png", {"PNG", GDT_Byte, width, height, grid(width, height, elevation)});
    ImportedTerrain plain;
    std::string error;
    ASSERT_TRUE(convert("plain.png", ImportOptions(), plain, error)) << error;
    const TerrainDescription read = writtenSections(plain.description);
    EXPECT_NE(sectionOf(read, SectionKind::View), nullptr);
    EXPECT_EQ(sectionOf(read, SectionKind::Georeference), nullptr);
}

// The elevation of Luxembourg (tests/data/elev.tif, from Debian's r-cran-terra): Int16
// metres, 30 arc seconds a cell, no data outside the country.
TEST(ImportTerrain, ARealRasterLoadsIntoTheViewer)
{
    const std::string source = sourceDir() + "/tests/data/elev.tif";
    ScratchDir scratch;
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(importTerrain(source, "lux", ImportOptions(), t, error)) << error;
    const WrittenDescription& d = t.description;
    EXPECT_EQ(d.heightMapBits, 16);
    EXPECT_DOUBLE_EQ(t.lowest, 141);
    EXPECT_DOUBLE_EQ(t.highest, 547);
    EXPECT_GT(t.filledCells, 3000u);  // the cells around the country
    // 30 arc seconds at 49.8 degrees north: about 600 m east-west, 927 m north-south.
    EXPECT_NEAR(t.spacingX, 600, 3);
    EXPECT_NEAR(t.spacingZ, 927, 3);

    // The source read on its own: every cell with data comes back within half a step.
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(source.c_str(), GA_ReadOnly);
    ASSERT_NE(dataset, nullptr);
    std::vector<int16_t> elevations(95 * 90);
    ASSERT_EQ(
        GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, 95, 90, elevations.data(), 95, 90, GDT_Int16, 0, 0),
        CE_None);
    GDALClose(dataset);
    // Cropped to the rectangle of the cells with data.
    int left = 95, top = 90, right = 0, bottom = 0;
    for (int j = 0; j < 90; ++j) {
        for (int i = 0; i < 95; ++i) {
            if (elevations[j * 95 + i] == -32768) continue;
            left = std::min(left, i), right = std::max(right, i), top = std::min(top, j), bottom = std::max(bottom, j);
        }
    }
    const int width = right - left + 1, height = bottom - top + 1;
    ASSERT_LT(width * height, 95 * 90);
    ASSERT_EQ(d.heightMapSizeX, width);
    ASSERT_EQ(d.heightMapSizeZ, height);
    const std::vector<double> relief = reliefOf(t);
    const double step = 406.0 / 65535;
    size_t valid = 0;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const int16_t e = elevations[(top + j) * 95 + left + i];
            if (e == -32768) continue;
            ++valid;
            ASSERT_NEAR(relief[j * width + i], e - 141.0, step / 2 * 1.001) << i << "," << j;
        }
    }
    EXPECT_EQ(valid + t.filledCells, relief.size());

    GlContext gl;
    ASSERT_TRUE(gl.ok());
    MessageBoxLog boxes;
    fs::current_path("lux");
    {
        ViewedTerrain terrain;
        ASSERT_TRUE(terrain.load(TerrainFiles(), terrain.textures, terrain.view, LoadProgress()));
        EXPECT_TRUE(boxes.boxes.empty());
        ASSERT_NE(terrain.heightMap16, nullptr);
        EXPECT_EQ(terrain.heightMap, nullptr);
        // The highest vertex stands at the relief over the world's unit, 406 m / ~746 m.
        float highest = 0;
        for (int v = 0; v < width * height; ++v) highest = std::max(highest, terrain.vertices[v].y);
        EXPECT_NEAR(highest, 65535 * d.heightScale, 1e-3);
        EXPECT_NEAR(highest, 406 / std::sqrt(t.spacingX * t.spacingZ), 1e-3);
    }
    EXPECT_TRUE(fs::exists("data/kvarel.oct"));
    fs::current_path("..");
}

TEST(DataToolCommand, ImportsReportsAndNamesTheViewerCommand)
{
    const char* tool = std::getenv("KVAREL_DATA_TOOL");
    ASSERT_NE(tool, nullptr);
    ScratchDir scratch;
    writeRaster("slope.asc", {"AAIGrid", GDT_Int16, 4, 3, grid(4, 3, [](int i, int j) { return 10 * i + j; })});
    int status = std::system((std::string(tool) + " import slope.asc > out.txt 2> errors.txt").c_str());
    EXPECT_EQ(status, 0);
    std::vector<std::string> output = lines(readFile("out.txt"));
    ASSERT_FALSE(output.empty());
    // "fly it: VIEWER slope", the viewer built beside the tool.
    const std::string last = output.back();
    ASSERT_EQ(last.rfind("fly it: ", 0), 0u) << last;
    ASSERT_EQ(last.substr(last.size() - 6), " slope") << last;
    const fs::path viewer = last.substr(8, last.size() - 14);
    EXPECT_EQ(viewer.filename(), "kvarel");
    EXPECT_TRUE(fs::exists(viewer)) << viewer;
    EXPECT_EQ(lines(readFile("errors.txt")),
              std::vector<std::string>{"kvarel-data: slope.asc: no georeferencing: one world unit per pixel, and a "
                                       "relief of a quarter of the width"});
    EXPECT_TRUE(fs::exists("slope/data/kvarel.txt"));

    // Folder names that a shell would split or expand are quoted in the command: the
    // quoted word, given to the shell, is the folder.
    const struct {
        const char* folder;
        const char* word;
    } names[] = {
        {"my terrain", "'my terrain'"},
        {"it's $HOME", "'it'\\''s $HOME'"},
        {"plain-name_1.2", "plain-name_1.2"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.folder);
        const std::string word = n.word;
        status = std::system((std::string(tool) + " import slope.asc " + word + " > out.txt 2> errors.txt").c_str());
        ASSERT_EQ(status, 0) << readFile("errors.txt");
        ASSERT_TRUE(fs::exists(std::string(n.folder) + "/data/kvarel.txt"));
        const std::string fly = lines(readFile("out.txt")).back();
        EXPECT_EQ(fly.substr(fly.size() - word.size() - 1), " " + word) << fly;
        fs::remove_all(n.folder);
    }

    const struct {
        const char* arguments;
        const char* message;
    } failures[] = {
        {"import colour.ppm out", "kvarel-data: colour.ppm: the raster is 1 x 1 pixels; at least 2 x 2 are needed"},
        {"import slope.asc out --cells 0 4", "kvarel-data: bad value for --cells (1 to 65535)"},
        {"import slope.asc out --bits 12", "kvarel-data: bad value for --bits (8 or 16)"},
        {"import slope.asc out --valid-range 9 -9", "kvarel-data: bad value for --valid-range (an ascending pair)"},
        {"import slope.asc out --bands 1 2 3", "kvarel-data: --bands needs 4 values"},
        {"import slope.asc out --bands 1 3 2 4", "kvarel-data: bad value for --bands (four ascending elevations)"},
        {"import slope.asc out --rotate 90", "kvarel-data: unknown option --rotate"},
        {"import slope.asc out --drape missing.jpg", "kvarel-data: missing.jpg: cannot open: No such file or directory"},
        {"import slope.asc out --drape colour.ppm --drape-bands 1,2",
         "kvarel-data: bad value for --drape-bands (one band or three, from 1, separated by commas)"},
        {"import slope.asc out --drape colour.ppm --drape-scale 5 5",
         "kvarel-data: bad value for --drape-scale (an ascending pair)"},
        {"import slope.asc out --drape-texels 4",
         "kvarel-data: --drape-bands, --drape-scale and --drape-texels shape a drape: give --drape IMAGE too"},
    };
    writeFile("colour.ppm", "P6 1 1 255\nabc");
    for (const auto& f : failures) {
        SCOPED_TRACE(f.arguments);
        status = std::system((std::string(tool) + " " + f.arguments + " > out.txt 2> errors.txt").c_str());
        EXPECT_NE(status, 0);
        EXPECT_EQ(lines(readFile("errors.txt")), std::vector<std::string>{f.message});
        EXPECT_FALSE(fs::exists("out"));
    }
}

// --cells counts cells, so each side of the map gets one sample more: a 9 x 7 raster
// (8 x 6 cells of its own) imported as 3 x 2 cells is a map of 4 x 3 samples, in bytes
// here, one a sample in the map file.
TEST(DataToolCommand, CellsOptionSetsTheGridAndTheSamplesWritten)
{
    const char* tool = std::getenv("KVAREL_DATA_TOOL");
    ASSERT_NE(tool, nullptr);
    ScratchDir scratch;
    writeRaster("slope.asc", {"AAIGrid", GDT_Int16, 9, 7, grid(9, 7, [](int i, int j) { return 10 * i + j; })});
    const std::string command = std::string(tool) + " import slope.asc out --cells 3 2 --bits 8";
    ASSERT_EQ(std::system((command + " > out.txt 2> errors.txt").c_str()), 0);
    const std::vector<std::string> words = descriptionWords(readFile("out/data/kvarel.txt"));
    const auto settings = std::find(words.begin(), words.end(), "TERRAIN_SETTING");
    const auto heights = std::find(words.begin(), words.end(), "HEIGHT_MAP");
    ASSERT_LT(settings + 4, words.end());
    ASSERT_LT(heights + 3, words.end());
    EXPECT_EQ(std::vector<std::string>(settings + 3, settings + 5), (std::vector<std::string>{"3", "2"}));
    EXPECT_EQ(std::vector<std::string>(heights + 1, heights + 4),
              (std::vector<std::string>{"data/slope.raw", "4", "3"}));
    EXPECT_EQ(readFile("out/data/slope.raw").size(), 12u);
}

// ---- ground by metres and slope ----

namespace {

// A GeoTIFF of Float32 metres in UTM zone 32, spacingX x spacingZ metres a pixel.
RasterFile metresRaster(int width, int height, std::vector<double> values, double spacingX = 30,
                        double spacingZ = 30)
{
    return {"GTiff", GDT_Float32, width, height, std::move(values), true, -32768, "EPSG:32632",
            {500000, spacingX, 0, 5500000, 0, -spacingZ}};
}

// The texture file of every cell of an import's texture map, rows as the map's.
std::vector<std::string> groundOf(const ImportedTerrain& t)
{
    std::vector<std::string> names;
    for (char c : t.textureMap.bytes) names.push_back(t.description.textures.at(static_cast<uint8_t>(c)));
    return names;
}

int groundCount(const std::vector<std::string>& ground, const std::string& name)
{
    return static_cast<int>(std::count(ground.begin(), ground.end(), name));
}

// The value sets of a raster: a grid of width x height samples whose cells are the
// (width - 1) x (height - 1) squares between them.
template <typename F>
std::vector<bool> cellsWhere(int width, int height, F allCorners)
{
    std::vector<bool> cells;
    for (int z = 0; z + 1 < height; ++z)
        for (int x = 0; x + 1 < width; ++x)
            cells.push_back(allCorners(x, z) && allCorners(x + 1, z) && allCorners(x, z + 1) &&
                            allCorners(x + 1, z + 1));
    return cells;
}

}  // namespace

// A coast of 20 x 12 samples of 30 m: the sea at -10 m along the west edge, land at
// 20 m, an enclosed depression at -10 m inland, and a pool at -10 m around a sample
// without data. Water covers exactly the cells whose four corners lie in the sea or
// the pool; the depression's cells are sand (-10 m is below the top of sand), and the
// cells between sea and land (a mean of 5 m) are none of them water.
TEST(GroundByMetres, WaterOnlyOnTheSeaThatJoinsTheEdgeOrNoData)
{
    ScratchDir scratch;
    const auto sea = [](int i, int) { return i <= 5; };
    const auto depression = [](int i, int j) { return i >= 12 && i <= 15 && j >= 4 && j <= 7; };
    const auto pool = [](int i, int j) { return i >= 16 && i <= 18 && j >= 1 && j <= 3; };
    writeRaster("coast.tif", metresRaster(20, 12, grid(20, 12, [&](int i, int j) {
                                              if (i == 17 && j == 2) return -32768.0;
                                              return sea(i, j) || depression(i, j) || pool(i, j) ? -10.0 : 20.0;
                                          })));
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(convert("coast.tif", ImportOptions(), t, error)) << error;
    ASSERT_TRUE(t.groundByMetres);
    EXPECT_EQ(t.filledCells, 1u);
    const std::vector<std::string> ground = groundOf(t);
    ASSERT_EQ(ground.size(), 19u * 11u);
    const std::vector<bool> inSea = cellsWhere(20, 12, sea), inPool = cellsWhere(20, 12, pool);
    const std::vector<bool> inDepression = cellsWhere(20, 12, depression);
    for (size_t k = 0; k < ground.size(); ++k) {
        SCOPED_TRACE("cell " + std::to_string(k % 19) + "," + std::to_string(k / 19));
        EXPECT_EQ(ground[k] == "water.jpg", inSea[k] || inPool[k]) << ground[k];
        if (inDepression[k]) {
            EXPECT_EQ(ground[k], "sand.jpg");
        }
    }
    EXPECT_EQ(groundCount(ground, "water.jpg"), 5 * 11 + 2 * 2);

    // The description names the map and the six textures, water first.
    const WrittenDescription& d = t.description;
    EXPECT_EQ(d.textures, (std::vector<std::string>{"water.jpg", "sand.jpg", "grass.jpg", "earth.bmp", "rock.jpg",
                                                    "snow.jpg"}));
    const std::vector<std::string> words = descriptionWords(descriptionFileText(d));
    EXPECT_EQ(std::find(words.begin(), words.end(), "TEXTURE_INTERVAL"), words.end());
    const auto map = std::find(words.begin(), words.end(), "TEXTURE_MAP");
    ASSERT_LT(map + 3, words.end());
    EXPECT_EQ(std::vector<std::string>(map + 1, map + 4),
              (std::vector<std::string>{"data/coast_ground.raw", "19", "11"}));

    // Below a sea level of -20 m nothing is water.
    ImportOptions lower;
    lower.groundRules.seaLevel = -20;
    ImportedTerrain dry;
    ASSERT_TRUE(convert("coast.tif", lower, dry, error)) << error;
    EXPECT_EQ(groundCount(groundOf(dry), "water.jpg"), 0);
    EXPECT_EQ(dry.description.textures, shippedTextureNames());
}

// Hills of 100 to 500 m under 30 m cells, nowhere steeper than 23 degrees, with a cliff
// of 150 m between columns 9 and 10: grass everywhere but on the cliff's cells, rock.
TEST(GroundByMetres, HillsUnder600MetresHaveNoSnowAndRockOnlyOnSteepCells)
{
    ScratchDir scratch;
    writeRaster("hills.tif", metresRaster(24, 16, grid(24, 16, [](int i, int j) {
                                              return 200 + 100 * std::sin(i / 8.0) * std::cos(j / 8.0) +
                                                     (i >= 10 ? 150 : 0);
                                          })));
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(convert("hills.tif", ImportOptions(), t, error)) << error;
    ASSERT_LT(t.highest, 600);
    const std::vector<std::string> ground = groundOf(t);
    ASSERT_EQ(ground.size(), 23u * 15u);
    for (size_t k = 0; k < ground.size(); ++k)
        EXPECT_EQ(ground[k], k % 23 == 9 ? "rock.jpg" : "grass.jpg") << "cell " << k % 23 << "," << k / 23;
}

// Planes tilted along x or z by the angle given: every cell has that slope. At least
// earth from 25 degrees, rock beyond 35; snow stays snow below 35 degrees. Cells of
// 60 x 30 m make the two directions' spacings differ.
TEST(GroundByMetres, SlopeThresholds)
{
    const double Pi = 3.14159265358979323846;
    const struct {
        double degrees;
        bool alongZ;
        double base;  // elevation at the plane's west or north edge
        const char* ground;
    } cases[] = {
        {0, false, 100, "grass.jpg"},     {24.9, false, 100, "grass.jpg"}, {25.1, false, 100, "earth.bmp"},
        {34.9, false, 100, "earth.bmp"}, {35.1, false, 100, "rock.jpg"},  {24.9, true, 100, "grass.jpg"},
        {25.1, true, 100, "earth.bmp"},  {35.1, true, 100, "rock.jpg"},   {30, false, 1, "earth.bmp"},
        {30, false, 3500, "snow.jpg"},   {36, true, 3500, "rock.jpg"},    {10, false, 1600, "earth.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + (c.alongZ ? " degrees along z from " : " degrees along x from ") +
                     std::to_string(c.base));
        ScratchDir scratch;
        const double rise = std::tan(c.degrees * Pi / 180);
        writeRaster("plane.tif",
                    metresRaster(5, 4, grid(5, 4, [&](int i, int j) { return c.base + rise * (c.alongZ ? 30 * j : 60 * i); }),
                                 60, 30));
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("plane.tif", ImportOptions(), t, error)) << error;
        EXPECT_EQ(groundOf(t), std::vector<std::string>(12, c.ground));
    }
}

// Flat ground at one elevation under the rules given: the tops of sand above the sea
// level, of grass, earth and rock in metres; flat ground at or below the sea level
// reaches the edge and is water.
TEST(GroundByMetres, BandsAndSeaLevelSetTheRules)
{
    const struct {
        double elevation;
        double seaLevel;
        std::array<double, 4> tops;
        const char* ground;
    } cases[] = {
        {3, 0, {3, 1500, 2200, 3000}, "sand.jpg"},    {4, 0, {3, 1500, 2200, 3000}, "grass.jpg"},
        {1500, 0, {3, 1500, 2200, 3000}, "grass.jpg"}, {2200, 0, {3, 1500, 2200, 3000}, "earth.bmp"},
        {3000, 0, {3, 1500, 2200, 3000}, "rock.jpg"},  {3001, 0, {3, 1500, 2200, 3000}, "snow.jpg"},
        {0, 0, {3, 1500, 2200, 3000}, "water.jpg"},    {15, 20, {3, 1500, 2200, 3000}, "water.jpg"},
        {22, 20, {3, 1500, 2200, 3000}, "sand.jpg"},   {5, 0, {10, 100, 200, 300}, "sand.jpg"},
        {150, 0, {10, 100, 200, 300}, "earth.bmp"},    {350, 0, {10, 100, 200, 300}, "snow.jpg"},
        {-5, -10, {10, 100, 200, 300}, "sand.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.elevation) + " m, sea level " + std::to_string(c.seaLevel));
        ScratchDir scratch;
        writeRaster("flat.tif", metresRaster(4, 4, std::vector<double>(16, c.elevation)));
        ImportOptions options;
        options.groundRules.seaLevel = c.seaLevel;
        options.groundRules.tops = c.tops;
        options.groundRulesGiven = true;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("flat.tif", options, t, error)) << error;
        EXPECT_EQ(groundOf(t), std::vector<std::string>(9, c.ground));
    }
}

// Heights are metres when the raster is georeferenced or its band names metres or feet
// as the unit: the ground then goes by metres unless asked otherwise. Without units it
// goes by shares; --bands asks for shares, --sea-level and --bands-m for metres.
TEST(GroundByMetres, UnitsChooseThePlacementUnlessAsked)
{
    ScratchDir scratch;
    const std::vector<double> values = grid(6, 5, [](int i, int j) { return 10 * i + 3 * j; });
    const char* const utm = "EPSG:32632";
    const struct {
        const char* unit;
        const char* system;
        GroundPlacement placement;
        bool bands;
        bool rules;
        bool byMetres;
    } cases[] = {
        {"", nullptr, GroundPlacement::ByUnits, false, false, false},
        {"m", nullptr, GroundPlacement::ByUnits, false, false, true},
        {"metre", nullptr, GroundPlacement::ByUnits, false, false, true},
        {"ft", nullptr, GroundPlacement::ByUnits, false, false, true},
        {"", utm, GroundPlacement::ByUnits, false, false, true},
        {"", utm, GroundPlacement::ByShares, false, false, false},
        {"", utm, GroundPlacement::ByUnits, true, false, false},
        {"", nullptr, GroundPlacement::ByMetres, false, false, true},
        {"", nullptr, GroundPlacement::ByUnits, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("unit '") + c.unit + "'" + (c.system ? ", georeferenced" : ""));
        RasterFile raster = {"GTiff", GDT_Float32, 6, 5, values};
        raster.unit = c.unit;
        raster.system = c.system;
        raster.transform = {500000, 30, 0, 5500000, 0, -30};
        writeRaster("r.tif", raster);
        ImportOptions options;
        options.ground = c.placement;
        if (c.bands) options.bands = {10, 20, 30, 40};
        options.groundRulesGiven = c.rules;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(convert("r.tif", options, t, error)) << error;
        EXPECT_EQ(t.groundByMetres, c.byMetres);
        const std::vector<std::string> words = descriptionWords(descriptionFileText(t.description));
        EXPECT_EQ(std::count(words.begin(), words.end(), "TEXTURE_MAP"), c.byMetres ? 1 : 0);
        EXPECT_EQ(std::count(words.begin(), words.end(), "TEXTURE_INTERVAL"), c.byMetres ? 0 : 1);
        EXPECT_EQ(t.textureMap.bytes.size(), c.byMetres ? 20u : 0u);
        // Without georeferencing there are no metres between the samples for slopes.
        EXPECT_EQ(hasNote(t, "no georeferencing: the ground follows the elevations without the slope rules"),
                  c.byMetres && !c.system);
    }
}

// A gentle beach under 30 m cells, falling 2 m a sample to the west: water, sand,
// grass. The viewer loads the map and blends water into sand and sand into grass.
TEST(GroundByMetres, ALoadedTerrainHasTheTransitionsOfItsMap)
{
    ScratchDir scratch;
    writeRaster("beach.tif", metresRaster(40, 30, grid(40, 30, [](int i, int) { return -20 + 2.0 * i; })));
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(importTerrain("beach.tif", "beach", ImportOptions(), t, error)) << error;
    const std::vector<std::string> ground = groundOf(t);
    EXPECT_EQ(ground[9], "water.jpg");
    EXPECT_EQ(ground[10], "sand.jpg");
    EXPECT_EQ(ground[11], "sand.jpg");
    EXPECT_EQ(ground[12], "grass.jpg");
    EXPECT_TRUE(fs::exists("beach/data/water.jpg"));
    EXPECT_EQ(readFile("beach/data/beach_ground.raw"), t.textureMap.bytes);

    GlContext gl;
    ASSERT_TRUE(gl.ok());
    MessageBoxLog boxes;
    fs::current_path("beach");
    {
        ViewedTerrain terrain;
        ASSERT_TRUE(terrain.load(TerrainFiles(), terrain.textures, terrain.view, LoadProgress()));
        EXPECT_TRUE(boxes.boxes.empty());
        ASSERT_EQ(terrain.textureCount, 6u);
        const size_t expected[6] = {1, 1, 1, 0, 0, 0};  // water, sand and grass meet; no earth, rock or snow
        for (uint32_t k = 0; k < terrain.textureCount; ++k) {
            EXPECT_NE(terrain.textures.names[k], 0u) << "texture " << k;
            size_t cells = 0;
            for (int r = 0; r < terrain.cellsZ; ++r) cells += terrain.transitions[k * terrain.cellsZ + r].size();
            EXPECT_EQ(cells > 0, expected[k] > 0) << "transition cells of texture " << k << ": " << cells;
        }
    }
    fs::current_path("..");

    // Imported again by shares, the map and the water texture go.
    ImportOptions shares;
    shares.ground = GroundPlacement::ByShares;
    ImportedTerrain byShares;
    ASSERT_TRUE(importTerrain("beach.tif", "beach", shares, byShares, error)) << error;
    EXPECT_FALSE(fs::exists("beach/data/water.jpg"));
    EXPECT_FALSE(fs::exists("beach/data/beach_ground.raw"));
}

// The water texture repeats byte for byte from import to import and tiles like the
// shipped five: across the wrap it changes no more than between neighbouring pixels.
TEST(GroundByMetres, WaterTextureRepeatsAndTiles)
{
    ScratchDir scratch;
    writeRaster("sea.tif", metresRaster(4, 4, std::vector<double>(16, -1)));
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(importTerrain("sea.tif", "a", ImportOptions(), t, error)) << error;
    ASSERT_TRUE(importTerrain("sea.tif", "b", ImportOptions(), t, error)) << error;
    EXPECT_EQ(groundOf(t), std::vector<std::string>(9, "water.jpg"));
    EXPECT_TRUE(readFile("a/data/water.jpg") == readFile("b/data/water.jpg"));
    MessageBoxLog boxes;
    Decoded w(decodeByName("a/data/water.jpg"));
    ASSERT_NE(w.image, nullptr);
    ASSERT_EQ(w.image->width, 256);
    ASSERT_EQ(w.image->height, 256);
    double inside = meanDifference(w, 0, 0, 0, 1, w, 1, 0, 0, 1, 256);
    EXPECT_LT(meanDifference(w, 255, 0, 0, 1, w, 0, 0, 0, 1, 256), inside * 1.5 + 2);
    inside = meanDifference(w, 0, 0, 1, 0, w, 0, 1, 1, 0, 256);
    EXPECT_LT(meanDifference(w, 0, 255, 1, 0, w, 0, 0, 1, 0, 256), inside * 1.5 + 2);
    EXPECT_TRUE(boxes.boxes.empty());
}

// What the import wrote before it placed the ground by metres, for a ridge of 6 x 5
// samples of 30 m (Int16, 120 + 37 i + 11 j^2 metres): --ground share, and --bands
// without --ground, write it still, byte for byte, before the camera's start and the
// georeference; the other files are the shipped ones.
TEST(DataToolCommand, GroundByTheSharesWritesWhatTheImportWroteBefore)
{
    const char* tool = std::getenv("KVAREL_DATA_TOOL");
    ASSERT_NE(tool, nullptr);
    ScratchDir scratch;
    RasterFile ridge = metresRaster(6, 5, grid(6, 5, [](int i, int j) { return 120 + 37 * i + 11 * j * j; }));
    ridge.type = GDT_Int16;
    ridge.hasNoData = false;
    writeRaster("ridge.tif", ridge);
    const std::string heights = "00003d1a7a34b74ef4683083cd070a22473c8456c070fd8a341f7139ad53ea6d278864a234467160ae7a"
                                "eb9428af65c9cf7c0b9748b185cbc2e5ffff";
    const std::string head =
        "TERRAIN_SETTING   grid and world size\n5   world size along x\n4   world size along z\n"
        "5   grid cells along x\n4   grid cells along z\n100   most cells in one octree leaf\n"
        "0.000183617   world height of one height-map step\n"
        "HEIGHT_MAP_16   raw little-endian 16-bit samples, rows along z\n"
        "data/ridge.raw   path from the working directory\n6   samples per row\n5   rows\n"
        "0   lowest level: lower samples are raised to it\nTEXTURE   ground textures under data/\n"
        "4   highest texture index\n0   texture index\nsand.jpg   image file under data/\n1   texture index\n"
        "grass.jpg   image file under data/\n2   texture index\nearth.bmp   image file under data/\n"
        "3   texture index\nrock.jpg   image file under data/\n4   texture index\n"
        "snow.jpg   image file under data/\nEND\n"
        "TEXTURE_INTERVAL   highest 8-bit level-texture index, lowest band first\n";
    // South of the 5 x 4 units, 2 / (1 - tan 22.5 degrees) = 3.41421 above the relief of
    // 12.0333 units and as far from the centre; a diagonal of 6.40312. The world's origin
    // lies at sample (2.5, 2), 75 m east and 60 m south of sample (0, 0) at (500015, 5499985).
    const std::string tail =
        "END\nVIEW   the camera at the start\n0   start position x\n15.4475   start position y (height)\n"
        "3.41421   start position z\n0   start view direction x\n-0.707107   start view direction y\n"
        "-0.707107   start view direction z\n0.0640312   movement speed, units a second (Shift: a fifth)\n"
        "100   clipping distance at the start\n0.320156   clipping distance's change, units a second\n"
        "1   far terrain at the start (1 on, 0 off)\n1   far terrain's error bound, pixels on the screen\nEND\n"
        "GEOREFERENCE   world (x, z) to map coordinates, heights to metres\n500090   map x at world x = z = 0\n"
        "30   map x per world unit along x\n0   map x per world unit along z\n5499925   map y at world x = z = 0\n"
        "0   map y per world unit along x\n-30   map y per world unit along z\n30   metres per world height unit\n"
        "120   elevation in metres of world height 0\nEPSG:32632   coordinate system of the map coordinates\nEND\n"
        "ENDFILE\n";
    const struct {
        const char* options;
        const char* intervals;
    } cases[] = {
        {"--ground share",
         "57.2198-0   samples 0 to 14705\n122.204-1   samples 14706 to 31406\n174.477-2   samples 31407 to 44840\n"
         "228.866-3   samples 44841 to 58818\n255-4   samples 58819 to 65535\n"},
        {"--bands 200 300 400 450",
         "56.5078-0   samples 0 to 14522\n127.146-1   samples 14523 to 32676\n197.784-2   samples 32677 to 50830\n"
         "233.103-3   samples 50831 to 59907\n255-4   samples 59908 to 65535\n"},
    };
    std::set<std::string> expected = fileNames(sourceDir() + "/data");
    expected.erase("kvarel.oct");
    expected.erase("height_map.raw");
    expected.insert("ridge.raw");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove_all("out");
        const std::string command = std::string(tool) + " import ridge.tif out " + c.options;
        ASSERT_EQ(std::system((command + " > out.txt 2> errors.txt").c_str()), 0) << readFile("errors.txt");
        EXPECT_EQ(readFile("out/data/kvarel.txt"), head + c.intervals + tail);
        std::string hex;
        for (char byte : readFile("out/data/ridge.raw")) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", static_cast<uint8_t>(byte));
            hex += pair;
        }
        EXPECT_EQ(hex, heights);
        EXPECT_EQ(fileNames("out/data"), expected);
        for (const std::string& name : expected) {
            if (name == "ridge.raw" || name == "kvarel.txt") continue;
            EXPECT_TRUE(readFile("out/data/" + name) == readFile(sourceDir() + "/data/" + name)) << name;
        }
    }
}

// A bad ground option: one line on standard error, a non-zero exit and nothing written.
// Good ones reach the map: flat ground at 15 m is earth under tops of 1, 10, 20 and
// 30 m, and water under a sea level of 20 m.
TEST(DataToolCommand, GroundOptionsAreCheckedAndReachTheMap)
{
    const char* tool = std::getenv("KVAREL_DATA_TOOL");
    ASSERT_NE(tool, nullptr);
    ScratchDir scratch;
    writeRaster("flat.tif", metresRaster(4, 3, std::vector<double>(12, 15)));
    const std::string tops = "kvarel-data: bad value for --bands-m (four ascending metres, comma-separated)";
    const struct {
        const char* options;
        std::string message;
    } failures[] = {
        {"--ground both", "kvarel-data: bad value for --ground (auto or share)"},
        {"--ground", "kvarel-data: --ground needs 1 value"},
        {"--sea-level deep", "kvarel-data: bad value for --sea-level (metres)"},
        {"--sea-level nan", "kvarel-data: bad value for --sea-level (metres)"},
        {"--bands-m 3,1500,2200", tops},
        {"--bands-m 3,1500,1400,3000", tops},
        {"--bands-m 3,1500,2200,3000,4000", tops},
        {"--bands-m 3:1500:2200:3000", tops},
        {"--bands-m 3,1500,,3000", tops},
        {"--bands-m 3,1500,2200,3000,", tops},
        {"--ground share --sea-level 2", "kvarel-data: --sea-level and --bands-m go with --ground auto, not share"},
        {"--bands-m 1,2,3,4 --ground share", "kvarel-data: --sea-level and --bands-m go with --ground auto, not share"},
        {"--ground auto --bands 1 2 3 4", "kvarel-data: --bands goes with --ground share, not auto"},
        {"--bands 1 2 3 4 --bands-m 1,2,3,4",
         "kvarel-data: --bands places the ground by shares, --sea-level and --bands-m by metres: not both"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.options);
        const std::string command = std::string(tool) + " import flat.tif out " + f.options;
        EXPECT_NE(std::system((command + " > out.txt 2> errors.txt").c_str()), 0);
        EXPECT_EQ(lines(readFile("errors.txt")), std::vector<std::string>{f.message});
        EXPECT_FALSE(fs::exists("out"));
    }
    const struct {
        const char* options;
        char index;
        bool water;
    } accepted[] = {
        {"--bands-m 1,10,20,30", 2, false},  // earth, index 2 of the shipped five
        {"--sea-level 20 --ground auto", 0, true},
        {"--sea-level 2.5 --bands-m 0,14.5,15,16", 2, false},
    };
    for (const auto& a : accepted) {
        SCOPED_TRACE(a.options);
        fs::remove_all("out");
        const std::string command = std::string(tool) + " import flat.tif out " + a.options;
        ASSERT_EQ(std::system((command + " > out.txt 2> errors.txt").c_str()), 0) << readFile("errors.txt");
        EXPECT_EQ(readFile("out/data/flat_ground.raw"), std::string(6, a.index));
        EXPECT_EQ(fs::exists("out/data/water.jpg"), a.water);
    }
}

// ---- drape ----

namespace {

// An image of several bands that GDAL writes, through MEM as the rasters above.
struct ImageFile {
    const char* driver;
    GDALDataType type;
    int width;
    int height;
    std::vector<std::vector<double>> bands;  // each row-major, top row first
    std::vector<GDALColorInterp> tags;       // per band; none: GDAL's choice
    const char* system = nullptr;            // with the transform, or neither
    std::array<double, 6> transform = {0, 1, 0, 0, 0, -1};
};

// With a palette for band 1 when one is given.
void writeImage(const std::string& path, const ImageFile& image, const std::vector<std::array<short, 3>>& palette = {})
{
    GDALAllRegister();
    GDALDatasetH memory = GDALCreate(GDALGetDriverByName("MEM"), "", image.width, image.height,
                                     int(image.bands.size()), image.type, nullptr);
    ASSERT_NE(memory, nullptr);
    for (size_t b = 0; b < image.bands.size(); ++b) {
        GDALRasterBandH band = GDALGetRasterBand(memory, int(b) + 1);
        std::vector<double> values = image.bands[b];
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, image.width, image.height, values.data(), image.width,
                               image.height, GDT_Float64, 0, 0),
                  CE_None);
        if (b < image.tags.size()) GDALSetRasterColorInterpretation(band, image.tags[b]);
    }
    if (!palette.empty()) {
        GDALColorTableH table = GDALCreateColorTable(GPI_RGB);
        for (size_t k = 0; k < palette.size(); ++k) {
            const GDALColorEntry entry = {palette[k][0], palette[k][1], palette[k][2], 255};
            GDALSetColorEntry(table, int(k), &entry);
        }
        GDALSetRasterColorTable(GDALGetRasterBand(memory, 1), table);
        GDALDestroyColorTable(table);
    }
    if (image.system) {
        OGRSpatialReferenceH system = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRSetFromUserInput(system, image.system), OGRERR_NONE);
        GDALSetSpatialRef(memory, system);
        OSRDestroySpatialReference(system);
        std::array<double, 6> transform = image.transform;
        GDALSetGeoTransform(memory, transform.data());
    }
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName(image.driver), path.c_str(), memory, FALSE, nullptr,
                                       nullptr, nullptr);
    ASSERT_NE(copy, nullptr) << CPLGetLastErrorMsg();
    GDALClose(copy);
    GDALClose(memory);
}

using Rgb = std::array<int, 3>;

// A terrain in UTM zone 32N: 64 x 48 cells of 30 m, the first sample's centre at
// 500015 E, 5499985 N; heights rising to the east and to the south.
const double DemEast = 500015, DemNorth = 5499985, DemCell = 30;
const int DemCellsX = 64, DemCellsZ = 48;

double demHeight(int column, int row)
{
    return 100 + 5 * column + 3 * row;
}

void writeDem(const std::string& path)
{
    writeRaster(path, {"GTiff", GDT_Float32, DemCellsX + 1, DemCellsZ + 1,
                       grid(DemCellsX + 1, DemCellsZ + 1, demHeight), false, 0, "EPSG:32632",
                       {DemEast - DemCell / 2, DemCell, 0, DemNorth + DemCell / 2, 0, -DemCell}});
}

// Longitude and latitude of a UTM 32N point.
std::array<double, 2> lonLat(double east, double north)
{
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr), wgs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(utm, 32632);
    OSRImportFromEPSG(wgs, 4326);
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(wgs, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH t = OCTNewCoordinateTransformation(utm, wgs);
    double x = east, y = north;
    OCTTransform(t, 1, &x, &y, nullptr);
    OCTDestroyCoordinateTransformation(t);
    OSRDestroySpatialReference(utm);
    OSRDestroySpatialReference(wgs);
    return {x, y};
}

// Bands of width x height bytes, colour(column, row) a pixel.
template <typename F>
std::vector<std::vector<double>> colourBands(int width, int height, F colour)
{
    std::vector<std::vector<double>> bands(3);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const Rgb c = colour(i, j);
            for (int k = 0; k < 3; ++k) bands[k].push_back(c[k]);
        }
    return bands;
}

const std::vector<GDALColorInterp> RgbTags = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand};

// A decoded tile of out/data and its texels by column and row from the north-west.
struct Tile {
    RgbImage* image = nullptr;
    explicit Tile(const std::string& name)
    {
        std::string reason;
        image = decodeJpegFile(("out/data/" + name).c_str(), reason);
    }
    ~Tile() { freeImage(image); }
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;
    Rgb at(int i, int j) const
    {
        const uint8_t* p = image->pixels + (size_t(image->height - 1 - j) * image->width + i) * 3;
        return {p[0], p[1], p[2]};
    }
    Rgb atShare(double x, double z) const
    {
        return at(int(std::lround(x * (image->width - 1))), int(std::lround(z * (image->height - 1))));
    }
};

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[k] - b[k]) > tolerance) return false;
    return true;
}

std::string text(const Rgb& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// The terrain read and the drape made over it as the import does, its tiles written to
// out/data without the rest of a data directory, which takes far longer to make.
bool drapeOver(const std::string& dem, const ImportOptions& options, ImportedTerrain& t, std::string& error)
{
    fs::remove_all("out");
    ProgressLine progress(dem);
    if (!convertRaster(dem, options, t, progress, error) ||
        !drapeImage(options.drape, t.ground, t.drape, progress, error))
        return false;
    fs::create_directories("out/data");
    for (size_t k = 0; k < t.drape.tiles.size(); ++k) writeFile("out/data/" + t.drape.tiles[k].name, t.drape.tileFiles[k]);
    t.description.drape = t.drape.tiles;
    return true;
}

}  // namespace

// Images of two colours, in another coordinate system, turned, paletted or without any
// georeferencing, land on the sides of the terrain where they belong; a window of the
// terrain takes the image's part over it.
TEST(ImportDrape, TwoColoursLandOnTheirSides)
{
    ScratchDir scratch;
    writeDem("dem.tif");
    const Rgb west = {220, 40, 30}, east = {30, 60, 210}, grey = {128, 128, 128};
    // The meridian through the terrain's centre, and an extent around the terrain.
    const std::array<double, 2> middle = lonLat(DemEast + DemCellsX / 2 * DemCell, DemNorth - DemCellsZ / 2 * DemCell);
    const std::array<double, 2> northWest = lonLat(DemEast - 300, DemNorth + 300);
    const std::array<double, 2> southEast = lonLat(DemEast + DemCellsX * DemCell + 300, DemNorth - DemCellsZ * DemCell - 300);
    const int width = 200, height = 150;
    const double lonStep = (southEast[0] - northWest[0]) / width, latStep = (northWest[1] - southEast[1]) / height;
    const auto byLongitude = [&](int i, int) { return northWest[0] + (i + 0.5) * lonStep < middle[0] ? west : east; };
    const std::array<double, 6> northUp = {northWest[0], lonStep, 0, northWest[1], 0, -latStep};
    writeImage("lonlat.tif", {"GTiff", GDT_Byte, width, height, colourBands(width, height, byLongitude), RgbTags,
                              "EPSG:4326", northUp});
    // Rows from the south: row j lies at latitude south + (j + 0.5) * step, west above the middle latitude.
    const auto byLatitude = [&](int, int j) { return southEast[1] + (j + 0.5) * latStep > middle[1] ? west : east; };
    writeImage("south_up.tif", {"GTiff", GDT_Byte, width, height, colourBands(width, height, byLatitude), RgbTags,
                                "EPSG:4326", {northWest[0], lonStep, 0, southEast[1], 0, latStep}});
    std::vector<double> indices;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) indices.push_back(byLongitude(i, j) == west ? 0 : 1);
    writeImage("paletted.tif", {"GTiff", GDT_Byte, width, height, {indices}, {GCI_PaletteIndex}, "EPSG:4326", northUp},
               {{220, 40, 30}, {30, 60, 210}});
    writeImage("plain.png", {"PNG", GDT_Byte, 64, 32, colourBands(64, 32, [&](int i, int) { return i < 32 ? west : east; }),
                             RgbTags, nullptr});
    ImportOptions eastHalf;
    eastHalf.raster.windowX = 40;
    eastHalf.raster.windowWidth = 25;
    eastHalf.raster.windowHeight = 49;
    struct Case {
        const char* image;
        ImportOptions options;
        bool northSouth;  // the colours' border runs east to west
        Rgb first, second;  // west and east, or north and south
        const char* note;   // the line that says what stood in for georeferencing; none: ""
    };
    const std::vector<Case> cases = {
        {"lonlat.tif", {}, false, west, east, ""},
        {"south_up.tif", {}, true, west, east, ""},
        {"paletted.tif", {}, false, west, east, ""},
        {"plain.png", {}, false, west, east, "the drape has no georeferencing: the drape is stretched over the whole terrain"},
        {"lonlat.tif", eastHalf, false, east, east, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        ImportOptions options = c.options;
        options.drape.image = c.image;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(drapeOver("dem.tif", options, t, error)) << error;
        ASSERT_EQ(t.description.drape.size(), 1u);
        const DrapeTile& tile = t.description.drape[0];
        EXPECT_EQ(tile.name, "drape_00_00.jpg");
        const std::array<int, 4> block = {tile.column, tile.row, tile.cellsX, tile.cellsZ};
        const std::array<int, 4> whole = {0, 0, t.description.cellsX, t.description.cellsZ};
        EXPECT_EQ(block, whole);
        const Tile image(tile.name);
        ASSERT_NE(image.image, nullptr);
        for (double across : {0.1, 0.5, 0.9}) {
            for (double share : {0.05, 0.4}) {
                const Rgb a = c.northSouth ? image.atShare(across, share) : image.atShare(share, across);
                const Rgb b = c.northSouth ? image.atShare(across, 1 - share) : image.atShare(1 - share, across);
                EXPECT_TRUE(near(a, c.first, 12)) << text(a) << " at " << share << ", " << across;
                EXPECT_TRUE(near(b, c.second, 12)) << text(b) << " at " << 1 - share << ", " << across;
            }
        }
        EXPECT_FALSE(near(image.atShare(0.5, 0.5), grey, 12));
        EXPECT_LT(t.drape.uncoveredShare, 0.001);
        const bool noted = std::find(t.drape.notes.begin(), t.drape.notes.end(), c.note) != t.drape.notes.end();
        EXPECT_EQ(noted, *c.note != '\0');
    }
}

// gdaldem color-relief of the terrain's own heights: every texel has the colour of the
// height beneath it, wherever it falls between the samples.
TEST(ImportDrape, AColourReliefOfTheTerrainMatchesItsHeights)
{
    ScratchDir scratch;
    writeDem("dem.tif");
    writeFile("ramp.txt", "100 0 0 255\n600 255 0 0\n");
    GDALDatasetH dem = GDALOpen("dem.tif", GA_ReadOnly);
    ASSERT_NE(dem, nullptr);
    GDALDatasetH relief = GDALDEMProcessing("relief.tif", dem, "color-relief", "ramp.txt", nullptr, nullptr);
    ASSERT_NE(relief, nullptr);
    GDALClose(relief);
    GDALClose(dem);
    ImportOptions options;
    options.drape.image = "relief.tif";
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(drapeOver("dem.tif", options, t, error)) << error;
    ASSERT_EQ(t.description.drape.size(), 1u);
    const Tile tile(t.description.drape[0].name);
    ASSERT_NE(tile.image, nullptr);
    const int w = tile.image->width, h = tile.image->height;
    for (int j = 0; j < h; j += 7) {
        for (int i = 0; i < w; i += 5) {
            const double x = double(i) * DemCellsX / (w - 1), z = double(j) * DemCellsZ / (h - 1);
            const double height = 100 + 5 * x + 3 * z;
            const int red = int(std::lround(255 * (height - 100) / 500));
            const Rgb expected = {red, 0, 255 - red};
            EXPECT_TRUE(near(tile.at(i, j), expected, 6)) << text(tile.at(i, j)) << " at " << i << ", " << j;
        }
    }
}

// Four bands of 16 bits, none of them colours: the three asked for become red, green and
// blue, stretched between their 2nd and 98th percentiles or over the range given.
TEST(ImportDrape, BandsOfASceneAreChosenAndStretched)
{
    ScratchDir scratch;
    writeDem("dem.tif");
    const int width = 80, height = 60;
    const std::vector<std::vector<double>> bands = {
        grid(width, height, [](int, int) { return 500; }),
        grid(width, height, [](int, int j) { return 1000 + 20 * j; }),
        grid(width, height, [](int i, int) { return 3000 - 30 * i; }),
        grid(width, height, [](int i, int) { return 2000 + 30 * i; }),
    };
    const double pixelX = DemCellsX * DemCell / width, pixelZ = DemCellsZ * DemCell / height;
    writeImage("scene.tif", {"GTiff", GDT_UInt16, width, height, bands, {}, "EPSG:32632",
                             {DemEast, pixelX, 0, DemNorth, 0, -pixelZ}});
    struct Case {
        const char* name;
        bool scale;
        int greenWest;  // band 3 at the west edge: 3000
    };
    for (const Case& c : {Case{"percentiles", false, 255}, Case{"2000 to 4400", true, 106}}) {
        SCOPED_TRACE(c.name);
        ImportOptions options;
        options.drape.image = "scene.tif";
        options.drape.bands = {4, 3, 2};
        options.drape.scaleGiven = c.scale;
        options.drape.scaleLow = 2000;
        options.drape.scaleHigh = 4400;
        ImportedTerrain t;
        std::string error;
        ASSERT_TRUE(drapeOver("dem.tif", options, t, error)) << error;
        const Tile tile(t.description.drape[0].name);
        ASSERT_NE(tile.image, nullptr);
        EXPECT_LT(tile.atShare(0.02, 0.5)[0], 25);
        EXPECT_NEAR(tile.atShare(0.5, 0.5)[0], 127, 12);
        EXPECT_GT(tile.atShare(0.98, 0.5)[0], c.scale ? 230 : 240);
        EXPECT_NEAR(tile.atShare(0.02, 0.5)[1], c.greenWest, 12);
        EXPECT_LT(tile.atShare(0.98, 0.5)[1], 15);
        EXPECT_LT(tile.atShare(0.5, 0.02)[2], 25);
        EXPECT_GT(tile.atShare(0.5, 0.98)[2], c.scale ? -1 : 230);
    }
    // A grey band of bytes without colour tags is stretched into grey.
    writeImage("grey.tif", {"GTiff", GDT_Byte, width, height, {grid(width, height, [](int i, int) { return 100 + i; })},
                            {}, "EPSG:32632", {DemEast, pixelX, 0, DemNorth, 0, -pixelZ}});
    ImportOptions options;
    options.drape.image = "grey.tif";
    ImportedTerrain t;
    std::string error;
    ASSERT_TRUE(drapeOver("dem.tif", options, t, error)) << error;
    const Tile tile(t.description.drape[0].name);
    const Rgb middle = tile.atShare(0.5, 0.5), eastEdge = tile.atShare(0.99, 0.5);
    EXPECT_TRUE(near(middle, {127, 127, 127}, 10)) << text(middle);
    EXPECT_TRUE(near(eastEdge, {255, 255, 255}, 10)) << text(eastEdge);
}

// A drape finer than a tile holds is cut into tiles of whole cells, powers of two a
// side, that repeat their neighbours' edge texels: a steep wave across both seams
// shows the same values on both sides.
TEST(ImportDrape, TilesRepeatTheirNeighboursEdges)
{
    ScratchDir scratch;
    writeRaster("flat.tif", {"GTiff", GDT_Int16, 65, 65, grid(65, 65, [](int i, int j) { return i + j; }), false, 0,
                             "EPSG:32632", {DemEast - DemCell / 2, DemCell, 0, DemNorth + DemCell / 2, 0, -DemCell}});
    // 1.5 m pixels, their centres from the first sample to the last; grey waves of 60 m
    // along x and z, steepest on the lines of cell 52.
    const int side = 1281;
    const double pixel = 64 * DemCell / (side - 1);
    const auto wave = [](double metres) { return 60 * std::sin(2 * M_PI * metres / 60); };
    const auto grey = grid(side, side, [&](int i, int j) { return 128 + wave(i * pixel) + wave(j * pixel); });
    writeImage("wave.tif", {"GTiff", GDT_Byte, side, side, {grey, grey, grey}, RgbTags, "EPSG:32632",
                            {DemEast - pixel / 2, pixel, 0, DemNorth + pixel / 2, 0, -pixel}});
    ImportOptions options;
    options.drape.image = "wave.tif";
    options.drape.texelsPerCell = 20;
    ImportedTerrain t;
    std::string error;
    fs::remove_all("out");
    ASSERT_TRUE(importTerrain("flat.tif", "out", options, t, error)) << error;
    EXPECT_NE(readFile("out/data/kvarel.txt").find(descriptionFileText(t.description)), std::string::npos);
    EXPECT_NE(readFile("out/data/kvarel.txt").find("\nDRAPE "), std::string::npos);
    ASSERT_EQ(t.description.drape.size(), 4u);
    std::map<std::pair<int, int>, const DrapeTile*> byCorner;
    for (const DrapeTile& tile : t.description.drape) {
        byCorner[{tile.column, tile.row}] = &tile;
        const Tile image(tile.name);
        ASSERT_NE(image.image, nullptr) << tile.name;
        for (int texels : {image.image->width, image.image->height}) {
            EXPECT_LE(texels, 1024);
            EXPECT_EQ(texels & (texels - 1), 0) << texels;
        }
        EXPECT_LE((image.image->width - 1.0) / tile.cellsX, 20);
        EXPECT_TRUE(fs::exists("out/data/" + tile.name));
    }
    ASSERT_EQ(byCorner.size(), 4u);
    const DrapeTile& northWest = *byCorner.begin()->second;
    ASSERT_EQ(northWest.name, "drape_00_00.jpg");
    const DrapeTile& northEast = *byCorner.at({northWest.cellsX, 0});
    const DrapeTile& southWest = *byCorner.at({0, northWest.cellsZ});
    EXPECT_EQ(northWest.cellsX + northEast.cellsX, 64);
    EXPECT_EQ(northWest.cellsZ + southWest.cellsZ, 64);
    const Tile a(northWest.name), east(northEast.name), south(southWest.name);
    ASSERT_EQ(a.image->height, east.image->height);
    ASSERT_EQ(a.image->width, south.image->width);
    int worst = 0;
    for (int j = 0; j < a.image->height; ++j)
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(a.at(a.image->width - 1, j)[k] - east.at(0, j)[k]));
    for (int i = 0; i < a.image->width; ++i)
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(a.at(i, a.image->height - 1)[k] - south.at(i, 0)[k]));
    EXPECT_LE(worst, 8);
    // Both sides of a seam show the image on the cells' line, where its wave across the
    // seam stands at its middle.
    const double seamMetres = northWest.cellsX * DemCell;
    ASSERT_NEAR(wave(seamMetres), 0, 1e-9);
    for (int k = 0; k < a.image->width; k += 50) {
        const double along = k * northWest.cellsX * DemCell / (a.image->width - 1.0);
        EXPECT_NEAR(a.at(a.image->width - 1, k)[0], 128 + wave(along), 6) << k;
        EXPECT_NEAR(a.at(k, a.image->height - 1)[0], 128 + wave(along), 6) << k;
    }
    EXPECT_NE(importSummary("flat.tif", "out", t).find("  drape: 1152 x 1152 texels in 4 tiles"), std::string::npos)
        << importSummary("flat.tif", "out", t);

    // Imported again without a drape: the earlier tiles go with their section.
    ImportedTerrain plain;
    ASSERT_TRUE(importTerrain("flat.tif", "out", ImportOptions(), plain, error)) << error;
    for (const DrapeTile& tile : t.description.drape) EXPECT_FALSE(fs::exists("out/data/" + tile.name));
    EXPECT_EQ(readFile("out/data/kvarel.txt").find("\nDRAPE "), std::string::npos);
}

// Each bad drape fails the whole import in one line that names the image, and nothing
// of the earlier terrain is replaced.
TEST(ImportDrape, BadDrapesFailWithOneLineAndWriteNothing)
{
    ScratchDir scratch;
    writeDem("dem.tif");
    writeImage("rgb.tif", {"GTiff", GDT_Byte, 64, 64, colourBands(64, 64, [](int i, int j) { return Rgb{i, j, 9}; }),
                           RgbTags, "EPSG:32632", {DemEast, 30, 0, DemNorth, 0, -22.5}});
    const std::string tiff = readFile("rgb.tif");
    // Width and height of 100000, as 32-bit values.
    std::string huge = tiff;
    const uint32_t directory = littleEndian(huge, 4, 4);
    for (uint32_t e = 0; e < littleEndian(huge, directory, 2); ++e) {
        const size_t at = directory + 2 + 12 * e;
        const uint32_t tag = littleEndian(huge, at, 2);
        if (tag != 256 && tag != 257) continue;
        const char value[6] = {4, 0, char(100000 & 0xff), char(100000 >> 8 & 0xff), char(100000 >> 16), 0};
        huge.replace(at + 2, 2, value, 2);
        huge.replace(at + 8, 4, value + 2, 4);
    }
    writeImage("far.tif", {"GTiff", GDT_Byte, 8, 8, colourBands(8, 8, [](int, int) { return Rgb{1, 2, 3}; }), RgbTags,
                           "EPSG:4326", {20, 0.01, 0, 60, 0, -0.01}});
    struct Case {
        const char* image;
        std::string bytes;  // empty: written above
        std::vector<int> bands;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"truncated.tif", tiff.substr(0, tiff.size() / 3), {}, "cannot read the image"},
        {"bandless.vrt", "<VRTDataset rasterXSize=\"64\" rasterYSize=\"64\"></VRTDataset>", {}, ""},
        {"huge.tif", huge, {}, "declares 100000 x 100000 pixels in 3 bands, more than its "},
        {"far.tif", "", {}, "the drape does not cover the terrain anywhere"},
        {"rgb.tif", "", {5, 6, 7}, "band 5 asked for by --drape-bands, but the image has 3 bands"},
        {"missing.tif", "", {}, "cannot open: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        if (!c.bytes.empty()) writeFile(c.image, c.bytes);
        fs::remove_all("out");
        placeOldData();
        ImportOptions options;
        options.drape.image = c.image;
        options.drape.bands = c.bands;
        ImportedTerrain t;
        std::string error;
        EXPECT_FALSE(importTerrain("dem.tif", "out", options, t, error));
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(error.find(std::string(c.image) + ": " + c.reason), 0u) << error;
        EXPECT_EQ(fileNames("out/data"), std::set<std::string>{"kvarel.txt"});
        EXPECT_EQ(readFile("out/data/kvarel.txt"), "old");
    }
}
// The icon: a PNG of the size asked for, the same bytes every time, transparent at
// the tile's rounded corners and opaque in its middle.
TEST(Icon, IsTheSamePngOfTheSizeAskedFor)
{
    for (int size : {16, 48, 128}) {
        const std::string png = iconPng(size);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n")) << size;
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(uint8_t(png[18]) << 8 | uint8_t(png[19]), size) << "width";
        EXPECT_EQ(uint8_t(png[22]) << 8 | uint8_t(png[23]), size) << "height";
        EXPECT_EQ(iconPng(size), png) << size;
        // Stored deflate: the first row's pixels follow the zlib header, a block header
        // and the row's filter byte.
        const size_t firstPixel = 33 + 8 + 2 + 5 + 1;
        if (size >= 48) {
            EXPECT_EQ(uint8_t(png[firstPixel + 3]), 0) << "the corner is transparent";
        }
        // The middle row lies in the first stored block below 65535 bytes.
        const size_t middle = firstPixel + (size_t(size) * 4 + 1) * (size / 2) + size / 2 * 4;
        if (size * (size * 4 + 1) / 2 < 65535) {
            EXPECT_EQ(uint8_t(png[middle + 3]), 255) << "the middle is opaque";
        }
    }
}


namespace {

// The height map of that many cells, made in bands of bandRows rows; every band holds
// whole rows, at most bandRows of them.
std::string heightMapInBands(int cells, int bandRows)
{
    const size_t row = static_cast<size_t>(cells) + 1;
    std::string bytes;
    EXPECT_TRUE(generateHeightMap(cells, 7, bandRows, [&](const uint8_t* samples, size_t count) {
        EXPECT_EQ(count % row, 0u);
        EXPECT_LE(count, bandRows * row);
        bytes.append(reinterpret_cast<const char*>(samples), count);
        return true;
    }));
    return bytes;
}

// The data tool run with these arguments: its exit status and what it said on stderr.
struct ToolRun {
    int status;
    std::vector<std::string> errors;
};

ToolRun runDataTool(const std::string& arguments)
{
    const char* tool = std::getenv("KVAREL_DATA_TOOL");
    EXPECT_NE(tool, nullptr);
    const int status = std::system((std::string(tool ? tool : "false") + " " + arguments + " 2> errors.txt").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lines(readFile("errors.txt"))};
}

}  // namespace

TEST(LargeLandscape, BandsOfRowsGiveTheBytesOfTheWholeMap)
{
    // The committed map was made whole, before the bands.
    const std::string committed = readFile(sourceDir() + "/data/height_map.raw");
    ASSERT_EQ(committed.size(), 257u * 257u);
    for (int bandRows : {1, 5, 64, 257}) {
        SCOPED_TRACE(bandRows);
        EXPECT_TRUE(heightMapInBands(256, bandRows) == committed);
    }
    const std::string whole = heightMapInBands(300, 301);
    ASSERT_EQ(whole.size(), 301u * 301u);
    const std::set<uint8_t> levels(whole.begin(), whole.end());
    EXPECT_EQ(*levels.begin(), 0);
    EXPECT_EQ(*levels.rbegin(), 255);
    for (int bandRows : {1, 2, 7, 300, heightMapBandRows(300)}) {
        SCOPED_TRACE(bandRows);
        EXPECT_TRUE(heightMapInBands(300, bandRows) == whole);
    }
    // A sink that stops ends the map there.
    int bands = 0;
    EXPECT_FALSE(generateHeightMap(300, 7, 10, [&](const uint8_t*, size_t) { return ++bands < 3; }));
    EXPECT_EQ(bands, 3);
}

TEST(LargeLandscape, SizesBeyondTheGridAreRefusedWithOneLineAndWriteNothing)
{
    ScratchDir scratch;
    const struct {
        const char* sizes;
        const char* message;
    } cases[] = {
        {"65536", "kvarel-data: a landscape of 65536 cells a side: the viewer's grid holds 1 to 65535"},
        {"16 100000", "kvarel-data: a landscape of 100000 cells a side: the viewer's grid holds 1 to 65535"},
        {"0", "kvarel-data: bad size 0 (a whole number of cells from 1)"},
        {"4096x", "kvarel-data: bad size 4096x (a whole number of cells from 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        const ToolRun run = runDataTool(std::string("large out ") + c.sizes);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, std::vector<std::string>{c.message});
        EXPECT_FALSE(fs::exists("out"));
    }
    std::string error;
    EXPECT_FALSE(writeLargeDataSets("out", {8, 65536}, error));
    EXPECT_EQ(error, "a landscape of 65536 cells a side: the viewer's grid holds 1 to 65535");
    EXPECT_FALSE(fs::exists("out"));
}

TEST(LargeLandscape, AStreamedFileThatFailsOrDoesNotFitReplacesNothing)
{
    ScratchDir scratch;
    fs::create_directories("out");
    writeFile("out/height_map.raw", "old");
    writeFile("out/kvarel.txt", "old");
    bool failingWriterRan = false;
    FileSet failing("out");
    failing.add("kvarel.txt", "new");
    failing.addStreamed("height_map.raw", 10, [&](FILE* file) {
        failingWriterRan = true;
        std::fputs("half", file);
        errno = ENOSPC;
        return false;
    });
    std::string error;
    EXPECT_FALSE(failing.commit(error));
    EXPECT_TRUE(failingWriterRan);
    EXPECT_EQ(error, "cannot write out/height_map.raw.tmp: No space left on device");

    // Far more than any disk holds: refused before anything is written or made.
    bool hugeWriterRan = false;
    FileSet huge("out/new");
    huge.add("kvarel.txt", "new");
    huge.addStreamed("height_map.raw", uint64_t(1) << 62, [&](FILE*) { return hugeWriterRan = true; });
    EXPECT_FALSE(huge.commit(error));
    EXPECT_FALSE(hugeWriterRan);
    EXPECT_EQ(error.find("not enough disk space in out/new: the files need 4611686018427.4"), 0u) << error;
    EXPECT_NE(error.find(" MB are free"), std::string::npos) << error;

    EXPECT_EQ(fileNames("out"), (std::set<std::string>{"height_map.raw", "kvarel.txt"}));
    EXPECT_EQ(readFile("out/height_map.raw"), "old");
    EXPECT_EQ(readFile("out/kvarel.txt"), "old");
}

// Stopped while the height map is written over an earlier set: the earlier files stay
// as they were. SIGKILL leaves the temporaries behind, as nothing can run then; SIGTERM
// and SIGINT take them away.
TEST(LargeLandscape, AStoppedRunLeavesTheEarlierSetAsItWas)
{
    const char* tool = std::getenv("KVAREL_DATA_TOOL");
    ASSERT_NE(tool, nullptr);
    ScratchDir scratch;
    const std::string data = "out/2048/data/";
    ASSERT_EQ(std::system((std::string(tool) + " large out 2048 >/dev/null").c_str()), 0);
    const std::string earlier = readFile(data + "height_map.raw");
    for (int stop : {SIGKILL, SIGTERM, SIGINT}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // One thread: the height map takes long enough to be caught while it is written.
            setenv("KVAREL_THREADS", "1", 1);
            execl(tool, tool, "large", "out", "2048", static_cast<char*>(nullptr));
            _exit(127);
        }
        bool writing = false;
        int status = 0;
        while (!writing && waitpid(child, &status, WNOHANG) == 0) {
            writing = fs::exists(data + "height_map.raw.tmp");
            if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(writing) << "the tool ended before it wrote the height map";
        kill(child, stop);
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << stop;
        EXPECT_EQ(WTERMSIG(status), stop);
        EXPECT_EQ(readFile(data + "height_map.raw"), earlier) << stop;
        bool temporaries = false;
        for (const auto& entry : fs::directory_iterator(data)) temporaries |= entry.path().extension() == ".tmp";
        EXPECT_EQ(temporaries, stop == SIGKILL) << stop;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().extension() == ".tmp") fs::remove(entry.path());
    }
}
