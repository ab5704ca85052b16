// The complete data sets the tool writes: the default one that ships in data/ and
// the large landscapes made on demand for benchmarks and big-terrain users.
#pragma once

#include <string>

#include "file_set.h"

const char* const RegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const BoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// The files of a data directory that do not depend on the relief: the start-up
// settings, the font, the ground textures and the sky box. False with a one-line reason
// when the font cannot be rendered.
bool addCommonFiles(FileSet& files, std::string& error);

// Everything a data directory needs, for a landscape of cells x cells grid cells.
bool addDataSet(FileSet& files, int cells, std::string& error);

// The default set (256 x 256 cells) into `directory`.
bool writeDefaultDataSet(const std::string& directory, std::string& error);

// directory/1024/data and directory/4096/data, each a complete data directory for
// a viewer started in directory/1024 or directory/4096.
bool writeLargeDataSets(const std::string& directory, std::string& error);
