// Filling the no-data cells of an elevation grid from their valid neighbours.
#pragma once

#include <cstddef>
#include <vector>

// Gives every NaN cell of a width x height grid (rows of `width`) a value, ring by ring
// inwards from the valid cells: each cell of the next ring takes the mean of those of its
// eight neighbours that have a value by then. A filled value therefore always lies
// between the lowest and the highest valid value around its hole, so a hole becomes
// neither a spike nor a pit. The grid must hold at least one valid cell. Returns the
// number of cells filled.
size_t fillNoData(std::vector<float>& values, int width, int height);
