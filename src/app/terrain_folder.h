// Where the viewer finds its terrain and puts what it writes about it: the terrain's
// files, the octree cache and the viewpoints file, chosen once at start.
#pragma once

#include <string>

#include "scene/viewpoints.h"
#include "terrain/terrain.h"

// A terrain folder whose data/ may be written is run in and keeps its cache and
// viewpoints in data/, as always (the defaults). One that may not, and the installed
// landscape, which is shared by every user, is read where it lies: the octree cache
// goes to $XDG_CACHE_HOME/kvarel/ (~/.cache/kvarel/ without it), the viewpoints to
// viewpoints.txt in the working directory, which also takes the screenshots and flights.
struct TerrainFolder {
    TerrainFiles files;
    std::string viewpoints = ViewpointsPath;
};

// The terrain the shell's Scenes load, set by the command line.
extern TerrainFolder ShellTerrain;

// The folder path with a separator at its end, ready for "data/..." to follow.
std::string withSeparator(const std::string& folder);

// The files of a terrain that is read where it lies; root ends in a separator.
TerrainFolder sharedTerrainFolder(const std::string& root);

// The cache file of a data folder in the user's cache: one name for each absolute path
// and set of files (their names, sizes and times), so two terrains never share one and
// a changed terrain gets a new one. The cache folder is made when missing; empty when
// the environment names no cache folder or home.
std::string userCacheFile(const std::string& dataFolder);

// The root of the installed landscape: share/kvarel/ beside the program's bin/ folder,
// else the one under the install prefix the program was built for; empty when neither
// holds data/kvarel.txt.
std::string installedTerrainRoot();
