#include "octree/visibility.h"

#include <algorithm>
#include <vector>

namespace {

void visitNode(const OctreeNode* node, const Frustum& frustum, std::vector<CellSpan>* rowSpans) {
    if (!frustum.cubeVisible(node->center.x, node->center.y, node->center.z, node->edge * 0.5f)) return;
    if (node->subdivided) {
        for (const OctreeNode* child : node->children) {
            if (child) visitNode(child, frustum, rowSpans);
        }
        return;
    }
    for (const NodeSpan& span : node->spans) addVisibleSpan(rowSpans[span.row], span.first, span.last);
}

// Rebuilds one row's list from the columns marked in `covered`.
void rebuildRow(std::vector<CellSpan>& list, const std::vector<unsigned char>& covered) {
    int cellsX = static_cast<int>(covered.size());
    list.clear();
    int start = 0;
    for (int c = 0; c + 1 < cellsX; ++c) {
        if (!covered[c] && covered[c + 1]) start = c + 1;
        if (covered[c] && !covered[c + 1])
            list.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(c)});
    }
    if (covered[cellsX - 1]) list.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(cellsX - 1)});
}

}  // namespace

void selectVisibleCells(const OctreeNode* root, const Frustum& frustum, std::vector<CellSpan>* rowSpans,
                        CellGrid grid, bool normalise) {
    for (int row = 0; row < grid.cellsZ; ++row) rowSpans[row].clear();
    visitNode(root, frustum, rowSpans);
    if (normalise) normalizeRowSpans(rowSpans, grid);
}

// Widens the first run the new one overlaps or extends; runs grown this way are not
// merged with later ones, which the normalisation does.
void addVisibleSpan(std::vector<CellSpan>& list, int first, int last) {
    for (CellSpan& span : list) {
        int f = span.first;
        int l = span.last;
        if (first <= f && last >= l) {
            span.first = static_cast<uint16_t>(first);
            span.last = static_cast<uint16_t>(last);
            return;
        }
        if (first >= f && last <= l) return;
        if (first < f && last >= f - 1) {
            span.first = static_cast<uint16_t>(first);
            return;
        }
        if (first > f && last > l && first <= l + 1) {
            span.last = static_cast<uint16_t>(last);
            return;
        }
    }
    list.push_back({static_cast<uint16_t>(first), static_cast<uint16_t>(last)});
}

// Rewrites every row holding two or more runs as sorted runs that neither overlap nor
// touch, covering the same columns.
void normalizeRowSpans(std::vector<CellSpan>* rowSpans, CellGrid grid) {
    std::vector<unsigned char> covered(grid.cellsX);
    for (int row = 0; row < grid.cellsZ; ++row) {
        std::vector<CellSpan>& list = rowSpans[row];
        if (list.size() < 2) continue;
        std::fill(covered.begin(), covered.end(), 0);
        for (const CellSpan& span : list) {
            for (int c = span.first; c <= span.last; ++c) covered[c] = 1;
        }
        rebuildRow(list, covered);
    }
}
