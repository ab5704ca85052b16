// The Scene: the one object behind the display window. It owns font, camera, sky box,
// terrain model, textures and view, embeds timer, frustum and the lighting state, and
// holds the viewer's switches and figures; the shell builds it with createScene.
#pragma once

#include <memory>
#include <string>

#include "camera/camera.h"
#include "octree/frustum.h"
#include "platform/input.h"
#include "render/blending_fog.h"
#include "render/terrain_draw.h"
#include "scene/flight_control.h"
#include "scene/frame_timer.h"
#include "scene/messages.h"
#include "scene/viewpoints.h"
#include "terrain/far_terrain.h"
#include "terrain/terrain.h"
#include "text/loading_screen.h"

class BitmapFont;
class SkyBox;
struct PlatformWindow;
struct PlatformDevice;

// What the shell configures the Scene with: the display's size, colour depth and mode,
// the interface language, which the user switches with Ctrl+L while it runs, and where
// the terrain's files are: the font, the sky box and the description in root's data/,
// the octree cache and the viewpoints file where they may be written.
struct SceneConfig {
    int width = 800;
    int height = 600;
    int depth = 16;
    bool fullscreen = true;
    bool english = true;
    TerrainFiles files;
    std::string viewpoints = ViewpointsPath;
};

// The window the Scene draws into and the device whose buffers it swaps.
struct RenderSurface {
    PlatformWindow* window = nullptr;
    PlatformDevice* device = nullptr;
};

// The held keys one frame acts on besides those it consumes at their steps (the
// camera's, the overlay's and the flights' are theirs), read once at its start.
struct FrameInput {
    bool control = false;        // with L: the interface language
    bool shift = false;
    bool add = false;            // numeric-pad +
    bool subtract = false;       // numeric-pad -
    bool ambientKey = false;     // A
    bool diffuseKey = false;     // D
    bool heightsKey = false;     // X: + and - make the heights taller and flatter
    FogDensityKeys fogDensity;   // W with numeric-pad + or -
    bool lightKeyDown = false;   // T pressed: a selection in the frame that toggles the light is left as gathered
    bool freezeCells = false;    // O
    bool freezeFog = false;      // Y
    bool showCubes = false;      // Q
    bool wholeInside = false;    // E
    TerrainDrawSwitches terrainParts;  // Z, M, J
};

FrameInput readFrameInput(const InputSnapshot& input);

// What one frame draws, as its commands decided it: the switches as the frame saw them,
// and which of the view's CPU steps must run again.
struct FrameDrawing {
    float farPlane = 100;       // the clipping distance the frame started with
    bool wireframe = false;     // as before P in this frame
    bool skyBox = false;
    bool selectCells = false;   // the visible cells are selected again
    bool normaliseSpans = true; // false while T is down: the runs are gathered as found
    Shading shading = Shading::Unlit;
    bool drape = false;         // the drape instead of the ground textures
    bool farTerrain = false;    // U: the chunks beyond the clipping distance
    TerrainDrawSwitches terrainParts;
    bool fogFactors = false;    // the blending-fog factors are computed again
    FogDensityKeys fogDensity;
    bool cubes = false;
    bool wholeInside = false;
    bool normals = false;
    bool screenshot = false;    // S: taken at the overlay's screenshot moment
    bool helpPage = false;      // H held
    bool mapPosition = false;   // I held: a georeferenced terrain's map position
};

// Seconds the last frame spent in its own CPU work, for the benchmarks: the
// visible-cell selection, the three blending-fog steps and the vertex colours.
struct FrameProfile {
    double selection = 0;
    double fog = 0;
    double colors = 0;
};

// The perspective every frame loads; its far plane is the Scene's clipDistance.
const double FieldOfViewY = 45;  // degrees
const double NearPlane = 0.1;

// How fast the light turns while T has it turning, in degrees a second.
const float LightTurnRate = 30;

// How long the display's message line shows the latest message, on the frames' clock.
const double MessageSeconds = 3;

class Scene {
public:
    SceneConfig config;
    RenderSurface surface;
    BitmapFont* font = nullptr;
    FrameTimer timer;
    Camera* camera = nullptr;
    Frustum frustum;
    SkyBox* skyBox = nullptr;
    Terrain* terrain = nullptr;
    ImmediateTerrainPass terrainPass;
    TerrainTextures terrainTextures;
    TerrainView terrainView;
    float fps = 200;
    float fpsTimeSum = 0;
    float fpsFrameCount = 0;
    float fpsShown = 0;
    float clipDistance = 100;
    float clipDistanceRate = 10;  // units a second while numeric-pad + or - is held
    float lightVector[4] = {0.474342f, 0.83666f, 0.273861f, 0};
    float lightAngle = 120;
    LightFactors lightFactors;
    char numberText[30] = {};
    bool lightingOn = true;
    bool wireframe = false;
    bool showNormals = false;
    bool collision = true;
    bool openGlLighting = true;
    bool cullFace = true;
    bool showSkyBox = false;
    bool rotateLight = true;
    bool showDrape = true;  // G: a loaded drape, or the ground textures under it
    bool farTerrain = false;  // U: the far terrain out to the terrain's end
    float farErrorPixels = 1;  // the far chunks' bound on their error on screen
    float heightFactor = 1;    // X with + and -: the description's heights times this
    float builtHeightFactor = 1;  // what the terrain's vertices stand at
    float describedHeightScale = 0;  // the description's world height of one step
    ChunkTree chunkTree;       // empty until the terrain has loaded
    FarChunkCache farCache;
    std::vector<int> farChunks;  // this frame's
    std::vector<FarChunkMesh*> farMeshes;
    FogMode fogMode = FogMode::Blending;
    int viewportWidth = 0;
    int viewportHeight = 0;
    FrameProfile profile;
    // The CPU lighting colours are kept only for the visible cells; a new selection
    // may bring vertices into view whose colours are older than the light.
    bool vertexColorsStale = false;
    // The blending-fog factors are computed only in fog mode 2 and not while Y is held;
    // a selection or a camera that moved in between leaves them behind the view.
    bool fogFactorsStale = false;
    // The last selection ran while T was down and left the row lists un-normalised.
    bool rowSpansGathered = false;
    FlightControl flights;  // viewpoints, recording and replay
    bool statisticsShown = true;  // the video export leaves the overlay out unless asked
    bool messagesShown = true;    // and always the messages, which are said to the viewer's user
    double clock = 0;             // seconds of all measured frames
    Message message;              // the latest message the frames took, and when
    double messageSince = -MessageSeconds;

    // Nothing loaded yet: createScene loads the parts.
    Scene(const SceneConfig& config, const RenderSurface& surface);
    ~Scene();  // tolerates a load that stopped part-way
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The terrain's VIEW section, or the defaults without one: the camera's start pose
    // and speed, the clipping distance and its rate, the far terrain. A start pose from
    // the description is where the eye is to be, so collision starts off with it.
    void applyViewSetting();
    void resize(int width, int height);
    void setPerspective(float farPlane) const;
    // The frame's projection from nearPlane to farPlane in the viewport's proportions,
    // into GL's projection matrix, which it leaves current.
    void loadProjection(double nearPlane, double farPlane) const;
    void initGlState();
    // One frame of the shell's loop; the keys it consumes are consumed in `input`. The
    // terrain is drawn through `pass`, by default the viewer's own.
    void drawFrame(InputSnapshot& input, TerrainPass& pass);
    void drawFrame(InputSnapshot& input) { drawFrame(input, terrainPass); }
    FrameDrawing applyFrameCommands(InputSnapshot& input, float frameRate);
    // The frame's lighting commands, while lightingOn.
    Shading applyLightCommands(const FrameInput& held, InputSnapshot& input, float frameRate);
    void drawScene(const FrameDrawing& drawing, TerrainPass& pass);
    void drawTerrain(const FrameDrawing& drawing, TerrainPass& pass);  // the drape or the ground
    // The far chunks with their own projection from the clipping distance to `fogEnd`,
    // then the depth buffer cleared for the near terrain; returns their triangles.
    int drawFarTerrain(const FrameDrawing& drawing, float fogEnd);
    void setGlLight() const;  // the light and its factors, for GL lighting
    // The terrain's heights at heightFactor: vertices, normals, colours, octree and the
    // far chunks made again, the camera put back above the ground.
    void rebuildHeights();
    void buildFarTerrain();   // the chunk tree over the loaded terrain and its textures
    // How far the terrain reaches from the camera: the far plane and the fog's end with U.
    float farTerrainEnd() const;
    // The end of a replayed frame's commands: the fields its keys changed are taken
    // over, and the recorded light set unless taken over.
    void takeReplayedLight(const FlightState& beforeKeys, const FlightState& recorded);
    void recomputeVertexColors();  // the visible cells' CPU colours for lightVector, timed
    void measureFrameRate();  // this frame's rate, which the next frame's rates divide by
    // Statistics, screenshot and help in the font's text mode (begin2D ... end2D); the
    // help page gives back texturing and the font's blending.
    void drawOverlay(const FrameDrawing& drawing);
    void drawHelpPage() const;
    void drawMapPosition() const;  // the statistics' line of a georeferenced terrain
    void drawRecordingMark() const;
    void drawMessageLine() const;
    void saveScreenshot() const;

    static bool hasExtension(const char* extensionList, const char* name);

private:
    friend std::unique_ptr<Scene> createScene(const SceneConfig&, const RenderSurface&, std::string&);
    bool loadParts(std::string& failure);
    LoadingScreenTarget loadingScreenTarget() const;

    std::unique_ptr<LoadingScreen> loadingScreen_;  // only while the parts load
};

// Loads every part into the current GL context of the surface, behind the loading
// screen. Null when a part failed, with which in `failure`; each part has told the user
// its own failure already.
std::unique_ptr<Scene> createScene(const SceneConfig& config, const RenderSurface& surface, std::string& failure);

// The switches and the light a flight records (replayed_state.cpp).
FlightState flightStateOf(const Scene& scene);
// Sets the given fields of the recorded state on the Scene, as their keys would have.
void applyFlightState(Scene& scene, const FlightState& recorded, StateFields fields);

// The statistics' line of a georeferenced terrain: the eye's map position and coordinate
// system, the ground's elevation below it and the eye's height above that ground in
// metres, in English or Slovak.
std::string mapPositionText(const Georeference& georeference, Vec3 eye, float groundHeight, bool english);

// Writes value with the given significant digits in the statistics' number style.
const char* formatNumber(double value, int digits, char* buffer);

// The unit direction towards the light at the given rotation angle in degrees:
// horizontal length sqrt(0.3), height sqrt(0.7), w = 0 (a directional light).
void computeLightVector(float angleDegrees, float* vector);
