// The picture's switches and the light that a flight carries beside its poses, as
// "key=value" words after "#=" on a pose line, which readers of poses alone take for a comment.
#pragma once

#include <cstdint>
#include <string>

// The Scene's switches with the values the viewer starts with. fogMode: 0 none, 1
// OpenGL's, 2 the blending fog (the order F steps through).
struct FlightState {
    float lightAngle = 120;  // degrees
    bool lightTurning = true;
    bool lighting = true;
    bool openGlLighting = true;
    int fogMode = 2;
    float fogDensity = 0;  // of the first fog ball; 0 without one
    bool skyBox = false;
    bool wireframe = false;
    bool culling = true;
    bool normals = false;
    float clipDistance = 100;
    float ambient = 0.2f;
    float diffuse = 0.8f;
    bool drape = true;
    bool farTerrain = false;
};

// One bit a field, in the order above: which fields two states differ in, and which a
// replay no longer takes from its flight.
using StateFields = uint32_t;
const StateFields LightAngleField = 1;
const StateFields LightTurningField = 2;
const StateFields LightingField = 4;
const StateFields OpenGlLightingField = 8;
const StateFields FogModeField = 16;
const StateFields SkyBoxField = 64;
const StateFields AllStateFields = (1u << 15) - 1;

StateFields differingFields(const FlightState& a, const FlightState& b);
// Copies the given fields of `from` into `into`.
void copyFields(FlightState& into, const FlightState& from, StateFields fields);

// Applies the words "key=value ..." to the state; keys it does not know are left out,
// for files of later viewers. False with the reason on a value that does not fit.
bool readStateWords(const std::string& words, FlightState& state, std::string& reason);
// The words of the given fields, with enough digits to read back bit for bit.
std::string stateWords(const FlightState& state, StateFields fields);
