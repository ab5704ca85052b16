#include "octree/octree_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "io/input_file.h"

namespace {

const int HeaderSize = 20;
const int RecordSize = 28;
const int RunSize = 6;

// Each level halves the edge exactly, and a split node holds two distinct vertices, so
// its edge cannot fall below the smallest float step (2^-149) while the root edge stays
// below 2^128: no tree built from float vertices goes deeper than 278 levels.
const int DeepestLevel = 280;

void putI32(unsigned char* out, int32_t value) { putU32(out, static_cast<uint32_t>(value)); }

void putF32(unsigned char* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putI32(out, static_cast<int32_t>(bits));
}

int32_t getI32(const unsigned char* in) { return static_cast<int32_t>(getU32(in)); }

float getF32(const unsigned char* in) {
    uint32_t bits = static_cast<uint32_t>(getI32(in));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool writeNode(const OctreeNode* node, std::FILE* file) {
    unsigned char record[RecordSize] = {};
    putF32(record, node->edge);
    putI32(record + 4, node->cellCount);
    putF32(record + 8, node->center.x);
    putF32(record + 12, node->center.y);
    putF32(record + 16, node->center.z);
    putI32(record + 20, static_cast<int32_t>(node->spans.size()));
    for (int i = 0; i < 8; ++i) {
        if (node->children[i]) record[24] |= static_cast<unsigned char>(1 << i);
    }
    if (std::fwrite(record, RecordSize, 1, file) != 1) return false;

    for (const NodeSpan& span : node->spans) {
        unsigned char run[RunSize];
        putU16(run, span.row);
        putU16(run + 2, span.first);
        putU16(run + 4, span.last);
        if (std::fwrite(run, RunSize, 1, file) != 1) return false;
    }
    for (const OctreeNode* child : node->children) {
        if (child && !writeNode(child, file)) return false;
    }
    return true;
}

// A cache file is read as untrusted input: every count is held against the bytes left
// and every run against the grid, so a damaged file fails instead of misleading us.
struct TreeReader {
    std::FILE* file;
    long remaining;
    CellGrid grid;  // every run must lie inside it

    bool read(unsigned char* out, long size) {
        if (size > remaining || std::fread(out, static_cast<size_t>(size), 1, file) != 1) return false;
        remaining -= size;
        return true;
    }
};

bool runInsideGrid(const NodeSpan& span, CellGrid grid) {
    return span.row < grid.cellsZ && span.first <= span.last && span.last < grid.cellsX;
}

bool readRuns(OctreeNode* node, int32_t count, TreeReader& reader) {
    if (count < 0 || count > reader.remaining / RunSize) return false;
    node->spans.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        unsigned char run[RunSize];
        if (!reader.read(run, RunSize)) return false;
        NodeSpan span = {getU16(run), getU16(run + 2), getU16(run + 4)};
        if (!runInsideGrid(span, reader.grid)) return false;
        node->spans.push_back(span);
    }
    return true;
}

bool readNode(OctreeNode* node, int level, TreeReader& reader) {
    if (level > DeepestLevel) return false;
    unsigned char record[RecordSize];
    if (!reader.read(record, RecordSize)) return false;
    node->edge = getF32(record);
    node->cellCount = getI32(record + 4);
    node->center = {getF32(record + 8), getF32(record + 12), getF32(record + 16)};
    unsigned char mask = record[24];
    node->subdivided = mask != 0 ? 1 : 0;
    if (!readRuns(node, getI32(record + 20), reader)) return false;

    if (!node->subdivided) return true;
    for (int i = 0; i < 8; ++i) {
        if (!(mask & (1 << i))) continue;
        node->children[i] = createNode();
        if (!readNode(node->children[i], level + 1, reader)) return false;
    }
    return true;
}

bool writeTree(const OctreeNode* root, const char* path, CellGrid grid) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    unsigned char header[HeaderSize];
    putI32(header, countNodes(root));
    putI32(header + 4, grid.cellsX);
    putI32(header + 8, grid.cellsZ);
    putF32(header + 12, root->edge);
    putI32(header + 16, MaxCellsPerLeaf);
    bool written = std::fwrite(header, HeaderSize, 1, file) == 1 && writeNode(root, file);
    written = std::fflush(file) == 0 && written;
    return std::fclose(file) == 0 && written;
}

}  // namespace

int countNodes(const OctreeNode* node) {
    int count = 1;
    if (!node->subdivided) return count;
    for (const OctreeNode* child : node->children) {
        if (child) count += countNodes(child);
    }
    return count;
}

// Writes beside the target and renames over it only once everything is on disk, so a
// failed write leaves the previous cache (or none) and never a truncated one.
bool writeOctreeFile(const OctreeNode* root, const char* path, CellGrid grid) {
    std::string temporary = std::string(path) + ".tmp";
    bool written = writeTree(root, temporary.c_str(), grid);
#ifdef _WIN32
    // Windows' rename does not replace an existing file.
    if (written) std::remove(path);
#endif
    if (written && std::rename(temporary.c_str(), path) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}

bool readOctreeFile(OctreeNode* root, const char* path, CellGrid grid) {
    std::vector<NodeSpan>().swap(root->spans);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    TreeReader reader = {file, fileSize(file), grid};

    unsigned char header[HeaderSize];
    bool usable = reader.read(header, HeaderSize);
    usable = usable && getI32(header + 4) == grid.cellsX && getI32(header + 8) == grid.cellsZ &&
             getF32(header + 12) == root->edge && getI32(header + 16) == MaxCellsPerLeaf;
    int32_t nodeTotal = usable ? getI32(header) : 0;
    usable = usable && nodeTotal <= reader.remaining / RecordSize;
    if (!usable) {
        std::fclose(file);
        return false;
    }

    ActiveOctree.expectedNodeTotal = nodeTotal < 100 ? 100 : nodeTotal;
    bool result = readNode(root, 0, reader);
    std::fclose(file);
    return result;
}
