/*
 * Two jobs share these helpers. The draws send chunk meshes through one routine, which uses a
 * single index list for all of them and varies only the colour array, the normals and whether
 * meshes without fog are skipped; each caller sets up and restores the GL state around it. The
 * colour readers work the other way, fetching texture pixels back from GL and reducing them to one
 * colour per texture or per grid vertex. All of it needs a current GL context.
 */
#include "render/far_terrain_draw.h"

#include <algorithm>
#include <cmath>

#include "platform/gl.h"
#include "terrain/terrain.h"

namespace {

using MeshColors = std::vector<uint8_t> FarChunkMesh::*;

// With fogOnly, the meshes without fog are left out: the overlay would not change them.
int drawMeshes(const std::vector<FarChunkMesh*>& meshes, MeshColors colors, bool normals, bool fogOnly) {
    const std::vector<uint16_t>& indices = farChunkIndices();
    // Saves the array enables and pointers, so that the caller gets its own back and GL keeps no
    // pointer into the meshes' vectors. A return added before the pop would leave the stack
    // unbalanced.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (normals) glEnableClientState(GL_NORMAL_ARRAY);
    int drawn = 0;
    for (const FarChunkMesh* mesh : meshes) {
        if (fogOnly && !mesh->fogged) continue;
        drawn++;
        glVertexPointer(3, GL_FLOAT, 0, mesh->positions.data());
        // Four tightly packed bytes per vertex, read from client memory during glDrawElements.
        // Positions, colours and normals must all reach the highest shared index; no size is
        // checked here.
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, (mesh->*colors).data());
        if (normals) glNormalPointer(GL_FLOAT, 0, mesh->normals.data());
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    }
    glPopClientAttrib();
    return drawn * farChunkTriangles();
}

// The highest level a texture has: its 1 x 1 mipmap, or level 0 when it has none.
int smallestLevel() {
    // Probes upwards until a level reports no width. A 256 x 256 texture with full mipmaps has
    // widths 128 to 1 at levels 1 to 8 and 0 at level 9, so the result is 8.
    int level = 0;
    for (int next = 1; next < 20; next++) {
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, next, GL_TEXTURE_WIDTH, &width);
        if (width <= 0) break;
        level = next;
    }
    return level;
}

// Reads the texture bound now. The buffer has no row padding, so callers must set the pack
// alignment to 1: at alignment 4, a 5 x 2 level would put its second row at byte 16 and end at 31,
// past the 30 bytes held.
std::vector<uint8_t> readLevel(int level, int& width, int& height) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    width = w, height = h;
    std::vector<uint8_t> pixels(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 3);
    if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace

int drawFarChunks(const std::vector<FarChunkMesh*>& meshes, Shading shading, bool drape) {
    // The current colour is undefined after drawing with a colour array, and with colour material
    // on the material follows it, so both are saved along with the enables.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    const bool glLight = shading == Shading::GlLighting;
    if (glLight) {
        // Chosen before the enable, because the material starts following the current colour the
        // moment tracking is switched on.
        glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    // CPU lighting sends ready colours; a GL light or nothing modulates the base ones.
    const MeshColors colors = shading == Shading::CpuLighting ? &FarChunkMesh::lit
                              : drape                         ? &FarChunkMesh::drape
                                                              : &FarChunkMesh::ground;
    // With CPU lighting the drape flag has no effect here, as the lit colours are taken either
    // way.
    const int triangles = drawMeshes(meshes, colors, glLight, false);
    glPopAttrib();
    return triangles;
}

int drawFarFogOverlay(const std::vector<FarChunkMesh*>& meshes) {
    glPushAttrib(GL_CURRENT_BIT);
    // The result is grey * (1 - alpha) + picture * alpha, so a vertex's alpha is its visibility:
    // 255 leaves the picture as it is, 0 covers it, and 51 (0.2) gives 80% grey. The blend
    // function is not restored.
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    const int triangles = drawMeshes(meshes, &FarChunkMesh::fog, false, true);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPopAttrib();
    return triangles;
}

std::vector<FarColor> meanTextureColors(const TerrainTextures& textures) {
    // Entries skipped below, for want of a name or of texels, keep this grey, so the result can be
    // indexed by any texture number below the count.
    std::vector<FarColor> colors(textures.count, FarColor{128, 128, 128});
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (uint32_t t = 0; t < textures.count; t++) {
        if (!textures.names || textures.names[t] == 0) continue;
        glBindTexture(GL_TEXTURE_2D, textures.names[t]);
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = readLevel(smallestLevel(), width, height);
        const size_t texels = size_t(width) * size_t(height);
        if (texels == 0) continue;
        double sum[3] = {};
        // With a full mipmap chain this is a single texel; a texture without mipmaps has the whole
        // of level 0 averaged.
        for (size_t i = 0; i < texels; i++)
            for (int k = 0; k < 3; k++) sum[k] += pixels[i * 3 + k];
        colors[t] = {uint8_t(std::lround(sum[0] / texels)), uint8_t(std::lround(sum[1] / texels)),
                     uint8_t(std::lround(sum[2] / texels))};
    }
    glPopClientAttrib();
    glPopAttrib();
    return colors;
}

std::vector<FarColor> drapeVertexColors(const Terrain& terrain, const TerrainTextures& textures) {
    // Images and tiles are paired by index, so differing counts give no colours at all.
    if (textures.drape.empty() || textures.drape.size() != terrain.drapeTiles.size()) return {};
    const int rowLength = terrain.cellsX + 1;
    // One entry per grid vertex, one more than the cells in each direction. Vertices that no
    // readable tile covers stay grey.
    std::vector<FarColor> colors(size_t(rowLength) * (terrain.cellsZ + 1), FarColor{128, 128, 128});
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (size_t i = 0; i < textures.drape.size(); i++) {
        const DrapeTile& tile = terrain.drapeTiles[i];
        glBindTexture(GL_TEXTURE_2D, textures.drape[i].name);
        int level = 0;
        // Steps down while the next level still has more texels than cells both ways, which leaves
        // at least one texel for each vertex. An image 1024 texels square over 64 x 64 cells stops
        // at level 3, 128 wide, since level 4 would have only 64 texels for 65 vertices.
        while ((textures.drape[i].width >> (level + 1)) > tile.cellsX &&
               (textures.drape[i].height >> (level + 1)) > tile.cellsZ)
            level++;
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = readLevel(level, width, height);
        if (width < 1 || height < 1) continue;
        // The tiles' rows are stored bottom up: the block's first row is the last one.
        for (int r = 0; r <= tile.cellsZ; r++) {
            // Spreads the vertices from edge to edge of the image, so the tile must have at least
            // one cell each way. With height 128 and 64 cells, r = 0 gives y = 127, r = 32 gives
            // 63 and r = 64 gives 0.
            const int y = height - 1 - int(std::lround(double(r) / tile.cellsZ * (height - 1)));
            for (int c = 0; c <= tile.cellsX; c++) {
                const int x = int(std::lround(double(c) / tile.cellsX * (width - 1)));
                const uint8_t* texel = &pixels[(size_t(y) * width + x) * 3];
                // The tile's last row and column are included, so where tiles adjoin, the later
                // one in the list sets the shared vertices. A tile must lie inside the grid, or
                // this writes to the wrong place.
                colors[size_t(tile.row + r) * rowLength + tile.column + c] = {texel[0], texel[1], texel[2]};
            }
        }
    }
    glPopClientAttrib();
    glPopAttrib();
    return colors;
}
