// Filling the no-data cells of an elevation grid from their valid neighbours, so that
// every imported height map is whole.
#pragma once

#include <cstddef>
#include <vector>

// Gives every NaN cell of a width x height grid (rows of `width`) a value that joins the
// valid cells around it smoothly, as a membrane stretched over the hole would: the
// grid is averaged down level by level until every cell holds data, and on the way back
// up each missing cell starts from the coarser level and is relaxed towards the mean of
// its four neighbours. Every filled value is a weighted mean of valid ones, so it lies
// between the lowest and highest valid value, and the relaxation leaves no spikes or
// pits inside a hole. The grid must hold at least one valid cell. Returns the number of
// cells filled.
size_t fillNoData(std::vector<float>& values, int width, int height);
