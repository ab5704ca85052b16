#include "octree/visibility.h"

#include <algorithm>
#include <vector>

#include "app/shell.h"
#include "octree/frustum.h"
#include "scene/scene.h"

namespace {

void visitNode(const OctreeNode* node) {
    if (!ActiveFrustum->cubeVisible(node->center.x, node->center.y, node->center.z, node->edge * 0.5f)) return;
    if (node->subdivided) {
        for (const OctreeNode* child : node->children) {
            if (child) visitNode(child);
        }
        return;
    }
    for (const NodeSpan& span : node->spans) addVisibleSpan(span.row, span.first, span.last);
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

// Gathers the runs of every visible leaf into the terrain's row lists; their storage is
// kept from one selection to the next.
void selectVisibleCells(const OctreeNode* root) {
    std::vector<CellSpan>* rowSpans = ActiveOctree.rowSpans;
    for (int row = 0; row < ActiveOctree.cellsZ; ++row) rowSpans[row].clear();
    visitNode(root);
    if (!KeyStates[int{'T'}]) normalizeRowSpans();
}

// Widens the first run the new one overlaps or extends; runs grown this way are not
// merged with later ones, which the normalisation does.
void addVisibleSpan(int row, int first, int last) {
    std::vector<CellSpan>& list = ActiveOctree.rowSpans[row];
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
void normalizeRowSpans() {
    int cellsX = ActiveOctree.cellsX;
    std::vector<unsigned char> covered(cellsX);
    for (int row = 0; row < ActiveOctree.cellsZ; ++row) {
        std::vector<CellSpan>& list = ActiveOctree.rowSpans[row];
        if (list.size() < 2) continue;
        std::fill(covered.begin(), covered.end(), 0);
        for (const CellSpan& span : list) {
            for (int c = span.first; c <= span.last; ++c) covered[c] = 1;
        }
        rebuildRow(list, covered);
    }
}
