// The Scene: the one object behind the display window. It owns font, camera, sky box
// and terrain, embeds timer and frustum, and holds the viewer's switches and figures.
#pragma once

#include "octree/frustum.h"
#include "scene/frame_timer.h"

class BitmapFont;
class LoadingScreen;
class Camera;
class SkyBox;
class Terrain;

extern BitmapFont* ActiveFont;
extern LoadingScreen* ActiveLoadingScreen;  // only while the Scene is being built
extern Frustum* ActiveFrustum;
extern bool EdgeClampSupported;
extern bool SceneFailed;

// Seconds the last frame spent in its own CPU work, for the benchmarks: the
// visible-cell selection, the three blending-fog steps and the vertex colours.
struct FrameProfile {
    double selection = 0;
    double fog = 0;
    double colors = 0;
};

class Scene {
public:
    BitmapFont* font = nullptr;
    FrameTimer timer;
    Camera* camera = nullptr;
    Frustum frustum;
    SkyBox* skyBox = nullptr;
    Terrain* terrain = nullptr;
    float fps = 200;
    float fpsTimeSum = 0;
    float fpsFrameCount = 0;
    float fpsShown = 0;
    float clipDistance = 100;
    float lightVector[4] = {0.474342f, 0.83666f, 0.273861f, 0};
    float lightAngle = 120;
    char numberText[30] = {};
    bool lightingOn = true;
    bool wireframe = false;
    bool showNormals = false;
    bool collision = true;
    bool openGlLighting = true;
    bool cullFace = true;
    bool showSkyBox = false;
    bool rotateLight = true;
    int fogMode = 2;  // 0 none, 1 OpenGL fog, 2 blending fog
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

    Scene();   // builds everything; failure only through SceneFailed
    ~Scene();  // tolerates a construction that stopped part-way
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void resize(int width, int height);
    void setPerspective() const;
    void initGlState();
    void drawFrame();
    void drawLitTerrain();  // the frame's lighting step, while lightingOn
    void recomputeVertexColors();  // the visible cells' CPU colours for lightVector, timed
    void drawOverlay();  // the frame's last step: timing, statistics, screenshot, help
    void drawHelpPage() const;
    void saveScreenshot() const;

    static bool hasExtension(const char* extensionList, const char* name);
};

// Writes value with the given significant digits in the statistics' number style.
const char* formatNumber(double value, int digits, char* buffer);

// The unit direction towards the light at the given rotation angle in degrees:
// horizontal length sqrt(0.3), height sqrt(0.7), w = 0 (a directional light).
void computeLightVector(float angleDegrees, float* vector);
