// The normal-vector display: one short yellow line per vertex of the visible cells.
#pragma once

class Terrain;

void drawNormals(const Terrain& terrain);
