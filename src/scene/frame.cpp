// drawFrame: the key commands of one frame, the camera above the ground, the visible
// cells, the light and its factors, then sky box, terrain, fog, cubes and normals.

#include <algorithm>

#include "camera/camera.h"
#include "octree/cube_display.h"
#include "octree/visibility.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "render/blending_fog.h"
#include "render/normal_display.h"
#include "render/terrain_draw.h"
#include "scene/scene.h"
#include "skybox/sky_box.h"
#include "terrain/terrain.h"

namespace {

const float ClipDistanceRate = 10;  // units per second
// Ten times the near plane. A far plane at or behind the near one breaks the projection
// and the view frustum the visible cells are selected with.
const float MinClipDistance = float(NearPlane * 10);
const float LightTurnRate = 30;     // degrees per second
const float FactorRate = 0.1f;      // lighting factor per second

void toggle(InputSnapshot& input, int key, bool& value) {
    if (input.consume(key)) value = !value;
}

// Adds the seconds of one step of the frame's own CPU work to a profile field.
class StepTimer {
public:
    explicit StepTimer(double& total) : total_(total), start_(platformCounter()) {}
    ~StepTimer() {
        int64_t frequency = 0;
        if (platformCounterFrequency(&frequency))
            total_ += static_cast<double>(platformCounter() - start_) / static_cast<double>(frequency);
    }
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

private:
    double& total_;
    int64_t start_;
};

// ---------------------------------------------------------------------------------
// The lighting factors: A or D with +, - or Shift adjusts one of them (A first), and
// A with D rescales both to sum 1. No clamping: the factors may leave 0 ... 1.
// Returns true when a factor was touched, so CPU colours must be recomputed.
// ---------------------------------------------------------------------------------
void adjustFactor(float& factor, float shiftValue, const FrameInput& input, float fps) {
    if (input.add) factor += FactorRate / fps;
    if (input.subtract) factor -= FactorRate / fps;
    if (input.shift) factor = shiftValue;
}

bool adjustLightingFactors(LightFactors& factors, const FrameInput& input, float fps) {
    bool modifier = input.add || input.subtract || input.shift;
    if (input.ambientKey && modifier) adjustFactor(factors.ambient, 0, input, fps);
    else if (input.diffuseKey && modifier) adjustFactor(factors.diffuse, 1, input, fps);
    else return false;
    return true;
}

bool normalizeLightingFactors(LightFactors& factors, const FrameInput& input) {
    if (!input.ambientKey || !input.diffuseKey) return false;
    float sum = factors.diffuse + factors.ambient;
    if (sum > 0.01f) {
        factors.diffuse /= sum;
        factors.ambient /= sum;
    } else {
        factors.diffuse = 0;
        factors.ambient = 0;
    }
    return true;
}

}  // namespace

FrameInput readFrameInput(const InputSnapshot& input) {
    FrameInput held;
    held.control = input.held(KeyControl);
    held.shift = input.held(KeyShift);
    held.add = input.held(KeyAdd);
    held.subtract = input.held(KeySubtract);
    held.ambientKey = input.held('A');
    held.diffuseKey = input.held('D');
    held.fogDensity = {input.held('W') && held.add, input.held('W') && held.subtract};
    held.lightKeyDown = input.pressed('T');  // until the light toggle below consumes it
    held.freezeCells = input.held('O');
    held.freezeFog = input.held('Y');
    held.showCubes = input.held('Q');
    held.wholeInside = input.held('E');
    held.terrainParts.hidePlain = input.held('Z');
    held.terrainParts.hideOpaque = input.held('M');
    held.terrainParts.hideAdditive = input.held('J');
    return held;
}

// ---------------------------------------------------------------------------------
// drawFrame: the whole frame in its fixed order; the per-second rates divide by the
// fps of the previous frame. Closes by measuring this frame, drawing the overlay and
// taking the view as seen.
// ---------------------------------------------------------------------------------
void Scene::drawFrame(InputSnapshot& input) {
    profile = FrameProfile();
    const FrameInput held = readFrameInput(input);

    // Ctrl+L takes L, so the lighting toggle below does not see it.
    if (held.control && input.consume('L')) config.english = !config.english;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setPerspective();
    glLoadIdentity();

    // A pose set by a flight is where the camera is to be: the collision leaves it.
    bool posePlaced = flights.steerCamera(*camera, input, fps);
    if (held.shift) camera->changed = true;
    if (input.consume('K')) {
        collision = !collision;
        camera->changed = true;
    }
    if (camera->changed && collision && !posePlaced) {
        camera->position.y = terrain->terrainHeightAt(camera->position.x, camera->position.z) + 1;
        camera->lookAt();
    }

    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    glDisable(GL_CULL_FACE);  // the sky box is seen from inside
    toggle(input, 'V', showSkyBox);
    if (showSkyBox) {
        glDepthMask(GL_FALSE);
        glPushMatrix();
        glTranslatef(camera->position.x, camera->position.y, camera->position.z);
        skyBox->drawSkyBox();
        glPopMatrix();
        glDepthMask(GL_TRUE);
    }

    // + and - belong to the lighting factors while A or D is down. The projection
    // takes the new distance in the next frame.
    if (!held.ambientKey && !held.diffuseKey) {
        if (held.add) {
            clipDistance += ClipDistanceRate / fps;
            camera->changed = true;
        }
        if (held.subtract) {
            clipDistance = std::max(clipDistance - ClipDistanceRate / fps, MinClipDistance);
            camera->changed = true;
        }
    }
    glFogf(GL_FOG_START, clipDistance * 0.6f);
    glFogf(GL_FOG_END, clipDistance);

    toggle(input, 'L', lightingOn);
    toggle(input, 'P', wireframe);
    toggle(input, 'N', showNormals);
    toggle(input, 'C', cullFace);
    if (input.consume('F')) {
        fogMode = nextFogMode(fogMode);
        if (fogMode == FogMode::OpenGl) glEnable(GL_FOG);
        else glDisable(GL_FOG);
        if (fogMode == FogMode::Blending) fogFactorsStale = true;  // the camera may have moved meanwhile
    }
    if (cullFace) glEnable(GL_CULL_FACE);

    // A selection in the frame that toggles the light keeps the gathered runs, which may
    // overlap, so the next frame selects again.
    if ((camera->changed || rowSpansGathered) && !held.freezeCells) {
        StepTimer stepTimer(profile.selection);
        frustum.extractPlanes();
        selectVisibleCells(terrain->octree, frustum, terrainView.rowSpans, {terrain->cellsX, terrain->cellsZ},
                           !held.lightKeyDown);
        rowSpansGathered = held.lightKeyDown;
        vertexColorsStale = true;  // newly visible vertices may hold colours of an older light
        fogFactorsStale = true;    // and fog factors of an older view
    }
    toggle(input, 'T', rotateLight);

    if (lightingOn) drawLitTerrain(held, input);
    else terrainPass.drawTerrain(*terrain, terrainTextures, terrainView, Shading::Unlit, held.terrainParts);

    if (fogMode == FogMode::Blending) {
        if ((camera->changed || fogFactorsStale) && !held.freezeFog) {
            StepTimer stepTimer(profile.fog);
            computeFogFactors(*terrain, terrainView, camera->position, clipDistance);
            applyFogSpheres(*terrain, terrainView, camera->position, frustum, held.fogDensity);
            applyFogLayers(*terrain, terrainView, camera->position);
            fogFactorsStale = false;
        }
        terrainPass.drawFogOverlay(*terrain, terrainView);
    }
    if (held.showCubes) drawOctreeCubes(terrain->octree, frustum, held.wholeInside);
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (showNormals) drawNormals(*terrain, terrainView);
    glColor4f(1, 1, 1, 1);

    measureFrameRate();
    if (statisticsShown) drawOverlay(input);
    flights.recordFrame(*camera);
    camera->changed = false;
}

void Scene::recomputeVertexColors() {
    StepTimer stepTimer(profile.colors);
    terrain->computeVisibleVertexColors(lightVector, lightFactors, terrainView);
    vertexColorsStale = false;
}

// ---------------------------------------------------------------------------------
// drawLitTerrain: turns the light, applies the factor and B commands, and draws the
// terrain with OpenGL lighting or with the CPU vertex colours. The colours are
// recomputed whenever the light or a factor changes under CPU lighting.
// ---------------------------------------------------------------------------------
void Scene::drawLitTerrain(const FrameInput& held, InputSnapshot& input) {
    if (rotateLight) {
        lightAngle += LightTurnRate / fps;
        if (lightAngle > 360) lightAngle -= 360;  // once: a long frame may stay above
        computeLightVector(lightAngle, lightVector);
        if (!openGlLighting) recomputeVertexColors();
        glLightfv(GL_LIGHT0, GL_POSITION, lightVector);  // under the view: fixed in the world
    }

    if (adjustLightingFactors(lightFactors, held, fps) && !openGlLighting) recomputeVertexColors();
    if (normalizeLightingFactors(lightFactors, held) && !openGlLighting) recomputeVertexColors();
    if (input.consume('B')) {
        openGlLighting = !openGlLighting;
        if (!openGlLighting) recomputeVertexColors();
    }

    if (openGlLighting) {
        const GLfloat diffuse[] = {lightFactors.diffuse, lightFactors.diffuse, lightFactors.diffuse, 1};
        const GLfloat ambient[] = {lightFactors.ambient, lightFactors.ambient, lightFactors.ambient, 1};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_POSITION, lightVector);
        glEnable(GL_LIGHTING);
        terrainPass.drawTerrain(*terrain, terrainTextures, terrainView, Shading::GlLighting, held.terrainParts);
        glDisable(GL_LIGHTING);
    } else {
        if (vertexColorsStale) recomputeVertexColors();
        terrainPass.drawTerrain(*terrain, terrainTextures, terrainView, Shading::CpuLighting, held.terrainParts);
    }
}
