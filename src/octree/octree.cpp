#include "octree/octree.h"

#include <cmath>
#include <limits>
#include <string>

#include "text/loading_screen.h"

OctreeContext ActiveOctree;
int MaxCellsPerLeaf = 100;

namespace {

// Octant signs (x, y, z): the upper four first, the lower four in the same x/z order.
const int OctantSigns[8][3] = {
    {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1},
};

// The estimate only scales the loading bar, so it never drops below 100. The last
// product is taken in single precision: in double, totals just below an integer would
// come out one lower.
int estimateNodeTotal(int cellCount) {
    float d = static_cast<float>(std::log(static_cast<double>(cellCount) / MaxCellsPerLeaf) /
                                 std::log(static_cast<double>(5.3f)));
    double a = std::trunc(std::pow(static_cast<double>(5.3f), static_cast<double>(d)) + 1.0);
    float total = static_cast<float>(a) * (d + 1.0f);
    if (total < 100.0f) return 100;
    // A billion cells at a small leaf limit would overflow the counter's range.
    return total < 2147483648.0f ? static_cast<int>(total) : std::numeric_limits<int>::max();
}

void showProgress() {
    LoadingScreen* screen = ActiveLoadingScreen;
    if (!screen) return;
    int total = ActiveOctree.expectedNodeTotal;
    int counter = ActiveOctree.nodeCounter;
    if (counter % (total / 100) != 0) return;
    screen->progress = static_cast<float>(counter) / static_cast<float>(total);
    screen->setLine(std::to_string(counter).c_str(), screen->currentLine);
}

bool insideBox(const Vec3& point, const Vec3& center, float half) {
    return point.x >= center.x - half && point.x <= center.x + half && point.y >= center.y - half &&
           point.y <= center.y + half && point.z >= center.z - half && point.z <= center.z + half;
}

bool cellTouchesBox(int column, int row, const Vec3& center, float half) {
    const Vec3* vertices = ActiveOctree.vertices;
    int rowLength = ActiveOctree.cellsX + 1;
    const Vec3* top = vertices + static_cast<size_t>(row) * rowLength + column;
    const Vec3* bottom = top + rowLength;
    return insideBox(top[0], center, half) || insideBox(top[1], center, half) ||
           insideBox(bottom[0], center, half) || insideBox(bottom[1], center, half);
}

// Runs before `from` must all belong to other rows; they could never match the cell.
void addCellFrom(std::vector<NodeSpan>& list, size_t from, int column, int row) {
    for (size_t i = from; i < list.size(); ++i) {
        NodeSpan& span = list[i];
        if (span.row != row) continue;
        if (span.first <= column && column <= span.last) return;
        if (span.first == column + 1) {
            span.first = static_cast<uint16_t>(column);
            return;
        }
        if (span.last == column - 1) {
            span.last = static_cast<uint16_t>(column);
            return;
        }
    }
    list.push_back({static_cast<uint16_t>(row), static_cast<uint16_t>(column), static_cast<uint16_t>(column)});
}

// Hands every cell of the node to each octant box that holds one of its corners.
void distributeCells(const OctreeNode& node, const Vec3 (&centers)[8], float half,
                     std::vector<NodeSpan> (&lists)[8]) {
    // Where each list's runs of the current row begin: cells arrive row by row, so the
    // runs of earlier rows need no scan. A row met again after others scans everything.
    size_t rowStart[8] = {};
    int lastRow = -1;
    int highestRow = -1;
    for (const NodeSpan& span : node.spans) {
        if (span.row != lastRow) {
            bool newRow = span.row > highestRow;
            for (int o = 0; o < 8; ++o) rowStart[o] = newRow ? lists[o].size() : 0;
            if (newRow) highestRow = span.row;
            lastRow = span.row;
        }
        for (int column = span.first; column <= span.last; ++column) {
            for (int o = 0; o < 8; ++o) {
                if (cellTouchesBox(column, span.row, centers[o], half))
                    addCellFrom(lists[o], rowStart[o], column, span.row);
            }
        }
    }
}

// Far from the origin, or at an edge near the smallest float, a quarter edge vanishes
// against the centre: the octant boxes then coincide with the node's own box along that
// axis, and splitting would hand the same cells to ever more boxes without end.
bool splitSeparates(const OctreeNode& node) {
    float q = node.edge * 0.25f;
    const Vec3& c = node.center;
    return c.x - q != c.x && c.x + q != c.x && c.y - q != c.y && c.y + q != c.y && c.z - q != c.z &&
           c.z + q != c.z;
}

}  // namespace

OctreeNode* createRoot(const Vec3* vertices, float edge, int cellsX, int cellsZ) {
    ActiveOctree.vertices = vertices;
    ActiveOctree.cellsX = cellsX;
    ActiveOctree.cellsZ = cellsZ;

    OctreeNode* root = new OctreeNode;
    root->edge = edge;
    root->cellCount = cellsX * cellsZ;
    root->center = {0.0f, edge / 2.0f, 0.0f};
    root->spans.reserve(cellsZ);
    for (int row = 0; row < cellsZ; ++row)
        root->spans.push_back({static_cast<uint16_t>(row), 0, static_cast<uint16_t>(cellsX - 1)});

    ActiveOctree.expectedNodeTotal = estimateNodeTotal(root->cellCount);
    ActiveOctree.nodeCounter = 0;
    return root;
}

OctreeNode* createNode() {
    OctreeNode* node = new OctreeNode;
    ++ActiveOctree.nodeCounter;
    showProgress();
    return node;
}

// Splits the node into its octants and keeps splitting, depth first, every child that
// holds more than MaxCellsPerLeaf cells. The node itself is split whatever it holds.
void subdivide(OctreeNode* node) {
    node->subdivided = 1;
    float q = node->edge * 0.25f;
    Vec3 centers[8];
    for (int o = 0; o < 8; ++o) {
        centers[o] = node->center + Vec3{OctantSigns[o][0] * q, OctantSigns[o][1] * q, OctantSigns[o][2] * q};
    }

    std::vector<NodeSpan> lists[8];
    distributeCells(*node, centers, q, lists);

    for (int o = 0; o < 8; ++o) {
        if (lists[o].empty()) continue;
        OctreeNode* child = createNode();
        child->edge = node->edge * 0.5f;
        child->center = centers[o];
        child->cellCount = countCells(lists[o]);
        child->spans = std::move(lists[o]);
        node->children[o] = child;
    }
    std::vector<NodeSpan>().swap(node->spans);

    for (OctreeNode* child : node->children) {
        if (child && child->cellCount > MaxCellsPerLeaf && splitSeparates(*child)) subdivide(child);
    }
}

void releaseNode(OctreeNode* node) {
    for (OctreeNode*& child : node->children) {
        if (!child) continue;
        releaseNode(child);
        delete child;
        child = nullptr;
    }
    std::vector<NodeSpan>().swap(node->spans);
}

void addCell(std::vector<NodeSpan>& list, int column, int row) { addCellFrom(list, 0, column, row); }

int countCells(const std::vector<NodeSpan>& list) {
    int count = 0;
    for (const NodeSpan& span : list) count += span.last - span.first + 1;
    return count;
}
