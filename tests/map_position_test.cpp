// The statistics' line of a georeferenced terrain, as text: the eye's map position by
// the description's transform, the ground's elevation and the eye's height above it in
// whole metres, in English and Slovak.

#include <gtest/gtest.h>

#include "scene/scene.h"

namespace {

TEST(MapPosition, TheLineSaysWhereTheEyeIsOnTheMap) {
    const Georeference utm = {{500000, 30, 0, 5500000, 0, -30}, 2, 141, "EPSG:32632"};
    const Georeference degrees = {{6, 0.001, 0, 50, 0, -0.001}, 0.5, -20.25, "WGS_84"};
    const Georeference turned = {{1000, 0, -10, 2000, -10, 0}, 1, 0, "EPSG:3857"};
    const struct {
        const Georeference& georeference;
        Vec3 eye;
        float ground;
        const char* english;
        const char* slovak;
    } cases[] = {
        {utm, {1.5f, 70, -2}, 60, "map 500045 5500060 EPSG:32632, ground 261 m, 20 m above",
         "mapa 500045 5500060 EPSG:32632, teren 261 m, 20 m nad nim"},
        {utm, {0.25f, 10.5f, 0.5f}, 10, "map 500007.5 5499985 EPSG:32632, ground 161 m, 1 m above",
         "mapa 500007.5 5499985 EPSG:32632, teren 161 m, 1 m nad nim"},
        {degrees, {12.5f, 3, -7}, 1, "map 6.0125 50.007 WGS_84, ground -20 m, 1 m above",
         "mapa 6.0125 50.007 WGS_84, teren -20 m, 1 m nad nim"},
        {turned, {3, 5, 4}, 6, "map 960 1970 EPSG:3857, ground 6 m, -1 m above",
         "mapa 960 1970 EPSG:3857, teren 6 m, -1 m nad nim"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapPositionText(c.georeference, c.eye, c.ground, true), c.english);
        EXPECT_EQ(mapPositionText(c.georeference, c.eye, c.ground, false), c.slovak);
    }
}

}  // namespace
