// One frame in two steps: its key commands applied to the Scene's state (the camera above
// the ground, the switches, the light and its factors), then that state drawn: sky box,
// visible cells, terrain, fog, cubes and normals.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "camera/camera.h"
#include "octree/cube_display.h"
#include "octree/visibility.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "render/blending_fog.h"
#include "render/far_terrain_draw.h"
#include "render/normal_display.h"
#include "render/terrain_draw.h"
#include "scene/messages.h"
#include "scene/scene.h"
#include "skybox/sky_box.h"
#include "terrain/terrain.h"

namespace {

// Ten times the near plane. A far plane at or behind the near one breaks the projection
// and the view frustum the visible cells are selected with.
const float MinClipDistance = float(NearPlane * 10);
const float FactorRate = 0.1f;      // lighting factor per second
const float HeightDoublingRate = 1; // X with +: the heights double in a second
// Eight doublings either way: beyond them the terrain is a wall or a plane, and a key
// held on would take the heights past what a float holds.
const float MaxHeightFactor = 256;
// The far pass begins a little short of the clipping distance, under the near terrain
// that is drawn over it, so that no gap opens where the two meet.
const float FarPassOverlap = 0.98f;
const int ScreenshotKey = 'S';      // consumed
const int HelpKey = 'H';            // held
const int MapPositionKey = 'I';     // held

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

// Numeric-pad * and / double and halve the camera's speed, and the message line says it.
void changeSpeed(Camera& camera, float factor) {
    camera.speed *= factor;
    const std::string number = decimalText(camera.speed);
    say(std::string("speed ") + number + " units a second", std::string("rychlost ") + number + " jednotiek za sekundu");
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
    held.heightsKey = input.held('X');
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
// drawFrame: the whole frame, its commands then its drawing, the terrain through
// `pass`. Closes by measuring this frame, drawing the overlay and taking the view as
// seen.
// ---------------------------------------------------------------------------------
void Scene::drawFrame(InputSnapshot& input, TerrainPass& pass) {
    const FrameDrawing drawing = applyFrameCommands(input, fps);
    drawScene(drawing, pass);
    measureFrameRate();
    if (statisticsShown) drawOverlay(drawing);
    // P switches the frame after its own: the recording keeps what this one drew. Only
    // a recording needs the state gathered.
    if (flights.recording()) {
        FlightState shown = flightStateOf(*this);
        shown.wireframe = drawing.wireframe;
        flights.recordFrame(*camera, shown);
    }
    camera->changed = false;
}

// ---------------------------------------------------------------------------------
// applyFrameCommands: the frame's keys in their fixed order, their per-second rates
// divided by `frameRate`, the previous frame's rate (the frames' clock). Changes the Scene's state and no GL
// state; returns what this frame draws.
// ---------------------------------------------------------------------------------
FrameDrawing Scene::applyFrameCommands(InputSnapshot& input, float frameRate) {
    const FrameInput held = readFrameInput(input);
    FrameDrawing drawing;
    // The projection takes a new clipping distance in the next frame.
    drawing.farPlane = clipDistance;

    // Ctrl+L takes L, so the lighting toggle below does not see it.
    if (held.control && input.consume('L')) config.english = !config.english;

    // Before the camera's step, which then moves at the new speed.
    if (input.consume(KeyMultiply)) changeSpeed(*camera, 2);
    if (input.consume(KeyDivide)) changeSpeed(*camera, 0.5f);

    // A pose set by a flight is where the camera is to be: the collision leaves it.
    bool posePlaced = flights.steerCamera(*camera, input, frameRate);
    // A replayed state is set before the keys, and every field they change is the
    // user's from then on. The light is set after its own turning step.
    FlightState recorded;
    const bool stateReplayed = flights.replayState(recorded);
    if (stateReplayed) applyFlightState(*this, recorded, AllStateFields & ~flights.takenOver() & ~LightAngleField);
    const FlightState beforeKeys = flightStateOf(*this);
    // X with + or -: the terrain is rebuilt once they are let go, not in every frame they
    // are held, and before the collision, which then finds the new ground.
    const bool changingHeights = held.heightsKey && (held.add || held.subtract);
    if (changingHeights) {
        const float step = std::exp2(HeightDoublingRate / frameRate);
        if (held.add) heightFactor = std::min(heightFactor * step, MaxHeightFactor);
        if (held.subtract) heightFactor = std::max(heightFactor / step, 1 / MaxHeightFactor);
    } else if (heightFactor != builtHeightFactor) {
        rebuildHeights();
    }
    if (held.shift) camera->changed = true;
    if (input.consume('K')) {
        collision = !collision;
        camera->changed = true;
    }
    if (camera->changed && collision && !posePlaced)
        camera->position.y = terrain->terrainHeightAt(camera->position.x, camera->position.z) + 1;
    if (flights.replayKeptAboveGround())
        camera->position.y = std::max(camera->position.y,
                                      terrain->terrainHeightAt(camera->position.x, camera->position.z) + 1);

    // The frame that switches P still draws as before it.
    drawing.wireframe = wireframe;
    toggle(input, 'V', showSkyBox);
    drawing.skyBox = showSkyBox;

    // + and - belong to the lighting factors while A or D is down, to the heights while X is.
    if (!held.ambientKey && !held.diffuseKey && !held.heightsKey) {
        if (held.add) {
            clipDistance += clipDistanceRate / frameRate;
            camera->changed = true;
        }
        if (held.subtract) {
            clipDistance = std::max(clipDistance - clipDistanceRate / frameRate, MinClipDistance);
            camera->changed = true;
        }
    }

    toggle(input, 'L', lightingOn);
    toggle(input, 'P', wireframe);
    toggle(input, 'N', showNormals);
    toggle(input, 'C', cullFace);
    // Without a drape G is no command and stays unconsumed.
    const bool drapeLoaded = !terrainTextures.drape.empty();
    if (drapeLoaded) toggle(input, 'G', showDrape);
    drawing.drape = drapeLoaded && showDrape;
    // The blending fog's distance term ends at the far terrain's end while U is on.
    if (input.consume('U')) {
        farTerrain = !farTerrain;
        fogFactorsStale = true;
    }
    drawing.farTerrain = farTerrain && !chunkTree.chunks.empty();
    if (input.consume('F')) {
        fogMode = nextFogMode(fogMode);
        if (fogMode == FogMode::Blending) fogFactorsStale = true;  // the camera may have moved meanwhile
    }

    // A selection in the frame that toggles the light keeps the gathered runs, which may
    // overlap, so the next frame selects again.
    drawing.selectCells = (camera->changed || rowSpansGathered) && !held.freezeCells;
    if (drawing.selectCells) {
        drawing.normaliseSpans = !held.lightKeyDown;
        rowSpansGathered = held.lightKeyDown;
        vertexColorsStale = true;  // newly visible vertices may hold colours of an older light
        fogFactorsStale = true;    // and fog factors of an older view
    }
    toggle(input, 'T', rotateLight);

    drawing.shading = Shading::Unlit;
    if (lightingOn) drawing.shading = applyLightCommands(held, input, frameRate);
    drawing.terrainParts = held.terrainParts;

    if (fogMode == FogMode::Blending) {
        drawing.fogFactors = (camera->changed || fogFactorsStale) && !held.freezeFog;
        if (drawing.fogFactors) fogFactorsStale = false;
        drawing.fogDensity = held.fogDensity;
    }
    drawing.cubes = held.showCubes;
    drawing.wholeInside = held.wholeInside;
    drawing.normals = showNormals;
    drawing.screenshot = statisticsShown && input.consume(ScreenshotKey);
    drawing.helpPage = input.held(HelpKey);
    drawing.mapPosition = input.held(MapPositionKey);
    if (stateReplayed) takeReplayedLight(beforeKeys, recorded);
    return drawing;
}

// ---------------------------------------------------------------------------------
// applyLightCommands: turns the light and applies the factor and B commands; the CPU
// colours go stale whenever the light or a factor changes under CPU lighting. Returns
// the shading the terrain is drawn with.
// ---------------------------------------------------------------------------------
Shading Scene::applyLightCommands(const FrameInput& held, InputSnapshot& input, float frameRate) {
    if (rotateLight) {
        lightAngle += LightTurnRate / frameRate;
        if (lightAngle > 360) lightAngle -= 360;  // once: a long frame may stay above
        computeLightVector(lightAngle, lightVector);
        if (!openGlLighting) vertexColorsStale = true;
    }
    if (adjustLightingFactors(lightFactors, held, frameRate) && !openGlLighting) vertexColorsStale = true;
    if (normalizeLightingFactors(lightFactors, held) && !openGlLighting) vertexColorsStale = true;
    if (input.consume('B')) {
        openGlLighting = !openGlLighting;
        if (!openGlLighting) vertexColorsStale = true;
    }
    return openGlLighting ? Shading::GlLighting : Shading::CpuLighting;
}

// T takes the light over with its turning; otherwise the recorded angle stands, in
// place of the turning step's.
void Scene::takeReplayedLight(const FlightState& beforeKeys, const FlightState& recorded) {
    StateFields changed = differingFields(beforeKeys, flightStateOf(*this)) & ~LightAngleField;
    if (changed & LightTurningField) changed |= LightAngleField;
    flights.takeOver(changed);
    if (flights.takenOver() & LightAngleField) return;
    if (lightAngle == recorded.lightAngle) return;
    lightAngle = recorded.lightAngle;
    computeLightVector(lightAngle, lightVector);
    if (!openGlLighting) vertexColorsStale = true;
}

void Scene::rebuildHeights() {
    builtHeightFactor = heightFactor;
    if (!terrain->rescaleHeights(describedHeightScale * heightFactor))
        say("no memory for the new heights' normals", "malo pamete pre normaly novych vysok");
    terrain->computeVertexColors(lightVector, lightFactors);
    refreshChunkBounds(chunkTree);
    farCache.clear();
    camera->changed = true;  // the collision and the selection follow the new ground
    char text[64];
    std::snprintf(text, sizeof text, "heights x %.2f", heightFactor);
    char slovak[64];
    std::snprintf(slovak, sizeof slovak, "vysky x %.2f", heightFactor);
    say(text, slovak);
}

void Scene::setGlLight() const {
    const GLfloat diffuse[] = {lightFactors.diffuse, lightFactors.diffuse, lightFactors.diffuse, 1};
    const GLfloat ambient[] = {lightFactors.ambient, lightFactors.ambient, lightFactors.ambient, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, lightVector);  // under the view: fixed in the world
}

void Scene::buildFarTerrain() {
    const std::vector<FarColor> drape = drapeVertexColors(*terrain, terrainTextures);
    buildChunkTree(*terrain, groundVertexColors(*terrain, meanTextureColors(terrainTextures)), drape, chunkTree);
    farCache.clear();
}

// The farthest corner of the terrain's box, skirts included.
float Scene::farTerrainEnd() const {
    const FarChunk& root = chunkTree.chunks.front();
    const Vec3 eye = camera->position;
    const float dx = std::max(std::fabs(root.lowest[0] - eye.x), std::fabs(root.highest[0] - eye.x));
    const float dy = std::max(std::fabs(root.lowest[1] - eye.y), std::fabs(root.highest[1] - eye.y));
    const float dz = std::max(std::fabs(root.lowest[2] - eye.z), std::fabs(root.highest[2] - eye.z));
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---------------------------------------------------------------------------------
// drawFarTerrain: the chunks between the clipping distance and `fogEnd`, selected in a
// frustum of their own and drawn under this frame's shading and fog, then the depth
// buffer cleared: the near terrain, drawn next, lies wholly in front of them. Enters
// and leaves with the frame's projection and view loaded.
// ---------------------------------------------------------------------------------
int Scene::drawFarTerrain(const FrameDrawing& drawing, float fogEnd) {
    const float nearPlane = drawing.farPlane * FarPassOverlap;
    if (nearPlane >= fogEnd) return 0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    loadProjection(nearPlane, fogEnd);
    glMatrixMode(GL_MODELVIEW);
    Frustum farFrustum;
    farFrustum.extractPlanes();
    const int height = viewportHeight == 0 ? 1 : viewportHeight;

    const float radians = float(FieldOfViewY * 3.14159265358979 / 180);
    const FarErrorBound bound{float(height) / (2 * std::tan(radians / 2)), farErrorPixels};
    selectFarChunks(chunkTree, farFrustum, camera->position, bound, farChunks);
    farCache.prepare(chunkTree, farChunks, farMeshes);
    if (drawing.shading == Shading::CpuLighting)
        for (FarChunkMesh* mesh : farMeshes)
            lightFarChunkMesh(*mesh, lightVector, lightFactors.diffuse, lightFactors.ambient, drawing.drape);

    int triangles = 0;
    if (drawing.shading == Shading::GlLighting) {
        setGlLight();
        glEnable(GL_LIGHTING);
        triangles += drawFarChunks(farMeshes, drawing.shading, drawing.drape);
        glDisable(GL_LIGHTING);
    } else {
        triangles += drawFarChunks(farMeshes, drawing.shading, drawing.drape);
    }
    if (fogMode == FogMode::Blending) {
        for (FarChunkMesh* mesh : farMeshes) fogFarChunkMesh(*mesh, camera->position, fogEnd, FogGrey);
        triangles += drawFarFogOverlay(farMeshes);
    }

    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return triangles;
}

void Scene::recomputeVertexColors() {
    StepTimer stepTimer(profile.colors);
    terrain->computeVisibleVertexColors(lightVector, lightFactors, terrainView);
    vertexColorsStale = false;
}

// The drape covers the ground whole: the held keys that hide parts of it have none there.
void Scene::drawTerrain(const FrameDrawing& drawing, TerrainPass& pass) {
    if (drawing.drape)
        pass.drawDrape(*terrain, terrainTextures, terrainView, drawing.shading);
    else
        pass.drawTerrain(*terrain, terrainTextures, terrainView, drawing.shading, drawing.terrainParts);
}

// ---------------------------------------------------------------------------------
// drawScene: the Scene's state as `drawing` says, each step setting the GL state it
// needs in the frame's fixed order. The view's own CPU work (the selection, the CPU
// colours and the blending-fog factors) runs here, where the view's matrices are.
// ---------------------------------------------------------------------------------
void Scene::drawScene(const FrameDrawing& drawing, TerrainPass& pass) {
    profile = FrameProfile();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    setPerspective(drawing.farPlane);
    camera->lookAt();

    glPolygonMode(GL_FRONT_AND_BACK, drawing.wireframe ? GL_LINE : GL_FILL);
    glDisable(GL_CULL_FACE);  // the sky box is seen from inside
    if (drawing.skyBox) {
        glDepthMask(GL_FALSE);
        glPushMatrix();
        glTranslatef(camera->position.x, camera->position.y, camera->position.z);
        skyBox->drawSkyBox();
        glPopMatrix();
        glDepthMask(GL_TRUE);
    }
    const float fogEnd = drawing.farTerrain ? farTerrainEnd() : clipDistance;
    glFogf(GL_FOG_START, fogEnd * 0.6f);
    glFogf(GL_FOG_END, fogEnd);
    if (fogMode == FogMode::OpenGl) glEnable(GL_FOG);
    else glDisable(GL_FOG);
    if (cullFace) glEnable(GL_CULL_FACE);
    const int farTriangles = drawing.farTerrain ? drawFarTerrain(drawing, fogEnd) : 0;

    if (drawing.selectCells) {
        StepTimer stepTimer(profile.selection);
        frustum.extractPlanes();
        selectVisibleCells(terrain->octree, frustum, terrainView.rowSpans, {terrain->cellsX, terrain->cellsZ},
                           drawing.normaliseSpans);
    }

    if (drawing.shading == Shading::GlLighting) {
        setGlLight();
        glEnable(GL_LIGHTING);
        drawTerrain(drawing, pass);
        glDisable(GL_LIGHTING);
    } else {
        if (drawing.shading == Shading::CpuLighting && vertexColorsStale) recomputeVertexColors();
        drawTerrain(drawing, pass);
    }

    if (fogMode == FogMode::Blending) {
        if (drawing.fogFactors) {
            StepTimer stepTimer(profile.fog);
            computeFogFactors(*terrain, terrainView, camera->position, fogEnd);
            applyFogSpheres(*terrain, terrainView, camera->position, frustum, drawing.fogDensity);
            applyFogLayers(*terrain, terrainView, camera->position);
        }
        pass.drawFogOverlay(*terrain, terrainView);
    }
    terrainView.trianglesDrawn += farTriangles;
    if (drawing.cubes) drawOctreeCubes(terrain->octree, frustum, drawing.wholeInside);
    if (drawing.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (drawing.normals) drawNormals(*terrain, terrainView);
    glColor4f(1, 1, 1, 1);
}
