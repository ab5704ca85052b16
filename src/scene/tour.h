// Tours flown as flights: the keyframes of a tour file (format/tour_file.h) turned into
// a flight sampled finely enough that its blending between samples is not seen, which
// `kvarel --tour`, its export and kvarel-bench then fly as any recorded flight.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "format/tour_file.h"
#include "scene/flight.h"
#include "scene/viewpoints.h"

// Samples a second of a tour's flight; the keyframes' times are samples as well.
const int TourSamplesPerSecond = 240;
// The height of the ground at (x, z); the camera keeps at least a unit above it.
using GroundHeight = std::function<float(float x, float z)>;

// The path is a clamped cubic spline in time through the keyframes' positions, and
// the heading and pitch (turned the shorter way) likewise: twice continuously
// differentiable, so the speed changes continuously, exactly at each keyframe at its
// time, and at rest at the start, the end and every hold, which eases them. A tour
// that sets the light carries it as the flight's light. Without a ground the height is
// left as the spline has it (the replay keeps the camera above the terrain then).
// False with the reasons when a viewpoint it names is not saved.
bool flyTour(const Tour& tour, const Viewpoints& viewpoints, const GroundHeight& ground, Flight& flight,
             std::vector<std::string>& problems);
