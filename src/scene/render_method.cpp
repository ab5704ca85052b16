// The table of rendering methods and switching the Scene to one of them.

#include "scene/render_method.h"

#include <cstring>

#include "scene/scene.h"

// Values follow the member order of RenderMethod, so "cpu-glfog" is lit (true), not through OpenGL
// (false), with OpenGL fog and no sky box. Fewer rows than RenderMethodCount would still compile,
// but leave null ids for strcmp in findRenderMethod.
const RenderMethod RenderMethods[RenderMethodCount] = {
    {"unlit", "unlit", false, false, FogMode::None, false},
    {"unlit-glfog", "unlit + OpenGL fog", false, false, FogMode::OpenGl, false},
    {"unlit-blendfog", "unlit + blending fog", false, false, FogMode::Blending, false},
    {"gl", "OpenGL lighting", true, true, FogMode::None, false},
    {"gl-glfog", "OpenGL lighting + OpenGL fog", true, true, FogMode::OpenGl, false},
    {"gl-blendfog", "OpenGL lighting + blending fog", true, true, FogMode::Blending, false},
    {"cpu", "CPU lighting", true, false, FogMode::None, false},
    {"cpu-glfog", "CPU lighting + OpenGL fog", true, false, FogMode::OpenGl, false},
    {"cpu-blendfog", "CPU lighting + blending fog", true, false, FogMode::Blending, false},
    {"gl-skybox", "OpenGL lighting + sky box", true, true, FogMode::None, true},
};

// The match is exact and case-sensitive, and id must not be null. The result points into the table
// itself, so the caller never frees it.
const RenderMethod* findRenderMethod(const char* id) {
    for (const RenderMethod& method : RenderMethods)
        if (std::strcmp(method.id, id) == 0) return &method;
    return nullptr;
}

void applyRenderMethod(Scene& scene, const RenderMethod& method) {
    scene.lightingOn = method.lighting;
    scene.openGlLighting = method.openGl;
    scene.fogMode = method.fogMode;
    scene.showSkyBox = method.skyBox;
    // Marked even when the method equals the current switches, since nothing here compares them.
    scene.vertexColorsStale = true;
    scene.fogFactorsStale = true;
}
