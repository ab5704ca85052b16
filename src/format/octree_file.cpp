#include "format/octree_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/parallel.h"

#include "common/bytes.h"
#include "io/input_file.h"
#include "platform/platform.h"

namespace {

const int HeaderSize = 20;
const int RecordSize = 28;
const int RunSize = 6;
const size_t BufferSize = size_t(1) << 20;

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

// The records go out through a buffer of their own: one library call per 6-byte run
// would cost more than all the rest of the write.
struct TreeWriter {
    std::FILE* file;
    std::vector<unsigned char> buffer;
    bool failed = false;

    explicit TreeWriter(std::FILE* out) : file(out) { buffer.reserve(BufferSize); }

    void write(const unsigned char* bytes, size_t size) {
        if (buffer.size() + size > BufferSize) flush();
        buffer.insert(buffer.end(), bytes, bytes + size);
    }

    bool flush() {
        if (!buffer.empty() && std::fwrite(buffer.data(), buffer.size(), 1, file) != 1) failed = true;
        buffer.clear();
        return !failed;
    }
};

void writeNode(const OctreeNode* node, TreeWriter& writer) {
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
    writer.write(record, RecordSize);

    for (const NodeSpan& span : node->spans) {
        unsigned char run[RunSize];
        putU16(run, span.row);
        putU16(run + 2, span.first);
        putU16(run + 4, span.last);
        writer.write(run, RunSize);
    }
    for (const OctreeNode* child : node->children) {
        if (child) writeNode(child, writer);
    }
}

// A cache file is read as untrusted input: every count is held against the bytes left
// and every run against the grid, so a damaged file fails instead of misleading us.
// It is read in large pieces and handed out from the buffer record by record.
struct TreeReader {
    std::FILE* file;
    long remaining;  // bytes of the file not yet handed out
    CellGrid grid;   // every run must lie inside it
    std::vector<unsigned char> buffer;
    size_t position = 0;

    TreeReader(std::FILE* in, long size, CellGrid cells) : file(in), remaining(size), grid(cells) {}

    bool read(unsigned char* out, long size) {
        if (size > remaining) return false;
        while (size > 0) {
            if (position == buffer.size() && !refill()) return false;
            size_t piece = std::min(static_cast<size_t>(size), buffer.size() - position);
            std::memcpy(out, buffer.data() + position, piece);
            position += piece;
            out += piece;
            size -= static_cast<long>(piece);
            remaining -= static_cast<long>(piece);
        }
        return true;
    }

    bool refill() {
        buffer.resize(BufferSize);
        size_t got = std::fread(buffer.data(), 1, BufferSize, file);
        buffer.resize(got);
        position = 0;
        return got > 0;
    }
};

bool runInsideGrid(const NodeSpan& span, CellGrid grid) {
    return span.row < grid.cellsZ && span.first <= span.last && span.last < grid.cellsX;
}

bool readRuns(OctreeNode* node, int32_t count, TreeReader& reader) {
    if (count < 0 || count > reader.remaining / RunSize) return false;
    node->spans.resize(static_cast<size_t>(count));
    unsigned char* bytes = reinterpret_cast<unsigned char*>(node->spans.data());
    if (!reader.read(bytes, long(count) * RunSize)) return false;
    // Decoded in place: each run's six bytes become its three fields.
    for (NodeSpan& span : node->spans) {
        const unsigned char* run = reinterpret_cast<const unsigned char*>(&span);
        span = {getU16(run), getU16(run + 2), getU16(run + 4)};
        if (!runInsideGrid(span, reader.grid)) return false;
    }
    return true;
}

bool readNode(OctreeContext& context, OctreeNode* node, int level, TreeReader& reader) {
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
        node->children[i] = createNode(context);
        if (!readNode(context, node->children[i], level + 1, reader)) return false;
    }
    return true;
}

bool writeTree(const OctreeNode* root, const char* path, CellGrid grid, int maxCellsPerLeaf) {
    std::FILE* file = platformOpenFile(path, "wb");
    if (!file) return false;
    unsigned char header[HeaderSize];
    putI32(header, countNodes(root));
    putI32(header + 4, grid.cellsX);
    putI32(header + 8, grid.cellsZ);
    putF32(header + 12, root->edge);
    putI32(header + 16, maxCellsPerLeaf);
    TreeWriter writer(file);
    writer.write(header, HeaderSize);
    writeNode(root, writer);
    bool written = writer.flush() && std::fflush(file) == 0;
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
bool writeOctreeFile(const OctreeNode* root, const char* path, CellGrid grid, int maxCellsPerLeaf,
                     std::string& reason) {
    std::string temporary = std::string(path) + ".tmp";
    bool written = writeTree(root, temporary.c_str(), grid, maxCellsPerLeaf);
    // Unlike std::rename, this replaces an existing file on every system.
    namespace fs = std::filesystem;
    std::error_code failure;
    if (written) fs::rename(fs::u8path(temporary), fs::u8path(path), failure);
    if (written && !failure) return true;
    reason = written ? "cannot replace " + std::string(path) + ": " + failure.message() : "cannot write " + temporary;
    fs::remove(fs::u8path(temporary), failure);
    return false;
}

bool readOctreeFile(OctreeContext& context, OctreeNode* root, const char* path, CellGrid grid, std::string& reason) {
    std::vector<NodeSpan>().swap(root->spans);
    std::FILE* file = platformOpenFile(path, "rb");
    if (!file) {
        reason = std::string("no ") + path;
        return false;
    }
    TreeReader reader(file, fileSize(file), grid);

    unsigned char header[HeaderSize];
    bool usable = reader.read(header, HeaderSize);
    usable = usable && getI32(header + 4) == grid.cellsX && getI32(header + 8) == grid.cellsZ &&
             getF32(header + 12) == root->edge && getI32(header + 16) == context.maxCellsPerLeaf;
    int32_t nodeTotal = usable ? getI32(header) : 0;
    usable = usable && nodeTotal <= reader.remaining / RecordSize;
    if (!usable) {
        std::fclose(file);
        reason = std::string(path) + ": made for another grid, root edge or leaf limit, or cut short";
        return false;
    }

    context.expectedNodeTotal = nodeTotal < 100 ? 100 : nodeTotal;
    // Redrawing the loading screen costs as much as the reading: the nodes are read on
    // a thread of their own while this one keeps the count and the bar moving.
    bool result = false;
    parallelForWaiting(
        1, [&](int) { result = readNode(context, root, 0, reader); }, [&] { showNodeProgress(context); });
    std::fclose(file);
    if (!result) reason = std::string(path) + ": damaged";
    return result;
}
