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

// Sorts the runs by their first column and joins every run that overlaps or touches
// the one before it: the columns covered stay the same.
void mergeRow(std::vector<CellSpan>& list) {
    std::sort(list.begin(), list.end(), [](const CellSpan& a, const CellSpan& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 1; i < list.size(); ++i) {
        CellSpan& last = list[kept];
        if (list[i].first <= last.last + 1) {
            last.last = std::max(last.last, list[i].last);
        } else {
            list[++kept] = list[i];
        }
    }
    list.resize(kept + 1);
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
// touch, covering the same columns. The work is in the rows' own runs, so it grows with
// what is in view, not with the grid's width.
void normalizeRowSpans(std::vector<CellSpan>* rowSpans, CellGrid grid) {
    for (int row = 0; row < grid.cellsZ; ++row) {
        if (rowSpans[row].size() >= 2) mergeRow(rowSpans[row]);
    }
}
