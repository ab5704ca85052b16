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
#include "scene/key_states.h"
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

void toggle(int key, bool& value) {
    if (consumeKey(key)) value = !value;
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

FrameInput readFrameInput(const SceneConfig& config) {
    FrameInput input;
    CameraInput& camera = input.camera;
    camera.forward = keyHeld(VkUp) || keyHeld(VkLButton);
    camera.back = keyHeld(VkDown) || keyHeld(VkRButton);
    camera.up = keyHeld(VkHome);
    camera.down = keyHeld(VkEnd);
    camera.right = keyHeld(VkInsert);
    camera.left = keyHeld(VkDelete);
    camera.turnRight = keyHeld(VkRight);
    camera.turnLeft = keyHeld(VkLeft);
    camera.lookDown = keyHeld(VkNext);
    camera.lookUp = keyHeld(VkPrior);
    camera.slow = keyHeld(VkShift);

    // The halves of the configured size, rounded toward zero, are where the cursor rests.
    // Without the focus the view holds still and the cursor stays where the user takes it.
    if (config.windowFocused) {
        int cursorX, cursorY;
        int centreX = config.width / 2;
        int centreY = config.height / 2;
        platformGetCursorPos(&cursorX, &cursorY);
        platformSetCursorPos(centreX, centreY);
        camera.cursorOffsetX = cursorX - centreX;
        camera.cursorOffsetY = cursorY - centreY;
    }

    input.control = keyHeld(VkControl);
    input.shift = keyHeld(VkShift);
    input.add = keyHeld(VkAdd);
    input.subtract = keyHeld(VkSubtract);
    input.ambientKey = keyHeld('A');
    input.diffuseKey = keyHeld('D');
    input.fogDensity = {keyHeld('W') && input.add, keyHeld('W') && input.subtract};
    input.lightKeyDown = keyHeld('T');
    input.freezeCells = keyHeld('O');
    input.freezeFog = keyHeld('Y');
    input.showCubes = keyHeld('Q');
    input.wholeInside = keyHeld('E');
    input.help = keyHeld('H');
    input.terrainParts.hidePlain = keyHeld('Z');
    input.terrainParts.hideOpaque = keyHeld('M');
    input.terrainParts.hideAdditive = keyHeld('J');
    return input;
}

void Scene::drawFrame() { drawFrame(readFrameInput(config)); }

// ---------------------------------------------------------------------------------
// drawFrame: the whole frame in its fixed order; the per-second rates divide by the
// fps of the previous frame. Closes by measuring this frame, drawing the overlay and
// taking the view as seen.
// ---------------------------------------------------------------------------------
void Scene::drawFrame(const FrameInput& input) {
    profile = FrameProfile();

    // Ctrl+L takes L, so the lighting toggle below does not see it.
    if (input.control && consumeKey('L')) config.english = !config.english;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setPerspective();
    glLoadIdentity();

    CameraInput cameraInput = input.camera;
    cameraInput.reset = consumeKey('R');
    // A pose set by a flight is where the camera is to be: the collision leaves it.
    bool posePlaced = flights.steerCamera(*camera, cameraInput, input.control, fps);
    if (input.shift) camera->changed = true;
    if (consumeKey('K')) {
        collision = !collision;
        camera->changed = true;
    }
    if (camera->changed && collision && !posePlaced) {
        camera->position.y = terrain->terrainHeightAt(camera->position.x, camera->position.z) + 1;
        camera->lookAt();
    }

    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    glDisable(GL_CULL_FACE);  // the sky box is seen from inside
    toggle('V', showSkyBox);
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
    if (!input.ambientKey && !input.diffuseKey) {
        if (input.add) {
            clipDistance += ClipDistanceRate / fps;
            camera->changed = true;
        }
        if (input.subtract) {
            clipDistance = std::max(clipDistance - ClipDistanceRate / fps, MinClipDistance);
            camera->changed = true;
        }
    }
    glFogf(GL_FOG_START, clipDistance * 0.6f);
    glFogf(GL_FOG_END, clipDistance);

    toggle('L', lightingOn);
    toggle('P', wireframe);
    toggle('N', showNormals);
    toggle('C', cullFace);
    if (consumeKey('F')) {
        fogMode = (fogMode + 1) % 3;
        if (fogMode == 1) glEnable(GL_FOG);
        else glDisable(GL_FOG);
        if (fogMode == 2) fogFactorsStale = true;  // the camera may have moved meanwhile
    }
    if (cullFace) glEnable(GL_CULL_FACE);

    // A selection in the frame that toggles the light keeps the gathered runs, which may
    // overlap, so the next frame selects again.
    if ((camera->changed || rowSpansGathered) && !input.freezeCells) {
        StepTimer stepTimer(profile.selection);
        frustum.extractPlanes();
        selectVisibleCells(terrain->octree, frustum, terrainView.rowSpans, {terrain->cellsX, terrain->cellsZ},
                           !input.lightKeyDown);
        rowSpansGathered = input.lightKeyDown;
        vertexColorsStale = true;  // newly visible vertices may hold colours of an older light
        fogFactorsStale = true;    // and fog factors of an older view
    }
    toggle('T', rotateLight);

    if (lightingOn) drawLitTerrain(input);
    else terrainPass.drawTerrain(*terrain, terrainTextures, terrainView, Shading::Unlit, input.terrainParts);

    if (fogMode == 2) {
        if ((camera->changed || fogFactorsStale) && !input.freezeFog) {
            StepTimer stepTimer(profile.fog);
            computeFogFactors(*terrain, terrainView, camera->position, clipDistance);
            applyFogSpheres(*terrain, terrainView, camera->position, frustum, input.fogDensity);
            applyFogLayers(*terrain, terrainView, camera->position);
            fogFactorsStale = false;
        }
        terrainPass.drawFogOverlay(*terrain, terrainView);
    }
    if (input.showCubes) drawOctreeCubes(terrain->octree, frustum, input.wholeInside);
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
void Scene::drawLitTerrain(const FrameInput& input) {
    if (rotateLight) {
        lightAngle += LightTurnRate / fps;
        if (lightAngle > 360) lightAngle -= 360;  // once: a long frame may stay above
        computeLightVector(lightAngle, lightVector);
        if (!openGlLighting) recomputeVertexColors();
        glLightfv(GL_LIGHT0, GL_POSITION, lightVector);  // under the view: fixed in the world
    }

    if (adjustLightingFactors(lightFactors, input, fps) && !openGlLighting) recomputeVertexColors();
    if (normalizeLightingFactors(lightFactors, input) && !openGlLighting) recomputeVertexColors();
    if (consumeKey('B')) {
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
        terrainPass.drawTerrain(*terrain, terrainTextures, terrainView, Shading::GlLighting, input.terrainParts);
        glDisable(GL_LIGHTING);
    } else {
        if (vertexColorsStale) recomputeVertexColors();
        terrainPass.drawTerrain(*terrain, terrainTextures, terrainView, Shading::CpuLighting, input.terrainParts);
    }
}
