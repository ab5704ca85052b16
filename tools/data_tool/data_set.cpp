#include "data_set.h"

#include <cmath>
#include <cstdio>

#include "drape_import.h"
#include "font_image.h"
#include "ground_textures.h"
#include "format/bmp.h"
#include "format/description.h"
#include "format/jpeg.h"
#include "format/settings_file.h"
#include "image_files.h"
#include "landscape.h"
#include "sky.h"

namespace {

const int JpegQuality = 85;
const int SkyFaceSize = 512;
const uint32_t LandscapeSeed = 7;
const char* const HeightMapName = "height_map.raw";

std::string encodeByName(const std::string& name, const Picture& picture)
{
    bool bmp = name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
    return bmp ? encodeBmp(picture.width, picture.height, picture.rgb.data())
               : encodeJpeg(picture.width, picture.height, picture.rgb.data(), JpegQuality);
}

// About one world unit per cell; the relief grows more slowly than the extent so
// that large maps stay walkable.
WrittenDescription landscapeDescription(int cells)
{
    WrittenDescription d;
    d.worldSizeX = d.worldSizeZ = cells;
    d.cellsX = d.cellsZ = cells;
    d.heightScale = 0.2 * std::sqrt(cells / 256.0);
    d.heightMapPath = std::string("data/") + HeightMapName;
    d.heightMapSizeX = d.heightMapSizeZ = cells + 1;
    return d;
}

// The tiles of an earlier import's drape, which the description in the directory
// lists: only names of the import's own pattern, drape_C_R.jpg, since a description
// edited by hand may drape the user's own pictures.
std::vector<std::string> earlierDrapeTiles(const std::string& directory)
{
    TerrainDescription earlier;
    std::string ignored;
    std::vector<std::string> names;
    if (!readDescription((directory + "/kvarel.txt").c_str(), earlier, ignored)) return names;
    for (const DescriptionSection& section : earlier.sections) {
        for (const DrapeTile& tile : section.drapeTiles) {
            unsigned column = 0, row = 0;
            char end = 0;
            if (std::sscanf(tile.name.c_str(), "drape_%u_%u.jp%c", &column, &row, &end) == 3 && end == 'g' &&
                tile.name == drapeTileName(column, row))
                names.push_back(tile.name);
        }
    }
    return names;
}

}  // namespace

bool addCommonFiles(FileSet& files, std::string& error)
{
    Picture font(0, 0);
    if (!makeFontImage(RegularFontPath, BoldFontPath, font, error)) return false;
    files.add("font.bmp", encodeBmp(font.width, font.height, font.rgb.data()));
    for (const GroundTexture& texture : makeGroundTextures())
        files.add(texture.fileName, encodeByName(texture.fileName, texture.picture));

    // Corners at 50 * sqrt(3) from the eye stay inside the clipping distance of 100.
    files.add("sky_box_jpg.dxf", skyBoxDxf(50));
    for (const SkyFaceFrame& face : skyFaceFrames()) {
        const Picture sky = makeSkyFace(face, SkyFaceSize);
        files.add(face.name + ".jpg", encodeJpeg(sky.width, sky.height, sky.rgb.data(), JpegQuality));
    }
    return true;
}

bool addDataSet(FileSet& files, int cells, std::string& error)
{
    if (!addCommonFiles(files, error)) return false;
    files.add("init.txt", settingsFileText());
    // One byte a sample, made and written band by band: a large map never fits in memory.
    const uint64_t samples = static_cast<uint64_t>(cells) + 1;
    files.addStreamed(HeightMapName, samples * samples, [cells](FILE* file) {
        return generateHeightMap(cells, LandscapeSeed, heightMapBandRows(cells), [file](const uint8_t* s, size_t count) {
            return std::fwrite(s, 1, count, file) == count;
        });
    });
    files.add("kvarel.txt", descriptionFileText(landscapeDescription(cells)));

    // The octree cache was built for the old relief.
    files.removeStale("kvarel.oct");
    return true;
}

bool writeImportedDataSet(const std::string& directory, const std::string& heightMapName,
                          const std::string& heightMap, const ImportedTextureMap& textureMap,
                          const std::string& description, const std::vector<DataFile>& drapeTiles,
                          std::string& error)
{
    FileSet files(directory);
    if (!addCommonFiles(files, error)) return false;
    files.addUnlessPresent("init.txt", settingsFileText());
    files.add(heightMapName, heightMap);
    if (textureMap.bytes.empty())
        files.removeStale(textureMap.name);
    else
        files.add(textureMap.name, textureMap.bytes);
    if (textureMap.water) {
        const GroundTexture water = makeWaterTexture();
        files.add(water.fileName, encodeByName(water.fileName, water.picture));
    } else {
        files.removeStale(WaterTextureName);
    }
    for (const std::string& name : earlierDrapeTiles(directory)) files.removeStale(name);
    for (const DataFile& tile : drapeTiles) files.add(tile.name, tile.bytes);
    // Last: until it is in place, the viewer reads the earlier description.
    files.add("kvarel.txt", description);
    files.removeStale("kvarel.oct");
    return files.commit(error);
}

bool writeDefaultDataSet(const std::string& directory, std::string& error)
{
    FileSet files(directory);
    return addDataSet(files, 256, error) && files.commit(error);
}

bool writeLargeDataSets(const std::string& directory, const std::vector<int>& sizes, std::string& error)
{
    for (int cells : sizes) {
        if (cells < 1 || cells > MostLandscapeCells) {
            error = "a landscape of " + std::to_string(cells) + " cells a side: the viewer's grid holds 1 to " +
                    std::to_string(MostLandscapeCells);
            return false;
        }
    }
    for (int cells : sizes) {
        FileSet files(directory + "/" + std::to_string(cells) + "/data");
        if (!addDataSet(files, cells, error) || !files.commit(error)) return false;
    }
    return true;
}
