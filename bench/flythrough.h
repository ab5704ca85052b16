// What the parts of kvarel-bench share: its command-line options, their list lookups
// and its clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace flythrough {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline bool wanted(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

struct Options {
    std::string data = "data";
    int frames = 200;
    int warmup = 20;
    int naiveFrames = 0;  // 0: as many as frames
    std::string pathFile;
    std::string csv = "kvarel-bench.csv";
    std::vector<std::string> methods;  // empty: all
    std::vector<std::string> rows = {"viewer", "limit", "notext", "naive", "drape", "drape-limit", "far", "far-limit"};  // drape: where there is one
    int width = 800;
    int height = 600;
    bool startup = false;
    int drapeTiles = 0;  // tiles a side of the drape written over the data set; 0: its own
    float farErrorPixels = 0;  // the far chunks' error bound; 0: the data set's own
};

}  // namespace flythrough
