// The Scene's construction and release, the GL state it sets once, the viewport and
// the two projections, and the extension test.

#include "scene/scene.h"

#include <cmath>
#include <cstring>
#include <new>

#include "camera/camera.h"
#include "image/image.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "render/blending_fog.h"
#include "skybox/sky_box.h"
#include "terrain/terrain.h"
#include "text/bitmap_font.h"
#include "text/loading_screen.h"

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
Scene::Scene(const SceneConfig& sceneConfig, const RenderSurface& renderSurface)
    : config(sceneConfig), surface(renderSurface) {}

std::unique_ptr<Scene> createScene(const SceneConfig& config, const RenderSurface& surface, std::string& failure) {
    std::unique_ptr<Scene> scene(new (std::nothrow) Scene(config, surface));
    if (!scene) {
        failure = "no memory for the scene";
        return nullptr;
    }
    scene->flights.viewpointsPath = config.viewpoints;
    // The timer, a member, already runs: the first frame measures the whole load.
    EdgeClampSupported = edgeClampInDriver();  // before any texture is made
    if (!scene->loadParts(failure)) return nullptr;

    scene->applyViewSetting();
    scene->terrain->computeVertexColors(scene->lightVector, scene->lightFactors);
    scene->describedHeightScale = scene->terrain->heightScale;
    scene->buildFarTerrain();
    scene->initGlState();
    scene->loadingScreen_.reset();
    return scene;
}

// The font's and the sky box's boxes are shown here as each part returns, the terrain's
// by its load; failure only names the parts that failed.
bool Scene::loadParts(std::string& failure) {
    font = new BitmapFont();
    LoadFailure fontFailure;
    const std::string data = config.files.root + "data/";
    if (!font->load((data + "font.bmp").c_str(), fontFailure)) {
        showLoadFailure(fontFailure);
        failure = "the font did not load";
        return false;
    }
    loadingScreen_.reset(new LoadingScreen(loadingScreenTarget(), *font));

    // Switches, fog mode, fps and clipping distance start at their field values.
    computeLightVector(lightAngle, lightVector);

    camera = new Camera();
    skyBox = new SkyBox();
    LoadFailure skyBoxFailure;
    bool skyBoxLoaded = skyBox->loadSkyBox((data + "sky_box_jpg.dxf").c_str(), data, skyBoxFailure);
    showLoadFailure(skyBoxFailure);
    terrain = new Terrain();
    bool terrainLoaded = terrain->load(config.files, terrainTextures, terrainView, progressOn(*loadingScreen_));
    if (!skyBoxLoaded) failure = terrainLoaded ? "the sky box did not load" : "the sky box and the terrain did not load";
    else if (!terrainLoaded) failure = "the terrain did not load";
    return skyBoxLoaded && terrainLoaded;
}

// Without a VIEW section the camera keeps the start pose it was made with, bit for bit
// the one it has always had.
void Scene::applyViewSetting() {
    const ViewSetting view = terrain->viewSetting.value_or(ViewSetting());
    if (terrain->viewSetting) {
        camera->setStart({float(view.positionX), float(view.positionY), float(view.positionZ)},
                         {float(view.directionX), float(view.directionY), float(view.directionZ)});
        camera->reset();
        collision = false;
    }
    camera->speed = float(view.speed);
    clipDistance = float(view.clipDistance);
    clipDistanceRate = float(view.clipDistanceRate);
    farTerrain = view.farTerrain;
    farErrorPixels = float(view.farErrorPixels);
}

LoadingScreenTarget Scene::loadingScreenTarget() const {
    LoadingScreenTarget target;
    target.width = config.width;
    target.height = config.height;
    target.fullscreen = config.fullscreen;
    target.window = surface.window;
    target.device = surface.device;
    target.english = config.english;
    return target;
}

// Release in the order font, camera, sky box, terrain, its textures and view; parts
// never made are skipped.
// A load that stopped part-way still has its loading screen up.
Scene::~Scene() {
    loadingScreen_.reset();
    delete font;
    delete camera;
    if (skyBox) {
        skyBox->releaseSkyBox();
        delete skyBox;
    }
    delete terrain;
}

void Scene::initGlState() {
    int width = config.width;
    int height = config.height;
    if (!config.fullscreen) platformClientSize(surface.window, &width, &height);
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
    setOrthographicView(width, height == 0 ? 1 : height, config.width, config.height);
}

void Scene::loadProjection(double nearPlane, double farPlane) const {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    int height = viewportHeight == 0 ? 1 : viewportHeight;
    gluPerspective(FieldOfViewY, static_cast<double>(viewportWidth) / height, nearPlane, farPlane);
}

void Scene::setPerspective(float farPlane) const {
    glEnable(GL_DEPTH_TEST);
    loadProjection(NearPlane, farPlane);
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
