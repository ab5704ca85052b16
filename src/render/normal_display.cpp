// Normals are unit vectors, so every line is one world unit long.
#include "render/normal_display.h"

#include "platform/gl.h"
#include "terrain/terrain.h"

namespace {

// The segments of vertex row `vertexRow` under the columns of the span, right end included.
void sendNormalsOfSpan(const Terrain& terrain, int vertexRow, const CellSpan& span) {
    const int stride = terrain.cellsX + 1;
    for (int k = span.first; k <= span.last + 1; ++k) {
        const Vec3& vertex = terrain.vertices[vertexRow * stride + k];
        Vec3 tip = vertex + terrain.normals[vertexRow * stride + k];
        glVertex3fv(&vertex.x);
        glVertex3fv(&tip.x);
    }
}

}  // namespace

// The bottom edge of a row's cells shows through the next row's spans; the last row
// has no next row, so its own spans show the grid's bottom edge too.
void drawNormals(const Terrain& terrain, const TerrainView& view) {
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 0.0f);
    glBegin(GL_LINES);
    for (int row = 0; row < terrain.cellsZ; ++row)
        for (const CellSpan& span : view.rowSpans[row]) sendNormalsOfSpan(terrain, row, span);
    const int lastRow = terrain.cellsZ - 1;
    if (lastRow >= 0)
        for (const CellSpan& span : view.rowSpans[lastRow])
            sendNormalsOfSpan(terrain, terrain.cellsZ, span);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
}
