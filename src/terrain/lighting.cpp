// Smoothed vertex normals from the vertex grid, and the grey per-vertex colours of the
// CPU lighting method.

#include "common/parallel.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

namespace {

// Unlike the other steps' memory boxes, these name the array in the text.
BuildResult normalsFailure(const char* text) {
    return {false, {{text, "Chyba"}}};
}

}  // namespace

// Each vertex normal is the normalised sum of the face normals of the one, two or four
// cells that share the vertex.
BuildResult buildNormals(Terrain& terrain) {
    Vec3* faces = allocateTerrainArray<Vec3>(size_t(terrain.cellsX) * terrain.cellsZ);
    if (!faces) return normalsFailure("Malo pamete pre pomocne normalove vektory");
    const int rowLength = terrain.cellsX + 1;
    parallelFor(terrain.cellsZ, [&](int r) {
        for (int c = 0; c < terrain.cellsX; c++) {
            const Vec3* corner = terrain.vertices + size_t(r) * rowLength + c;
            Vec3 e1 = normalize(corner[1] - corner[0]);
            Vec3 e2 = normalize(corner[rowLength] - corner[0]);
            faces[size_t(r) * terrain.cellsX + c] = normalize(cross(e2, e1));
        }
    });

    terrain.normals = allocateTerrainArray<Vec3>(size_t(rowLength) * (terrain.cellsZ + 1));
    if (!terrain.normals) {
        delete[] faces;
        return normalsFailure("Malo pamete pre normal");
    }
    auto face = [&](int c, int r) { return faces[size_t(r) * terrain.cellsX + c]; };
    const int cLast = terrain.cellsX - 1;
    const int rLast = terrain.cellsZ - 1;
    // The corners take their one face as it is; the borders and the interior a quarter
    // of the sum, which the normalising then undoes.
    auto faceSum = [&](int c, int r) -> Vec3 {
        bool left = c == 0, right = c == terrain.cellsX, top = r == 0, bottom = r == terrain.cellsZ;
        if ((left || right) && (top || bottom)) return face(left ? 0 : cLast, top ? 0 : rLast);
        if (left) return (face(0, r - 1) + face(0, r)) * 0.25f;
        if (right) return (face(cLast, r - 1) + face(cLast, r)) * 0.25f;
        if (top) return (face(c - 1, 0) + face(c, 0)) * 0.25f;
        if (bottom) return (face(c - 1, rLast) + face(c, rLast)) * 0.25f;
        return (face(c, r) + face(c, r - 1) + face(c - 1, r) + face(c - 1, r - 1)) * 0.25f;
    };
    parallelFor(terrain.cellsZ + 1, [&](int r) {
        Vec3* normal = terrain.normals + size_t(r) * rowLength;
        for (int c = 0; c <= terrain.cellsX; c++) normal[c] = normalize(faceSum(c, r));
    });
    delete[] faces;
    return {};
}

// No upper limit: factors that add up to more than 1 store brightness above 1.
static ColorRgb vertexColor(Vec3 normal, Vec3 light, float diffuse, float ambient) {
    float d = dot(normal, light);
    if (d < 0) d = 0;
    float b = d * diffuse + ambient;
    return {b, b, b};
}

void Terrain::computeVertexColors(const float* light, LightFactors factors) {
    const Vec3 direction = {light[0], light[1], light[2]};
    const size_t rowLength = size_t(cellsX) + 1;
    parallelFor(cellsZ + 1, [&](int r) {
        for (size_t v = r * rowLength; v < (r + 1) * rowLength; v++)
            vertexColors[v] = vertexColor(normals[v], direction, factors.diffuse, factors.ambient);
    });
}

// On a large grid the rows in view are a small part of it, and the light turns every
// frame: only what is drawn is worth recomputing.
void Terrain::computeVisibleVertexColors(const float* light, LightFactors factors, const TerrainView& view) {
    const Vec3 direction = {light[0], light[1], light[2]};
    const size_t rowLength = size_t(cellsX) + 1;
    for (int r = 0; r < cellsZ; r++) {
        for (const CellSpan& span : view.rowSpans[r]) {
            for (size_t row = size_t(r); row <= size_t(r) + 1; row++) {
                for (size_t v = row * rowLength + span.first; v <= row * rowLength + span.last + 1; v++)
                    vertexColors[v] = vertexColor(normals[v], direction, factors.diffuse, factors.ambient);
            }
        }
    }
}
