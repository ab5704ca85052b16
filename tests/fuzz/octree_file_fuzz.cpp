// Fuzz target: the octree cache reader on arbitrary files, against the root of a fixed
// 16 x 16 grid.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "octree/octree.h"
#include "format/octree_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = makePrivateDir() + "/kvarel.oct";
    static FuzzGrid grid = makeFuzzGrid();
    writeFile(path, data, size);
    OctreeContext octree;
    octree.maxCellsPerLeaf = FuzzLeafLimit;
    OctreeNode* root = createRoot(octree, grid.vertices.data(), FuzzGridEdge, FuzzGridCells, FuzzGridCells);
    std::string reason;
    readOctreeFile(octree, root, path.c_str(), {FuzzGridCells, FuzzGridCells}, reason);
    releaseNode(root);
    delete root;
    return 0;
}
