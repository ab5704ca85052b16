// The rendering methods by name, as kvarel-bench measures them and the video export
// draws them: a lighting, a fog and the sky box, set on the Scene as their keys would.
#pragma once

#include "format/flight_state.h"
#include "render/blending_fog.h"

class Scene;

struct RenderMethod {
    const char* id;
    const char* name;
    bool lighting;
    bool openGl;
    FogMode fogMode;
    bool skyBox;
};

const int RenderMethodCount = 10;
extern const RenderMethod RenderMethods[RenderMethodCount];

// The method of that id, or null.
const RenderMethod* findRenderMethod(const char* id);

// Sets the Scene's lighting, fog and sky-box switches, which the next frame draws; the
// CPU colours follow the light at the next lit frame.
void applyRenderMethod(Scene& scene, const RenderMethod& method);

// The fields of a replayed flight's state that a method sets.
const StateFields RenderMethodFields = LightingField | OpenGlLightingField | FogModeField | SkyBoxField;
