// The octree cache file: its bytes, a tree written and read back, every file the reader
// must refuse, and the replacement of the old file only after a complete write.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "octree/octree.h"
#include "format/octree_file.h"
#include "support/octree_grid.h"
#include "support/test_support.h"

namespace {

// Frees the tree whatever state a read left it in.
struct Tree {
    // Owned by this struct. releaseNode frees what hangs below the node but not the node itself,
    // so the destructor needs the delete as well.
    OctreeNode* root;
    explicit Tree(OctreeNode* node) : root(node) {}
    ~Tree() {
        releaseNode(root);
        delete root;
    }
};

// Little-endian bytes of a file laid out by hand.
struct Bytes {
    std::string data;
    // The cast to unsigned keeps the shifts well defined for negative values, such as the run
    // count of -1 used below.
    Bytes& i32(int32_t value) {
        for (int i = 0; i < 4; ++i) data += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
        return *this;
    }
    // Copies the bit pattern, so the file's floats can be compared byte by byte without rounding.
    Bytes& f32(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return i32(static_cast<int32_t>(bits));
    }
    Bytes& u16(int value) {
        data += static_cast<char>(value & 0xFF);
        data += static_cast<char>((value >> 8) & 0xFF);
        return *this;
    }
    // Five fields of 4 bytes, so the first node record starts at byte 20.
    Bytes& header(int nodes, int cellsX, int cellsZ, float edge, int limit) {
        return i32(nodes).i32(cellsX).i32(cellsZ).f32(edge).i32(limit);
    }
    // A record is 28 bytes: six 4-byte values, the mask and three zero bytes. Bit i of the mask
    // says that child i exists. The node's runs, if it has some, follow its record directly,
    // before the next record.
    Bytes& record(float edge, int cells, Vec3 center, int runs, int mask) {
        f32(edge).i32(cells).f32(center.x).f32(center.y).f32(center.z).i32(runs);
        data += static_cast<char>(mask);
        data += std::string(3, '\0');
        return *this;
    }
    // Six bytes; `last` is the last column of the run itself, not the one after it.
    Bytes& run(int row, int first, int last) { return u16(row).u16(first).u16(last); }
};

// Overwrites four bytes in place; the string must already reach to offset + 4.
void putI32At(std::string& data, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// Compares floats exactly, since the file stores their bits. The ASSERTs on the run count and on
// the presence of children come before the indexing and the recursion, so a differing tree ends
// this call instead of reading past a list or following a null child.
void expectSameTree(const OctreeNode* a, const OctreeNode* b) {
    ASSERT_EQ(a->subdivided, b->subdivided);
    EXPECT_EQ(a->edge, b->edge);
    EXPECT_EQ(a->cellCount, b->cellCount);
    EXPECT_EQ(a->center.x, b->center.x);
    EXPECT_EQ(a->center.y, b->center.y);
    EXPECT_EQ(a->center.z, b->center.z);
    ASSERT_EQ(a->spans.size(), b->spans.size());
    for (size_t i = 0; i < a->spans.size(); ++i) {
        EXPECT_EQ(a->spans[i].row, b->spans[i].row);
        EXPECT_EQ(a->spans[i].first, b->spans[i].first);
        EXPECT_EQ(a->spans[i].last, b->spans[i].last);
    }
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(a->children[i] != nullptr, b->children[i] != nullptr) << "child " << i;
        if (a->children[i]) expectSameTree(a->children[i], b->children[i]);
    }
}

// The grids of these tests split down to at most 10 cells a leaf.
struct LeafGrid : Grid {
    LeafGrid(int columns, int rows, const std::function<float(int, int)>& height = hills)
        : Grid(columns, rows, height) {
        // Set before a test calls root(), because the root's estimate of the node total already
        // uses the limit.
        octree.maxCellsPerLeaf = 10;
    }
};

class OctreeFileTest : public ::testing::Test {
protected:

    std::string reason;  // of the last refusal

    // Writes the tree of `grid` to kvarel.oct and returns the file's bytes.
    std::string writeBuilt(Grid& grid) {
        // The tree is only needed until it is written; the returned bytes are what the tests
        // damage or read back through readInto.
        Tree tree(grid.root());
        subdivide(grid.octree, tree.root);
        EXPECT_TRUE(writeOctreeFile(tree.root, "kvarel.oct", grid.size(), grid.octree.maxCellsPerLeaf, reason));
        return dir.read("kvarel.oct");
    }
    // Reads into a fresh root that is released on return, so only the verdict, `reason` and the
    // changes to grid.octree remain. The separate edge lets a test vary it independently of the
    // cell counts.
    bool readInto(Grid& grid, const std::string& bytes, float edge) {
        dir.write("kvarel.oct", bytes);
        Tree tree(grid.root(edge));
        return readOctreeFile(grid.octree, tree.root, "kvarel.oct", grid.size(), reason);
    }
    bool readInto(Grid& grid, const std::string& bytes) { return readInto(grid, bytes, grid.edge()); }

    ScratchDir dir;
};

}  // namespace

TEST_F(OctreeFileTest, BytesOfAOneCellTree) {
    LeafGrid grid(1, 1, flat);
    std::string bytes = writeBuilt(grid);
    // The cell's corners all lie in the lower half of the root cube, one per octant.
    Bytes expected;
    // Five nodes: the root and four children. The split root keeps its cell count but has no runs,
    // and its mask 0xF0 names the children 4 to 7.
    expected.header(5, 1, 1, 1.0f, 10);
    expected.record(1.0f, 1, {0, 0.5f, 0}, 0, 0xF0);
    // The children are half as large, so their centres lie a quarter of the root's edge from its
    // centre: y = 0.5 - 0.25 = 0.25. They stand in the order of octants 4 to 7.
    const Vec3 centers[4] = {{-0.25f, 0.25f, 0.25f}, {-0.25f, 0.25f, -0.25f}, {0.25f, 0.25f, -0.25f}, {0.25f, 0.25f, 0.25f}};
    for (const Vec3& center : centers) expected.record(0.5f, 1, center, 1, 0).run(0, 0, 0);
    // A child takes 34 bytes, its record of 28 and one run of 6, which makes 184 bytes in all.
    ASSERT_EQ(bytes.size(), 20u + 28u + 4u * 34u);
    EXPECT_EQ(bytes, expected.data);
}

TEST_F(OctreeFileTest, WriteThenReadGivesTheSameTree) {
    LeafGrid grid(48, 40);
    Tree built(grid.root());
    subdivide(grid.octree, built.root);
    ASSERT_TRUE(writeOctreeFile(built.root, "kvarel.oct", grid.size(), grid.octree.maxCellsPerLeaf, reason));
    // The writer works on a temporary file beside the target; after a success none may be left.
    EXPECT_FALSE(std::filesystem::exists("kvarel.oct.tmp"));

    Tree read(grid.root());
    ASSERT_TRUE(readOctreeFile(grid.octree, read.root, "kvarel.oct", grid.size(), reason));
    expectSameTree(built.root, read.root);
    int nodes = countNodes(built.root);
    // The root is not counted. Reading used the same octree context as building, so this also
    // shows that the count did not add up over both trees.
    EXPECT_EQ(grid.octree.nodeCounter, nodes - 1);
    EXPECT_EQ(grid.octree.expectedNodeTotal, std::max(nodes, 100));
    // The size must be the header plus 28 bytes a node and 6 a run. The lambda walks the built
    // tree to count the runs; it calls itself through the std::function it captures by reference.
    EXPECT_EQ(dir.read("kvarel.oct").size(), 20u + 28u * nodes + 6u * [&] {
        int runs = 0;
        std::function<void(const OctreeNode*)> count = [&](const OctreeNode* node) {
            runs += static_cast<int>(node->spans.size());
            for (const OctreeNode* child : node->children) {
                if (child) count(child);
            }
        };
        count(built.root);
        return runs;
    }());
}

TEST_F(OctreeFileTest, OneNodeFileGivesALeafRoot) {
    LeafGrid grid(2, 1);
    Bytes file;
    // Laid out by hand because subdivide splits even a small root, so a built tree never gives a
    // file of one node.
    file.header(1, 2, 1, 2.0f, 10).record(2.0f, 2, {0, 1, 0}, 1, 0).run(0, 0, 1);
    dir.write("kvarel.oct", file.data);
    Tree tree(grid.root());
    ASSERT_TRUE(readOctreeFile(grid.octree, tree.root, "kvarel.oct", grid.size(), reason));
    EXPECT_EQ(tree.root->subdivided, 0);
    ASSERT_EQ(tree.root->spans.size(), 1u);
    EXPECT_EQ(tree.root->spans[0].last, 1);
    // The file says 1 node, but the total is raised to 100, the lower bound that also holds for
    // the estimate of a new tree.
    EXPECT_EQ(grid.octree.expectedNodeTotal, 100);
}

TEST_F(OctreeFileTest, HeightsAreNotPartOfTheCheck) {
    LeafGrid grid(16, 16);
    std::string bytes = writeBuilt(grid);
    LeafGrid flatter(16, 16);
    // The cell counts, edge and limit stay the same, so the header still matches. An accepted file
    // therefore does not prove that the tree was built from the present heights.
    for (Vec3& vertex : flatter.vertices) vertex.y = 0.5f;
    EXPECT_TRUE(readInto(flatter, bytes));
}

TEST_F(OctreeFileTest, MissingFileIsRefused) {
    LeafGrid grid(4, 4);
    Tree tree(grid.root());
    EXPECT_FALSE(readOctreeFile(grid.octree, tree.root, "kvarel.oct", grid.size(), reason));
    EXPECT_EQ(reason, "no kvarel.oct");
    // A new root starts with one run for each row, so the reader has emptied it even though there
    // was no file. Such a root no longer holds the cells needed for a build.
    EXPECT_TRUE(tree.root->spans.empty());
}

TEST_F(OctreeFileTest, OtherParametersAreRefused) {
    LeafGrid grid(16, 12);
    std::string bytes = writeBuilt(grid);
    LeafGrid wider(17, 12);
    LeafGrid deeper(16, 13);
    // Both calls pass the edge of the original grid, so the cell count alone differs from the
    // header.
    EXPECT_FALSE(readInto(wider, bytes, grid.edge()));
    EXPECT_FALSE(readInto(deeper, bytes, grid.edge()));
    // The next larger float is enough for a refusal: the edge is compared exactly, without a
    // tolerance.
    EXPECT_FALSE(readInto(grid, bytes, std::nextafter(grid.edge(), 100.0f)));
    grid.octree.maxCellsPerLeaf = 11;
    EXPECT_FALSE(readInto(grid, bytes));
    grid.octree.maxCellsPerLeaf = 10;
    // With the old limit back the same bytes are accepted, so the refusal before it came from the
    // limit alone.
    EXPECT_TRUE(readInto(grid, bytes));
}

TEST_F(OctreeFileTest, TruncatedFilesAreRefused) {
    LeafGrid grid(16, 12);
    std::string bytes = writeBuilt(grid);
    // The cuts fall inside and at the end of the header (20 bytes) and of the root's record (byte
    // 48), inside the second record, in the middle, and at the end, where 1 byte cuts the last run
    // and 7 bytes reach beyond it.
    const size_t cuts[] = {0, 3, 19, 20, 47, 48, 60, bytes.size() / 2, bytes.size() - 7, bytes.size() - 1};
    for (size_t cut : cuts) EXPECT_FALSE(readInto(grid, bytes.substr(0, cut))) << "cut at " << cut;
}

// Damaged or hostile contents: each must fail the read rather than index past the grid,
// allocate for counts the file cannot hold, or recurse without end.
TEST_F(OctreeFileTest, ImpossibleContentsAreRefused) {
    LeafGrid grid(4, 3);
    // Builds a root with the single child 4 (mask 0x10) and a leaf with one run. The file has 20 +
    // 28 + 28 + 6 = 82 bytes, whatever the counts passed in claim.
    auto oneLeaf = [](int nodes, int runs, int row, int first, int last) {
        Bytes file;
        file.header(nodes, 4, 3, 4.0f, 10).record(4.0f, 12, {0, 2, 0}, 0, 0x10);
        file.record(2.0f, 1, {-1, 1, 1}, runs, 0).run(row, first, last);
        return file.data;
    };
    // The last row and the full width of the 4 x 3 grid are still accepted, so the cases below
    // fail for their one changed value and not for the layout.
    ASSERT_TRUE(readInto(grid, oneLeaf(2, 1, 2, 0, 3)));

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Rows go from 0 to 2 and columns from 0 to 3. Two runs need 12 bytes where 6 are left, and
    // three nodes need 84 bytes where 62 follow the header. The two absurd counts would overflow
    // 32 bits when multiplied by the size of an entry.
    const Case cases[] = {
        {"row past the grid", oneLeaf(2, 1, 3, 0, 0)},
        {"last column past the grid", oneLeaf(2, 1, 0, 2, 4)},
        {"first after last", oneLeaf(2, 1, 0, 2, 1)},
        {"negative run count", oneLeaf(2, -1, 0, 0, 0)},
        {"more runs than the file holds", oneLeaf(2, 2, 0, 0, 0)},
        {"absurd run count", oneLeaf(2, 0x7FFFFFFF, 0, 0, 0)},
        {"more nodes than the file holds", oneLeaf(3, 1, 0, 0, 0)},
        {"absurd node count", oneLeaf(0x7FFFFFFF, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_FALSE(readInto(grid, c.bytes)) << c.what;
}

TEST_F(OctreeFileTest, ChainsDeeperThanAnyRealTreeAreRefused) {
    LeafGrid grid(4, 3);
    // Each record has only child 0, so the tree is one path with a leaf at its end. The node count
    // in the header is true, which leaves the depth as the reason for a refusal.
    auto chain = [](int depth) {
        Bytes file;
        file.header(depth + 1, 4, 3, 4.0f, 10);
        for (int level = 0; level < depth; ++level) file.record(4.0f, 12, {0, 2, 0}, 0, 0x01);
        file.record(4.0f, 12, {0, 2, 0}, 1, 0).run(0, 0, 3);
        return file.data;
    };
    // The reader's bound lies somewhere between 250 and 300 levels. The longest chain would need
    // 100000 nested calls if the depth were not checked.
    EXPECT_TRUE(readInto(grid, chain(250)));
    EXPECT_FALSE(readInto(grid, chain(300)));
    EXPECT_FALSE(readInto(grid, chain(100000)));
}

TEST_F(OctreeFileTest, NodeCountFieldOnlyScalesTheProgress) {
    LeafGrid grid(16, 12);
    std::string bytes = writeBuilt(grid);
    // Offset 0 is the node count. The tree has far more than 7 nodes, as 192 cells at 10 a leaf
    // need at least 20 leaves, yet the read succeeds because the masks, not this field, decide
    // which records follow.
    putI32At(bytes, 0, 7);
    EXPECT_TRUE(readInto(grid, bytes));
    EXPECT_EQ(grid.octree.expectedNodeTotal, 100);
}

TEST_F(OctreeFileTest, FailedWriteKeepsTheOldFile) {
    LeafGrid grid(16, 12);
    Tree tree(grid.root());
    subdivide(grid.octree, tree.root);
    dir.write("kvarel.oct", "old cache");

    // The temporary file cannot be created.
    std::filesystem::create_directory("kvarel.oct.tmp");
    // A folder with the temporary file's name makes opening it for writing fail, whatever rights
    // the test runs with.
    EXPECT_FALSE(writeOctreeFile(tree.root, "kvarel.oct", grid.size(), grid.octree.maxCellsPerLeaf, reason));
    EXPECT_EQ(dir.read("kvarel.oct"), "old cache");
    std::filesystem::remove("kvarel.oct.tmp");

    // The disk fills up part-way: a file size limit stands in for it.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which would end the process by default; when it is
    // ignored, the write returns an error instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so it may be raised again without privileges. 100 bytes
    // leave room for the header and two records, so the failure comes in the middle of the file.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are restored, so that no
    // assertion runs, or leaves the test, while they are in force.
    bool written = writeOctreeFile(tree.root, "kvarel.oct", grid.size(), grid.octree.maxCellsPerLeaf, reason);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.read("kvarel.oct"), "old cache");
    EXPECT_FALSE(std::filesystem::exists("kvarel.oct.tmp"));

    // The tree is untouched and a later write replaces the old file.
    ASSERT_TRUE(writeOctreeFile(tree.root, "kvarel.oct", grid.size(), grid.octree.maxCellsPerLeaf, reason));
    Tree read(grid.root());
    ASSERT_TRUE(readOctreeFile(grid.octree, read.root, "kvarel.oct", grid.size(), reason));
    expectSameTree(tree.root, read.root);
}

TEST_F(OctreeFileTest, FailedWriteLeavesNoFile) {
    LeafGrid grid(4, 4);
    Tree tree(grid.root());
    subdivide(grid.octree, tree.root);
    EXPECT_FALSE(writeOctreeFile(tree.root, "missing-folder/kvarel.oct", grid.size(), grid.octree.maxCellsPerLeaf, reason));
    // The message names the temporary file, as that is the one the writer tries to open.
    EXPECT_EQ(reason, "cannot write missing-folder/kvarel.oct.tmp");
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));
}
