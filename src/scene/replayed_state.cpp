// The Scene's switches and light as a flight records them, and a replay setting them
// back; what they change is marked to be drawn again, as their keys would.

#include <cmath>
#include <cstring>

#include "scene/scene.h"

namespace {

// The first sphere's density stands for the fog in a flight; a terrain without spheres gives 0.
float firstFogDensity(const Scene& scene) {
    return scene.terrain->fogSpheres.empty() ? 0 : scene.terrain->fogSpheres.front().density;
}

}  // namespace

FlightState flightStateOf(const Scene& scene) {
    FlightState state;
    state.lightAngle = scene.lightAngle;
    state.lightTurning = scene.rotateLight;
    state.lighting = scene.lightingOn;
    state.openGlLighting = scene.openGlLighting;
    state.fogMode = int(scene.fogMode);
    state.fogDensity = firstFogDensity(scene);
    state.skyBox = scene.showSkyBox;
    state.wireframe = scene.wireframe;
    state.culling = scene.cullFace;
    state.normals = scene.showNormals;
    state.clipDistance = scene.clipDistance;
    state.ambient = scene.lightFactors.ambient;
    state.diffuse = scene.lightFactors.diffuse;
    state.drape = scene.showDrape;
    state.farTerrain = scene.farTerrain;
    return state;
}

// Starts from the Scene's present state and overwrites only the requested fields that differ, so
// writing the whole state back leaves the others as they were. With angle 10 and clip distance 500
// against a recorded 20 and 500, only the angle changes.
void applyFlightState(Scene& scene, const FlightState& recorded, StateFields fields) {
    FlightState state = flightStateOf(scene);
    fields &= differingFields(state, recorded);
    // Returning here leaves the stale marks at the end unset when nothing differs.
    if (!fields) return;
    copyFields(state, recorded, fields);
    scene.lightAngle = state.lightAngle;
    // The vector is derived from the angle, so it has to be computed again whenever the angle is
    // set.
    computeLightVector(scene.lightAngle, scene.lightVector);
    scene.rotateLight = state.lightTurning;
    scene.lightingOn = state.lighting;
    scene.openGlLighting = state.openGlLighting;
    scene.fogMode = FogMode(state.fogMode);
    if (!scene.terrain->fogSpheres.empty()) scene.terrain->fogSpheres.front().density = state.fogDensity;
    scene.showSkyBox = state.skyBox;
    scene.wireframe = state.wireframe;
    scene.cullFace = state.culling;
    scene.showNormals = state.normals;
    // Must come before the assignment below, after which the two distances would compare equal and
    // the camera would not be marked.
    if (scene.clipDistance != state.clipDistance) scene.camera->changed = true;
    scene.clipDistance = state.clipDistance;
    scene.lightFactors.ambient = state.ambient;
    scene.lightFactors.diffuse = state.diffuse;
    scene.showDrape = state.drape;
    scene.farTerrain = state.farTerrain;
    scene.vertexColorsStale = true;
    scene.fogFactorsStale = true;
}
