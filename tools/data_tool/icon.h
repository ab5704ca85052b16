// The program's icon for the desktop: a snow-capped ridge under a sky on a rounded
// tile, drawn at any size and written as a PNG by the codec of format/.
#pragma once

#include <string>

const int DefaultIconSize = 128;

// The PNG file of the icon, size x size pixels; the same size gives the same bytes.
std::string iconPng(int size);
