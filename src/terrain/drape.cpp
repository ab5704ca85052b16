// The drape's load: its tiles checked against the grid and made into textures, or the
// whole drape dropped with the boxes that say why, the ground textures standing in.

#include <string>

#include "image/image.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"
#include "text/loading_screen.h"

namespace {

// Wide integers: the file's numbers may be anything an int holds.
bool blockInsideGrid(const DrapeTile& tile, const Terrain& terrain) {
    return tile.column >= 0 && tile.row >= 0 && tile.cellsX > 0 && tile.cellsZ > 0 &&
           static_cast<long long>(tile.column) + tile.cellsX <= terrain.cellsX &&
           static_cast<long long>(tile.row) + tile.cellsZ <= terrain.cellsZ;
}

FailureBox blockOutsideGrid(const DrapeTile& tile) {
    return {"Dlaždica prehozu leží mimo mriežky terénu.", tile.name};
}

FailureBox drapeDropped() {
    return {"Prehoz sa nezobrazí, terén má svoje textúry.", "Prehoz", IconWarning};
}

LoadFailure loadTiles(const Terrain& terrain, TerrainTextures& textures, const std::string& folder) {
    LoadFailure failure;
    for (const DrapeTile& tile : terrain.drapeTiles) {
        if (!blockInsideGrid(tile, terrain)) {
            failure.push_back(blockOutsideGrid(tile));
            return failure;
        }
        DrapeTexture texture;
        if (!loadDrapeTexture(folder, tile.name.c_str(), texture.name, texture.width, texture.height, failure))
            return failure;
        textures.drape.push_back(texture);
    }
    return failure;
}

}  // namespace

LoadFailure loadDrape(Terrain& terrain, TerrainTextures& textures, const std::string& root, const LoadProgress& progress) {
    textures.releaseDrape();
    if (terrain.drapeTiles.empty()) return {};
    showLoadingMessage(progress, "Loading drape", "Nacitavam prehoz");
    LoadFailure failure = loadTiles(terrain, textures, root + "data/");
    if (failure.empty()) return failure;
    textures.releaseDrape();
    terrain.drapeTiles.clear();
    failure.push_back(drapeDropped());
    return failure;
}
