// The Scene's construction and release, the GL state it sets once, the viewport and
// the two projections, and the extension test.

#include "scene/scene.h"

#include <cmath>
#include <cstring>

#include "app/display_window.h"
#include "app/settings.h"
#include "camera/camera.h"
#include "image/image.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "render/blending_fog.h"
#include "skybox/sky_box.h"
#include "terrain/terrain.h"
#include "text/bitmap_font.h"
#include "text/loading_screen.h"

bool SceneFailed = false;

namespace {

const char* const EdgeClampExtensions[] = {
    "GL_SGIS_texture_edge_clamp",
    "GL_SGI_texture_edge_clamp",
    "GL_EXT_texture_edge_clamp",
};

const double Pi = 3.14159265358979323846;

bool edgeClampInDriver() {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (const char* name : EdgeClampExtensions)
        if (Scene::hasExtension(list, name)) return true;
    return false;
}

}  // namespace

void computeLightVector(float angleDegrees, float* vector) {
    double radians = angleDegrees * Pi / 180;
    vector[0] = static_cast<float>(std::sin(radians)) * LightHorizontal;
    vector[1] = LightHeight;
    vector[2] = -static_cast<float>(std::cos(radians)) * LightHorizontal;
    vector[3] = 0;
}

// ---------------------------------------------------------------------------------
// Construction: timer, extensions, font, loading screen, switches, camera, sky box,
// terrain. A font that fails stops it at once; sky box and terrain are both tried,
// and only a construction without failure finishes the GL state.
// ---------------------------------------------------------------------------------
Scene::Scene() {
    // The timer, a member, already runs: the first frame measures the whole load.
    fpsTimeSum = 0;
    fpsFrameCount = 0;
    fpsShown = 0;
    EdgeClampSupported = edgeClampInDriver();  // before any texture is made

    SceneFailed = !loadParts();
    if (SceneFailed) return;

    ActiveFrustum = &frustum;
    terrain->computeVertexColors(lightVector);
    initGlState();
    delete ActiveLoadingScreen;
    ActiveLoadingScreen = nullptr;
}

// Every part reports its own failure to the user; this only says whether one failed.
bool Scene::loadParts() {
    font = new BitmapFont();
    if (!font->load("data/font.bmp")) return false;
    ActiveFont = font;
    ActiveLoadingScreen = new LoadingScreen(loadingScreenTarget());

    // Switches, fog mode, fps and clipping distance start at their field values.
    computeLightVector(lightAngle, lightVector);

    camera = new Camera();
    skyBox = new SkyBox();
    bool skyBoxLoaded = skyBox->loadSkyBox("data/sky_box_jpg.dxf");
    terrain = new Terrain();
    bool terrainLoaded = terrain->load("data/kvarel.txt");
    return skyBoxLoaded && terrainLoaded;
}

LoadingScreenTarget Scene::loadingScreenTarget() {
    LoadingScreenTarget target;
    target.width = DisplaySettings.width;
    target.height = DisplaySettings.height;
    target.fullscreen = DisplaySettings.fullscreen;
    target.window = WindowHandle;
    target.device = DeviceContext;
    target.english = UiLanguage.english;
    return target;
}

// Release in the order font, camera, sky box, terrain; parts never made are skipped.
// A construction that stopped part-way still has its loading screen up.
Scene::~Scene() {
    if (ActiveLoadingScreen) {
        delete ActiveLoadingScreen;
        ActiveLoadingScreen = nullptr;
    }
    if (font) {
        if (ActiveFont == font) ActiveFont = nullptr;
        delete font;
    }
    delete camera;
    if (skyBox) {
        skyBox->releaseSkyBox();
        delete skyBox;
    }
    delete terrain;
    if (ActiveFrustum == &frustum) ActiveFrustum = nullptr;
}

void Scene::initGlState() {
    int width = DisplaySettings.width;
    int height = DisplaySettings.height;
    if (!DisplaySettings.fullscreen) platformClientSize(WindowHandle, &width, &height);
    resize(width, height);

    const GLfloat modelAmbient[] = {0.2f, 0.2f, 0.2f, 1};
    const GLfloat lightDiffuse[] = {0.8f, 0.8f, 0.8f, 1};
    const GLfloat lightPosition[] = {0, 0, 1, 0};
    const GLfloat materialColour[] = {1, 1, 1, 1};
    const GLfloat fogColour[] = {FogGrey, FogGrey, FogGrey, 1};

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(FogGrey, FogGrey, FogGrey, 0);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glEnable(GL_LIGHT0);  // GL_LIGHTING is switched on only around the lit drawing
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, materialColour);
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, clipDistance * 0.5f);
    glFogf(GL_FOG_END, clipDistance);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
}

// The orthographic box spans the configured size, not the window's, so that it
// matches the loading screen's pixel space until the next frame's perspective.
void Scene::resize(int width, int height) {
    viewportWidth = width;
    viewportHeight = height;
    setOrthographicView(width, height == 0 ? 1 : height, DisplaySettings.width, DisplaySettings.height);
}

void Scene::setPerspective() const {
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    int height = viewportHeight == 0 ? 1 : viewportHeight;
    gluPerspective(FieldOfViewY, static_cast<double>(viewportWidth) / height, NearPlane, clipDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// True when one of the space-separated names of the list is exactly `name`.
bool Scene::hasExtension(const char* extensionList, const char* name) {
    if (!extensionList || !name || !*name) return false;
    size_t nameLength = std::strlen(name);
    const char* word = extensionList;
    while (*word) {
        while (*word == ' ') ++word;
        const char* end = word;
        while (*end && *end != ' ') ++end;
        if (static_cast<size_t>(end - word) == nameLength && std::strncmp(word, name, nameLength) == 0)
            return true;
        word = end;
    }
    return false;
}
