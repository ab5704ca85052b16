// The table of rendering methods and switching the Scene to one of them.

#include "scene/render_method.h"

#include <cstring>

#include "platform/gl.h"
#include "scene/scene.h"

const RenderMethod RenderMethods[RenderMethodCount] = {
    {"unlit", "unlit", false, false, 0, false},
    {"unlit-glfog", "unlit + OpenGL fog", false, false, 1, false},
    {"unlit-blendfog", "unlit + blending fog", false, false, 2, false},
    {"gl", "OpenGL lighting", true, true, 0, false},
    {"gl-glfog", "OpenGL lighting + OpenGL fog", true, true, 1, false},
    {"gl-blendfog", "OpenGL lighting + blending fog", true, true, 2, false},
    {"cpu", "CPU lighting", true, false, 0, false},
    {"cpu-glfog", "CPU lighting + OpenGL fog", true, false, 1, false},
    {"cpu-blendfog", "CPU lighting + blending fog", true, false, 2, false},
    {"gl-skybox", "OpenGL lighting + sky box", true, true, 0, true},
};

const RenderMethod* findRenderMethod(const char* id) {
    for (const RenderMethod& method : RenderMethods)
        if (std::strcmp(method.id, id) == 0) return &method;
    return nullptr;
}

void applyRenderMethod(Scene& scene, const RenderMethod& method) {
    scene.lightingOn = method.lighting;
    scene.openGlLighting = method.openGl;
    scene.fogMode = method.fogMode;
    if (method.fogMode == 1) glEnable(GL_FOG);
    else glDisable(GL_FOG);
    scene.showSkyBox = method.skyBox;
    scene.vertexColorsStale = true;
    scene.fogFactorsStale = true;
}
