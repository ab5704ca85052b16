#include "octree/cube_display.h"

#include "platform/gl.h"

// Leaves in view are outlined yellow. With E held, a split node wholly inside the
// frustum is outlined once in red instead of its descendants.
void drawOctreeCubes(const OctreeNode* node, const Frustum& frustum, bool wholeInside) {
    glColor3f(1, 1, 0);
    float x = node->center.x;
    float y = node->center.y;
    float z = node->center.z;
    float half = node->edge * 0.5f;
    CubeVisibility visibility = CubeVisibility::Outside;
    if (wholeInside) visibility = frustum.classifyCube(x, y, z, half);
    else if (frustum.cubeVisible(x, y, z, half)) visibility = CubeVisibility::Partly;
    if (visibility == CubeVisibility::Outside) return;
    if (node->subdivided) {
        if (visibility != CubeVisibility::Inside) {
            for (const OctreeNode* child : node->children) {
                if (child) drawOctreeCubes(child, frustum, wholeInside);
            }
            return;
        }
        glColor3f(1, 0, 0);
    }
    drawCubeOutline(node);
}

// The twelve edges: bottom square, one vertical edge and top square as one strip, then
// the other three vertical edges.
void drawCubeOutline(const OctreeNode* node) {
    float h = node->edge * 0.5f;
    float x0 = node->center.x - h;
    float x1 = node->center.x + h;
    float y0 = node->center.y - h;
    float y1 = node->center.y + h;
    float z0 = node->center.z - h;
    float z1 = node->center.z + h;

    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINE_STRIP);
    glVertex3f(x0, y0, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y0, z0);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y0, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y1, z0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y1, z1);
    glEnd();

    glBegin(GL_LINES);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y0, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y1, z0);
    glEnd();

    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}
