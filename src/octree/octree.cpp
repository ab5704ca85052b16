#include "octree/octree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "common/parallel.h"

namespace {

// Octant signs (x, y, z): the upper four first, the lower four in the same x/z order.
const int OctantSigns[8][3] = {
    {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1},
};

// The estimate only scales the loading bar, so it never drops below 100. The last
// product is taken in single precision: in double, totals just below an integer would
// come out one lower.
int estimateNodeTotal(int cellCount, int maxCellsPerLeaf) {
    float d = static_cast<float>(std::log(static_cast<double>(cellCount) / maxCellsPerLeaf) /
                                 std::log(static_cast<double>(5.3f)));
    double a = std::trunc(std::pow(static_cast<double>(5.3f), static_cast<double>(d)) + 1.0);
    float total = static_cast<float>(a) * (d + 1.0f);
    if (total < 100.0f) return 100;
    // A billion cells at a small leaf limit would overflow the counter's range.
    return total < 2147483648.0f ? static_cast<int>(total) : std::numeric_limits<int>::max();
}

// ---------------------------------------------------------------------------------
// The closed octant boxes of one node, tested a vertex at a time: along each axis a
// vertex lies in the lower half, the upper half or (on the dividing plane) both, and
// the octants that hold it are those whose three halves all do. The bounds are the
// octant centres plus and minus the quarter edge, exactly as a box test per octant
// would compute them.
// ---------------------------------------------------------------------------------
// The octants whose three halves are all among the given half bits: bit 2 axis + half
// for axis x, y, z (0, 1, 2) and half 0 lower, 1 upper.
struct OctantsOfHalves {
    uint8_t octants[64] = {};
    OctantsOfHalves() {
        for (unsigned bits = 0; bits < 64; ++bits) {
            for (int o = 0; o < 8; ++o) {
                bool inside = true;
                for (int axis = 0; axis < 3; ++axis)
                    inside = inside && ((bits >> (2 * axis + (OctantSigns[o][axis] > 0))) & 1);
                if (inside) octants[bits] |= static_cast<uint8_t>(1 << o);
            }
        }
    }
};
const OctantsOfHalves HalvesTable;

struct OctantBoxes {
    Vec3 centers[8];
    float low[3][2];  // axis, half (0 the lower, 1 the upper)
    float high[3][2];

    explicit OctantBoxes(const OctreeNode& node) {
        float q = node.edge * 0.25f;
        for (int o = 0; o < 8; ++o) {
            centers[o] = node.center + Vec3{OctantSigns[o][0] * q, OctantSigns[o][1] * q, OctantSigns[o][2] * q};
            const float center[3] = {centers[o].x, centers[o].y, centers[o].z};
            for (int axis = 0; axis < 3; ++axis) {
                int half = OctantSigns[o][axis] > 0;
                low[axis][half] = center[axis] - q;
                high[axis][half] = center[axis] + q;
            }
        }
    }

    // Without branches: whether a vertex lies on a plane's one side or the other
    // follows the relief and is hard to predict.
    unsigned holding(const Vec3& v) const {
        unsigned bits = unsigned(v.x >= low[0][0]) & unsigned(v.x <= high[0][0]);
        bits |= (unsigned(v.x >= low[0][1]) & unsigned(v.x <= high[0][1])) << 1;
        bits |= (unsigned(v.y >= low[1][0]) & unsigned(v.y <= high[1][0])) << 2;
        bits |= (unsigned(v.y >= low[1][1]) & unsigned(v.y <= high[1][1])) << 3;
        bits |= (unsigned(v.z >= low[2][0]) & unsigned(v.z <= high[2][0])) << 4;
        bits |= (unsigned(v.z >= low[2][1]) & unsigned(v.z <= high[2][1])) << 5;
        return HalvesTable.octants[bits];
    }
};

using OctantLists = std::array<std::vector<NodeSpan>, 8>;

// Cells arrive in grid order, so new cells can only lengthen the list's last run.
void appendRun(std::vector<NodeSpan>& list, int row, int first, int last) {
    if (!list.empty()) {
        NodeSpan& end = list.back();
        if (end.row == row && end.last + 1 == first) {
            end.last = static_cast<uint16_t>(last);
            return;
        }
    }
    list.push_back({static_cast<uint16_t>(row), static_cast<uint16_t>(first), static_cast<uint16_t>(last)});
}

// The octants holding each vertex of one vertex row, columns first ... last.
void testVertexRow(const Vec3* row, int first, int last, const OctantBoxes& boxes, std::vector<uint8_t>& octants) {
    octants.resize(size_t(last - first + 1));
    for (int column = first; column <= last; ++column) octants[column - first] = uint8_t(boxes.holding(row[column]));
}

// A cell reaches the octants of its four corners: those of both vertex rows at its own
// column and the next. Returns every octant that some cell of the run reaches.
unsigned cellOctants(const std::vector<uint8_t>& upper, const std::vector<uint8_t>& lower,
                     std::vector<uint8_t>& cells) {
    cells.resize(upper.size() - 1);
    unsigned reached = 0;
    for (size_t k = 0; k < cells.size(); ++k) {
        cells[k] = uint8_t(upper[k] | upper[k + 1] | lower[k] | lower[k + 1]);
        reached |= cells[k];
    }
    return reached;
}

// Appends the stretches of the run's cells that reach the octant, in column order.
void appendOctantRuns(const std::vector<uint8_t>& cells, int octant, const NodeSpan& span,
                      std::vector<NodeSpan>& list) {
    const int length = int(cells.size());
    for (int k = 0; k < length; ++k) {
        if (!((cells[k] >> octant) & 1)) continue;
        int first = k;
        while (k + 1 < length && ((cells[k + 1] >> octant) & 1)) ++k;
        appendRun(list, span.row, span.first + first, span.first + k);
    }
}

// Hands every cell of the runs to each octant box that holds one of its corners. Each
// vertex is tested once per run; a run right below one of the same columns takes that
// run's lower vertex row as its upper one.
void distributeRuns(const OctreeContext& context, const NodeSpan* begin, const NodeSpan* end,
                    const OctantBoxes& boxes, OctantLists& lists) {
    const Vec3* vertices = context.vertices;
    const size_t rowLength = size_t(context.cellsX) + 1;
    std::vector<uint8_t> upper, lower, cells;
    const NodeSpan* previous = nullptr;
    for (const NodeSpan* span = begin; span != end; previous = span++) {
        const Vec3* top = vertices + span->row * rowLength;
        bool below = previous && previous->row + 1 == span->row && previous->first == span->first &&
                     previous->last == span->last;
        if (below) upper.swap(lower);
        else testVertexRow(top, span->first, span->last + 1, boxes, upper);
        testVertexRow(top + rowLength, span->first, span->last + 1, boxes, lower);
        for (unsigned reached = cellOctants(upper, lower, cells); reached != 0; reached &= reached - 1)
            appendOctantRuns(cells, __builtin_ctz(reached), *span, lists[__builtin_ctz(reached)]);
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

bool needsSplit(const OctreeContext& context, const OctreeNode& node) {
    return node.cellCount > context.maxCellsPerLeaf && splitSeparates(node);
}

// Gives the node a child for every octant that received cells, and drops its own runs.
void makeChildren(OctreeContext& context, OctreeNode* node, const OctantBoxes& boxes, OctantLists& lists) {
    node->subdivided = 1;
    for (int o = 0; o < 8; ++o) {
        if (lists[o].empty()) continue;
        OctreeNode* child = createNode(context);
        child->edge = node->edge * 0.5f;
        child->center = boxes.centers[o];
        child->cellCount = countCells(lists[o]);
        child->spans = std::move(lists[o]);
        node->children[o] = child;
    }
    std::vector<NodeSpan>().swap(node->spans);
}

void subdivideDepthFirst(OctreeContext& context, OctreeNode* node) {
    OctantBoxes boxes(*node);
    OctantLists lists;
    distributeRuns(context, node->spans.data(), node->spans.data() + node->spans.size(), boxes, lists);
    makeChildren(context, node, boxes, lists);
    for (OctreeNode* child : node->children) {
        if (child && needsSplit(context, *child)) subdivideDepthFirst(context, child);
    }
}

// ---------------------------------------------------------------------------------
// One level of the tree's top split breadth first: every node's runs are cut into
// blocks of whole rows, and all blocks of all nodes are distributed side by side. No
// run reaches another row, so a node's lists are its blocks' lists joined in order.
// ---------------------------------------------------------------------------------
struct RowBlock {
    size_t node;
    size_t begin, end;  // the node's runs
};

const int BlockCells = 16384;

std::vector<RowBlock> cutIntoRowBlocks(const std::vector<OctreeNode*>& nodes) {
    std::vector<RowBlock> blocks;
    for (size_t n = 0; n < nodes.size(); ++n) {
        const std::vector<NodeSpan>& spans = nodes[n]->spans;
        size_t begin = 0;
        int cells = 0;
        for (size_t i = 0; i < spans.size(); ++i) {
            if (cells >= BlockCells && spans[i].row != spans[i - 1].row) {
                blocks.push_back({n, begin, i});
                begin = i;
                cells = 0;
            }
            cells += spans[i].last - spans[i].first + 1;
        }
        blocks.push_back({n, begin, spans.size()});
    }
    return blocks;
}

// Splits every node of the level; returns the children that split further.
std::vector<OctreeNode*> splitLevel(OctreeContext& context, const std::vector<OctreeNode*>& nodes) {
    std::vector<OctantBoxes> boxes;
    for (const OctreeNode* node : nodes) boxes.emplace_back(*node);
    std::vector<RowBlock> blocks = cutIntoRowBlocks(nodes);
    std::vector<OctantLists> parts(blocks.size());
    parallelFor(int(blocks.size()), [&](int b) {
        const RowBlock& block = blocks[b];
        const NodeSpan* runs = nodes[block.node]->spans.data();
        distributeRuns(context, runs + block.begin, runs + block.end, boxes[block.node], parts[b]);
    });

    std::vector<OctreeNode*> next;
    size_t b = 0;
    for (size_t n = 0; n < nodes.size(); ++n) {
        OctantLists lists;
        for (; b < blocks.size() && blocks[b].node == n; ++b) {
            for (int o = 0; o < 8; ++o) lists[o].insert(lists[o].end(), parts[b][o].begin(), parts[b][o].end());
            parts[b] = OctantLists();
        }
        makeChildren(context, nodes[n], boxes[n], lists);
        for (OctreeNode* child : nodes[n]->children) {
            if (child && needsSplit(context, *child)) next.push_back(child);
        }
    }
    return next;
}

}  // namespace

// Shows the last hundredth of the expected total that the count has reached. Counted
// one by one on this thread, that is every hundredth in turn; while other threads
// build, it is polled, and shows whichever hundredth the count has got to.
void showNodeProgress(OctreeContext& context) {
    if (!context.progress) return;
    int total = context.expectedNodeTotal;
    int counter = context.nodeCounter;
    int shown = counter - counter % (total / 100);
    if (shown == context.shownCounter) return;
    context.shownCounter = shown;
    context.progress(shown, total);
}

OctreeNode* createRoot(OctreeContext& context, const Vec3* vertices, float edge, int cellsX, int cellsZ) {
    context.vertices = vertices;
    context.cellsX = cellsX;
    context.cellsZ = cellsZ;

    OctreeNode* root = new OctreeNode;
    root->edge = edge;
    root->cellCount = cellsX * cellsZ;
    root->center = {0.0f, edge / 2.0f, 0.0f};
    root->spans.reserve(cellsZ);
    for (int row = 0; row < cellsZ; ++row)
        root->spans.push_back({static_cast<uint16_t>(row), 0, static_cast<uint16_t>(cellsX - 1)});

    context.expectedNodeTotal = estimateNodeTotal(root->cellCount, context.maxCellsPerLeaf);
    context.nodeCounter = 0;
    context.shownCounter = 0;
    context.rootThread = std::this_thread::get_id();
    return root;
}

OctreeNode* createNode(OctreeContext& context) {
    OctreeNode* node = new OctreeNode;
    ++context.nodeCounter;
    if (std::this_thread::get_id() == context.rootThread) showNodeProgress(context);
    return node;
}

// The top levels are split breadth first, each level's rows spread over the threads,
// until there are enough subtrees to keep every thread busy; the subtrees are then
// split depth first side by side, the largest first. Either way every node gets the
// children and runs that one depth-first pass gives it.
void subdivide(OctreeContext& context, OctreeNode* node) {
    const size_t enoughSubtrees = size_t(8) * WorkerThreads;
    std::vector<OctreeNode*> level = {node};
    while (!level.empty() && level.size() < enoughSubtrees) level = splitLevel(context, level);

    std::stable_sort(level.begin(), level.end(),
                     [](const OctreeNode* a, const OctreeNode* b) { return a->cellCount > b->cellCount; });
    parallelForWaiting(
        int(level.size()), [&](int i) { subdivideDepthFirst(context, level[i]); },
        [&] { showNodeProgress(context); });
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

int countCells(const std::vector<NodeSpan>& list) {
    int count = 0;
    for (const NodeSpan& span : list) count += span.last - span.first + 1;
    return count;
}
