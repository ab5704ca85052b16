// kvarel-bench's own drape: N x N JPEG tiles of a smooth pattern written over the data
// set's grid into the bench's copy of data/, and the description copy that lists them.
#pragma once

#include <string>

namespace flythrough {

// In the working directory's data/ (the sandbox's, whose entries link to the data set):
// the tiles as new files and kvarel.txt replaced by a copy with a DRAPE section before
// its end, each written beside and renamed over its link, so the data set is never
// written. False with the reason when the description cannot be read or a file written.
bool writeSyntheticDrape(int tilesPerSide, std::string& reason);

}  // namespace flythrough
