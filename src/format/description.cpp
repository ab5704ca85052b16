/*
 * Turns the description text into an ordered list of sections, and turns settings back into such a
 * text. Reading works on one line buffer shared by the section readers: readDescription looks at
 * the current line, picks the reader for its keyword, and that reader takes its values line by
 * line in a fixed order. The order of those reads is therefore the file format, and the writer
 * further down has to emit its lines in the same order. The writer puts each value first on its
 * line, because the reader cuts a line at the first blank and so drops the explanation behind it.
 */
#include "format/description.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "format/raw_height_map.h"
#include "io/input_file.h"

// A carriage return before the line feed is part of the line end; one anywhere else
// ends the word like a blank does.
void readDescriptionLine(FILE* file, char* line) {
    // A failed read leaves an empty line, which the loops below treat like a blank line, so the
    // end of the file needs no test of its own.
    if (!readTextLine(file, line, DescriptionLineSize)) {
        line[0] = '\0';
        return;
    }
    // The loop runs on past the first cut and turns each separator into a terminator, but only the
    // text before the first one counts: "40-2   samples 0 to 40" reads as "40-2". A line that
    // starts with a blank becomes empty and so ends the reading.
    for (char* p = line; *p; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') *p = '\0';
    }
}

// Only sign, digits, decimal point and exponent count: "inf", "nan" or hexadecimal
// words are no numbers here.
double leadingDecimal(const char* word) {
    const char* p = word;
    // Moves p past a run of digits and tells whether there was at least one. The cast is needed
    // because isdigit is undefined for negative char values.
    auto skipDigits = [&p]() {
        const char* start = p;
        while (std::isdigit(static_cast<unsigned char>(*p))) p++;
        return p > start;
    };
    if (*p == '+' || *p == '-') p++;
    bool digits = skipDigits();
    if (*p == '.') {
        p++;
        // The call stands left of the || so that it runs even when digits were found before the
        // point; otherwise "1.25" would be cut after "1.". Digits on one side are enough, so "5."
        // and ".5" are both numbers.
        digits = skipDigits() || digits;
    }
    // Reached with false for an empty word, a lone sign or a lone point.
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        // An exponent mark without digits is given back: for "3e+" p returns to the e and the word
        // reads as 3.
        const char* mantissaEnd = p;
        p++;
        if (*p == '+' || *p == '-') p++;
        if (!skipDigits()) p = mantissaEnd;
    }
    // strtod sees only the prefix accepted above, so "0x10" gives 0 and not 16. An exponent that
    // is too large, as in 1e999, still gives infinity; settleView catches that for the view.
    return std::strtod(std::string(word, p).c_str(), nullptr);
}

// The split happens in the line buffer itself; the index part is copied out first.
bool readIntervalLine(char* line, TextureInterval* interval) {
    // The first minus is the split: "40-2" gives the upper bound 40 and the texture 2.
    char* minus = std::strchr(line, '-');
    if (!minus) return false;
    char indexWord[DescriptionLineSize];
    // The copy fits as long as the line comes from a buffer of DescriptionLineSize, since the part
    // behind the minus is shorter than the whole.
    std::strcpy(indexWord, minus + 1);
    *minus = '\0';
    // The cut at the minus matters for a word such as "4e-2": it leaves "4e", which reads as 4
    // with index 2, where the uncut word would read as 0.04.
    interval->upper = leadingDecimal(line);
    interval->texture = leadingInteger(indexWord);
    return true;
}

namespace {

// The reader's place in the file: the current line, and what the sections before it
// leave for an interval section to decide on.
struct DescriptionReader {
    // Opened and closed by readDescription; the section readers only read on from its position.
    FILE* file;
    // Overwritten by each next(), so a word that is to be kept must be copied or converted before
    // the following line is read.
    char line[DescriptionLineSize];
    bool heightMapRead = false;
    bool textureMapRead = false;

    void next() { readDescriptionLine(file, line); }
    // Advances first and converts afterwards: the line just converted stays the current one.
    int integerLine() {
        next();
        return leadingInteger(line);
    }
    double decimalLine() {
        next();
        return leadingDecimal(line);
    }
};

// Ends on the heightScale line, which the loop in readDescription then skips as no keyword. If the
// file ends within the section, the remaining decimals read as 0 and the section is still added.
void readTerrainSetting(DescriptionReader& reader, TerrainSetting& setting) {
    setting.worldSizeX = reader.decimalLine();
    setting.worldSizeZ = reader.decimalLine();
    setting.cellsX = reader.integerLine();
    setting.cellsZ = reader.integerLine();
    setting.maxCellsPerLeaf = reader.integerLine();
    setting.heightScale = reader.decimalLine();
}

// Serves both sample widths; the caller has already set the kind that tells them apart.
void readHeightMap(DescriptionReader& reader, DescriptionSection& section) {
    reader.next();
    section.path = reader.line;
    section.sizeX = reader.integerLine();
    section.sizeZ = reader.integerLine();
    section.minimum = reader.integerLine();
    // Set whatever the path and sizes are, since values are not judged here. Only from now on can
    // an interval section count.
    reader.heightMapRead = true;
}

void readTextureMap(DescriptionReader& reader, DescriptionSection& section) {
    reader.next();
    section.path = reader.line;
    section.sizeX = reader.integerLine();
    section.sizeZ = reader.integerLine();
    // A map with a zero or negative size does not count as one, so an interval section after it
    // can still apply.
    reader.textureMapRead = section.sizeX > 0 && section.sizeZ > 0;
}

// The entries run to END; an empty line within them ends the file's reading.
void readTextures(DescriptionReader& reader, DescriptionSection& section) {
    // The file states the highest index, so 4 means five textures. Widening before the addition
    // keeps the largest int from overflowing.
    section.textureCount = (long long)reader.integerLine() + 1;
    // The entries are then left unread, and readDescription passes over their lines one by one.
    if (section.textureCount <= 0 || section.textureCount > 255) return;
    reader.next();
    // The stated count does not limit this loop; END or an empty line does. END is looked for only
    // where an index is due, so the line after an index is always taken as a name.
    while (!isLine(reader.line, SectionEndKeyword)) {
        // The empty line stays current and stops the loop in readDescription too, while the
        // entries read so far are kept.
        if (reader.line[0] == '\0') return;
        TextureEntry entry;
        entry.index = leadingInteger(reader.line);
        reader.next();
        entry.name = reader.line;
        section.textures.push_back(entry);
        reader.next();
    }
}

// False when the section is passed over: its first line is then the current line.
bool readTextureIntervals(DescriptionReader& reader, DescriptionSection& section) {
    // The step past the keyword has to come before the test: on false readDescription goes round
    // again without reading, and would otherwise meet the same keyword forever.
    reader.next();
    if (reader.textureMapRead || !reader.heightMapRead) return false;
    // The intervals now stand for the texture map, so a further interval section is passed over.
    reader.textureMapRead = true;
    while (reader.line[0] != '\0' && !isLine(reader.line, SectionEndKeyword)) {
        TextureInterval interval;
        // A word without a minus is dropped and the reading goes on with the next line.
        if (readIntervalLine(reader.line, &interval)) section.intervals.push_back(interval);
        reader.next();
    }
    return true;
}

// The tiles run to END; an empty line within them ends the file's reading.
void readDrape(DescriptionReader& reader, DescriptionSection& section) {
    const int count = reader.integerLine();
    reader.next();
    // Whichever comes first ends the list: the stated count, an empty line or END. A count of 0 or
    // less reads no tile at all.
    for (int i = 0; i < count && reader.line[0] != '\0' && !isLine(reader.line, SectionEndKeyword); ++i) {
        DrapeTile tile;
        tile.name = reader.line;
        tile.column = reader.integerLine();
        tile.row = reader.integerLine();
        tile.cellsX = reader.integerLine();
        tile.cellsZ = reader.integerLine();
        section.drapeTiles.push_back(tile);
        // Moves on to the next tile's name, or to END, so that the loop condition can judge it.
        reader.next();
    }
}

// Any text reads as a usable view: what is not is the default instead.
double positiveOr(double value, double fallback) {
    // NaN would fail the comparison anyway, but infinity would pass it, hence the separate test.
    return std::isfinite(value) && value > 0 ? value : fallback;
}

void settleView(ViewSetting& view) {
    const ViewSetting defaults;
    // One unusable coordinate replaces all three, so the camera never starts at a mixture of
    // stated and default values.
    if (!std::isfinite(view.positionX) || !std::isfinite(view.positionY) || !std::isfinite(view.positionZ)) {
        view.positionX = defaults.positionX;
        view.positionY = defaults.positionY;
        view.positionZ = defaults.positionZ;
    }
    const double length = std::sqrt(view.directionX * view.directionX + view.directionY * view.directionY +
                                    view.directionZ * view.directionZ);
    // Scales the direction to unit length: (0, 3, -4) has length 5 and becomes (0, 0.6, -0.8). A
    // zero vector has no direction, and squares too large for a double make the length infinite;
    // both take the default.
    if (std::isfinite(length) && length > 0) {
        view.directionX /= length;
        view.directionY /= length;
        view.directionZ /= length;
    } else {
        view.directionX = defaults.directionX;
        view.directionY = defaults.directionY;
        view.directionZ = defaults.directionZ;
    }
    view.speed = positiveOr(view.speed, defaults.speed);
    view.clipDistance = positiveOr(view.clipDistance, defaults.clipDistance);
    view.clipDistanceRate = positiveOr(view.clipDistanceRate, defaults.clipDistanceRate);
    view.farErrorPixels = positiveOr(view.farErrorPixels, defaults.farErrorPixels);
}

void readView(DescriptionReader& reader, ViewSetting& view) {
    view.positionX = reader.decimalLine();
    view.positionY = reader.decimalLine();
    view.positionZ = reader.decimalLine();
    view.directionX = reader.decimalLine();
    view.directionY = reader.decimalLine();
    view.directionZ = reader.decimalLine();
    view.speed = reader.decimalLine();
    view.clipDistance = reader.decimalLine();
    view.clipDistanceRate = reader.decimalLine();
    // Any integer other than 0 switches the far terrain on.
    view.farTerrain = reader.integerLine() != 0;
    view.farErrorPixels = reader.decimalLine();
    // Must follow the last read, since it works on the complete set of values.
    settleView(view);
}

// The coordinate system's word could be a keyword: the line after it is the current
// one, so that the loop never takes the word for one.
void readGeoreference(DescriptionReader& reader, Georeference& georeference) {
    // Fills the six coefficients in index order, the order in which georeferenceSection writes
    // them.
    for (double& a : georeference.mapTransform) a = reader.decimalLine();
    georeference.metresPerHeightUnit = reader.decimalLine();
    georeference.elevationAtZero = reader.decimalLine();
    reader.next();
    georeference.coordinateSystem = reader.line;
    reader.next();
}

}  // namespace

// A section leaves its last line as the current line; the loop then treats it like any
// other: a keyword starts its section, the rest is skipped.
bool readDescription(const char* path, TerrainDescription& description, std::string& reason) {
    DescriptionReader reader;
    reader.file = openRegularFile(path, "r");
    if (!reader.file) {
        reason = std::string("cannot open ") + path;
        return false;
    }
    // The buffer holds nothing until this first read, so it has to come before the loop looks at
    // the line.
    reader.next();
    while (reader.line[0] != '\0' && !isLine(reader.line, FileEndKeyword)) {
        // A fresh section each round: fields its reader does not set keep their defaults instead
        // of values from the section before.
        DescriptionSection section;
        if (isLine(reader.line, HeightMapKeyword) || isLine(reader.line, HeightMap16Keyword)) {
            section.kind = isLine(reader.line, HeightMapKeyword) ? SectionKind::HeightMap : SectionKind::HeightMap16;
            readHeightMap(reader, section);
        } else if (isLine(reader.line, TerrainSettingKeyword)) {
            section.kind = SectionKind::TerrainSetting;
            readTerrainSetting(reader, section.setting);
        } else if (isLine(reader.line, TextureMapKeyword)) {
            section.kind = SectionKind::TextureMap;
            readTextureMap(reader, section);
        } else if (isLine(reader.line, TextureKeyword)) {
            section.kind = SectionKind::Texture;
            readTextures(reader, section);
        } else if (isLine(reader.line, DrapeKeyword)) {
            section.kind = SectionKind::Drape;
            readDrape(reader, section);
        } else if (isLine(reader.line, ViewKeyword)) {
            section.kind = SectionKind::View;
            readView(reader, section.view);
        } else if (isLine(reader.line, GeoreferenceKeyword)) {
            section.kind = SectionKind::Georeference;
            readGeoreference(reader, section.georeference);
        } else if (isLine(reader.line, TextureIntervalKeyword)) {
            section.kind = SectionKind::TextureInterval;
            if (!readTextureIntervals(reader, section)) continue;
        } else {
            // Takes in unknown words, the last value line of a section and the END that the writer
            // puts after sections whose readers do not look for it.
            reader.next();
            continue;
        }
        // Appends to whatever the description already holds; the list is not cleared at the start.
        description.sections.push_back(section);
    }
    std::fclose(reader.file);
    return true;
}

// The position in this list is the texture index that shippedIntervals refers to.
std::vector<std::string> shippedTextureNames() {
    return {"sand.jpg", "grass.jpg", "earth.bmp", "rock.jpg", "snow.jpg"};
}

// Sand on the valley floors, grass over the plains, bare earth on the hills, rock
// on the ranges and snow on the peaks.
std::vector<TextureBand> shippedIntervals() {
    // Each pair is an upper bound and a texture index, and a band begins just above the bound
    // before it, so the order matters: {150, 2} covers 8-bit samples 101 to 150 and selects
    // earth.bmp.
    return {{40, 0}, {100, 1}, {150, 2}, {205, 3}, {255, 4}};
}

std::string decimalText(double value, int digits) {
    char text[40];
    // %g drops trailing zeros and changes to an exponent when the digits do not suffice: 1234567
    // at 6 digits becomes 1.23457e+06, a form leadingDecimal accepts.
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

namespace {

// The value must be neither empty nor contain a blank: the reader would take a line beginning with
// the separator for an empty one and stop there.
std::string line(const std::string& value, const std::string& comment) {
    return comment.empty() ? value + "\n" : value + "   " + comment + "\n";
}

std::string textureIntervalSection(const WrittenDescription& d) {
    const bool sixteenBits = d.heightMapBits == 16;
    std::string out = line(TextureIntervalKeyword, sixteenBits ? "highest 8-bit level-texture index, lowest band first"
                                                               : "highest sample-texture index, lowest band first");
    // Scales only the sample ranges in the explanations. The bounds themselves are written in
    // 8-bit steps for both widths.
    const int stepsPerLevel = sixteenBits ? SixteenBitStepsPerLevel : 1;
    long lower = 0;
    for (const TextureBand& interval : d.intervals) {
        // Samples are whole numbers, so a bound with a fraction is rounded down: 40.5 in an 8-bit
        // map ends the band at 40 and the next begins at 41.
        const long upper = static_cast<long>(std::floor(interval.upperBound * stepsPerLevel));
        out += line(decimalText(interval.upperBound) + "-" + std::to_string(interval.texture),
                    "samples " + std::to_string(lower) + " to " + std::to_string(upper));
        lower = upper + 1;
    }
    return out + line(SectionEndKeyword, "");
}

// The order of these lines must stay that of the reads in readView, which knows the values by
// position alone.
std::string viewSection(const ViewSetting& v) {
    std::string out = line(ViewKeyword, "the camera at the start");
    out += line(decimalText(v.positionX), "start position x");
    out += line(decimalText(v.positionY), "start position y (height)");
    out += line(decimalText(v.positionZ), "start position z");
    out += line(decimalText(v.directionX), "start view direction x");
    out += line(decimalText(v.directionY), "start view direction y");
    out += line(decimalText(v.directionZ), "start view direction z");
    out += line(decimalText(v.speed), "movement speed, units a second (Shift: a fifth)");
    out += line(decimalText(v.clipDistance), "clipping distance at the start");
    out += line(decimalText(v.clipDistanceRate), "clipping distance's change, units a second");
    out += line(v.farTerrain ? "1" : "0", "far terrain at the start (1 on, 0 off)");
    out += line(decimalText(v.farErrorPixels), "far terrain's error bound, pixels on the screen");
    return out + line(SectionEndKeyword, "");
}

// One word of at most 200 characters: a line's blanks would cut it and an empty line
// would end the reading.
std::string descriptionWord(const std::string& text) {
    // The cut keeps the word, which has no explanation short enough to matter, well within the 299
    // characters of a line.
    std::string word = text.substr(0, 200);
    for (char& c : word)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = '_';
    return word.empty() ? "-" : word;
}

// Map coordinates keep all their digits: at 15 significant digits a UTM position holds
// its millimetres.
std::string georeferenceSection(const Georeference& g) {
    // At the default 6 digits a coordinate of 5412345.678 would be written as 5.41235e+06, more
    // than 4 units off.
    const int digits = 15;
    const std::array<double, 6>& a = g.mapTransform;
    std::string out = line(GeoreferenceKeyword, "world (x, z) to map coordinates, heights to metres");
    out += line(decimalText(a[0], digits), "map x at world x = z = 0");
    out += line(decimalText(a[1], digits), "map x per world unit along x");
    out += line(decimalText(a[2], digits), "map x per world unit along z");
    out += line(decimalText(a[3], digits), "map y at world x = z = 0");
    out += line(decimalText(a[4], digits), "map y per world unit along x");
    out += line(decimalText(a[5], digits), "map y per world unit along z");
    out += line(decimalText(g.metresPerHeightUnit, digits), "metres per world height unit");
    out += line(decimalText(g.elevationAtZero, digits), "elevation in metres of world height 0");
    out += line(descriptionWord(g.coordinateSystem), "coordinate system of the map coordinates");
    return out + line(SectionEndKeyword, "");
}

}  // namespace

// The height map has to precede the texture intervals, because readTextureIntervals passes over a
// section that no height map stands before.
std::string descriptionFileText(const WrittenDescription& d) {
    std::string out;
    out += line(TerrainSettingKeyword, "grid and world size");
    out += line(decimalText(d.worldSizeX), "world size along x");
    out += line(decimalText(d.worldSizeZ), "world size along z");
    out += line(std::to_string(d.cellsX), "grid cells along x");
    out += line(std::to_string(d.cellsZ), "grid cells along z");
    out += line(std::to_string(d.maxCellsPerLeaf), "most cells in one octree leaf");
    out += line(decimalText(d.heightScale), "world height of one height-map step");
    const bool sixteenBits = d.heightMapBits == 16;
    if (sixteenBits)
        out += line(HeightMap16Keyword, "raw little-endian 16-bit samples, rows along z");
    else
        out += line(HeightMapKeyword, "raw bytes, one per sample, rows along z");
    out += line(d.heightMapPath, "path from the working directory");
    out += line(std::to_string(d.heightMapSizeX), "samples per row");
    out += line(std::to_string(d.heightMapSizeZ), "rows");
    out += line("0", "lowest level: lower samples are raised to it");
    out += line(TextureKeyword, "ground textures under data/");
    // One below the number of names, so the five shipped ones give 4; readTextures adds the one
    // again.
    out += line(std::to_string(d.textures.size() - 1), "highest texture index");
    // Index and name alternate on lines of their own, as readTextures expects them.
    for (size_t i = 0; i < d.textures.size(); ++i) {
        out += line(std::to_string(i), "texture index");
        out += line(d.textures[i], "image file under data/");
    }
    out += line(SectionEndKeyword, "");
    // Only one of the two sections is written, since the reader ignores intervals after a texture
    // map with positive sizes.
    if (!d.textureMapPath.empty()) {
        out += line(TextureMapKeyword, "raw bytes, the texture index of each cell, rows along z");
        out += line(d.textureMapPath, "path from the working directory");
        out += line(std::to_string(d.textureMapSizeX), "cells per row");
        out += line(std::to_string(d.textureMapSizeZ), "rows");
    } else {
        out += textureIntervalSection(d);
    }
    if (!d.drape.empty()) {
        out += line(DrapeKeyword, "image draped over the terrain, in tiles over blocks of cells");
        // readDrape reads no more tiles than this number, so it has to match the list that
        // follows.
        out += line(std::to_string(d.drape.size()), "tiles");
        for (const DrapeTile& tile : d.drape) {
            out += line(tile.name, "image file under data/");
            out += line(std::to_string(tile.column), "first cell column");
            out += line(std::to_string(tile.row), "first cell row");
            out += line(std::to_string(tile.cellsX), "cells along x");
            out += line(std::to_string(tile.cellsZ), "cells along z");
        }
        out += line(SectionEndKeyword, "");
    }
    if (d.view) out += viewSection(*d.view);
    if (d.georeference) out += georeferenceSection(*d.georeference);
    out += std::string(FileEndKeyword) + "\n";
    return out;
}
