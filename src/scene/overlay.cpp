// The frame's overlay: frame time and rate, the statistics and switch states in both
// languages, a georeferenced terrain's map position, the screenshot moment, the recording mark, the latest message, and the
// help page while H is held.

#include <cmath>
#include <string>

#include "camera/camera.h"
#include "platform/gl.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "text/bitmap_font.h"

namespace {

const double SlowFrameSeconds = 0.04;    // below 25 frames per second
const double ShownRatePeriod = 0.2;      // seconds averaged for the shown rate
const int LeftNumberColumn = 24;
const int TriangleNumberColumn = 26;
const int RightColumn = 55;
const int RecordingMarkColumn = 45;
const int MapPositionRow = 7;     // below the lighting rows
const int MessageRow = 36;         // the lowest row, below all statistics
const int MessageBandHeight = 24;  // text-space units from the bottom: row 36's glyphs
const char* const CreditLine = "Kvarel - terrain viewer";

// Every text the user sees is kept byte for byte as the program has always shown it,
// misspellings included ("Cliping", "Amblied", "pre second", and "SAving" on the
// loading screen): users and scripts know them so. Do not correct them.
struct Label {
    const char* english;
    const char* slovak;
};

const char* inLanguage(bool english, const Label& label) { return english ? label.english : label.slovak; }

// The font's glyph lists take the codes 32 to 126 only; any other byte, a path's UTF-8
// for one, would call lists that are no glyphs.
std::string printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (c < 32 || c > 126) c = '?';
    return shown;
}

// A translucent black rectangle of the text space, origin at the bottom left; texturing
// and the font's blending come back after it.
void darken(int width, int height) {
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, 0.6f);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(width, 0);
    glVertex2i(width, height);
    glVertex2i(0, height);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR);
    glEnable(GL_TEXTURE_2D);
}

// A help row: column, character set and the texts of both languages.
struct HelpRow {
    int row;
    int column;
    int set;
    Label text;
};

const HelpRow HelpRows[] = {
    {5, 10, 0, {"Controls:", "Pouzivane klavesy:"}},
    {6, 2, 1, {"K - on/off collision detection", "K - zapne/vypne detekciu kolizie"}},
    {7, 2, 1, {"P - on/off wire frame", "P - zapne/vypne zobrazovanie ciar"}},
    {8, 2, 1, {"C - on/off cull face", "C - zapne/vypne cull face"}},
    {9, 2, 1, {"F - change fog", "F - nastavuje hmlu (fog)"}},
    {10, 2, 1, {"M - don't draw transition", "M - nekresli prechody"}},
    {11, 2, 1, {"Z - don't draw squares without transition", "Z - nekresli stvorce bez prechodov"}},
    {12, 2, 1, {"+ and - setting cliping distance", "+ a - nastavuje orezavaciu vzdialenost"}},
    {12, 44, 1, {"X with + and - heights", "X s +a- vysky terenu"}},
    {13, 2, 1, {"Q - draw cube of octree", "Q - kresli kocky oktanoveho stromu"}},
    {14, 2, 1, {"O - don't recompute terrain through new view", "O - neprepocitava kvarel cez novy pohlad"}},
    {15, 2, 1, {"V - on/off sky box", "V - zapne/vypne sky box"}},
    {15, 44, 1, {"I - map position (held)", "I - poloha na mape (drzat)"}},
    {16, 2, 1, {"R - reset camera", "R - reset kamery"}},
    {16, 20, 1, {"* and / - double / halve the speed", "* a / - dvojnasobna / polovicna rychlost"}},
    {17, 2, 1, {"H - help", "H - help"}},
    {17, 20, 1, {"G - drape / ground textures", "G - prehoz / textury terenu"}},
    {17, 50, 1, {"U - far terrain", "U - vzdialeny teren"}},
    {18, 2, 0, {"Setting for lighting", "Nastavenie svetla"}},
    {19, 2, 1, {"L - on/off lighting", "L - zapne/vypne svetlo"}},
    {20, 2, 1, {"N - on/off show normal vectors", "N - zapne/vypne zobrazovanie normalovych vektorov"}},
    {21, 2, 1, {"A - with + and - setting Amblied", "A - s +a- nastavuje Amblied - okolite rozptilene svetlo"}},
    {22, 2, 1, {"D - with + and - setting Diffuse", "D - s +a- nastavuje Diffuse - difuzne svetlo"}},
    {23, 2, 1, {"shift and D - set Diffuse to 1", "shift a D - nastavy Diffuse na 1"}},
    {24, 2, 1, {"shift and A - set Amblied to 0", "shift a A - nastavy Amblied na 0"}},
    {25, 2, 1, {"A and D - recompute Amblied and Diffuse so as their sum = 1",
                "A a D - prepocita Amblied a Diffuse tak aby ich sucet bol 1"}},
    {26, 2, 1, {"T - off/on rotating with light", "T - vypne/zapne tocenie svetlom"}},
    {27, 2, 1, {"B - toggle between ligting through glNormal and ligting through glColor",
                "B - prepina medzi osvetlenim cez glNormal a osvetlenim cez glColor"}},
    {28, 2, 1, {"ligting through glColor:", "osvetlenie cez glColor:"}},
    {34, 2, 1, {"ligting through glNormal:", "osvetlenie cez glNormal:"}},
};

// The English explanation of the two lighting methods, at column 4, set 1.
struct ExplanationRow {
    int row;
    const char* text;
};

const ExplanationRow EnglishExplanation[] = {
    {29, "- for each vertex: "},
    {30, "- brightness = E.N"},
    {31, "- vertex_color = brightness * Diffuse + Ambient"},
    {32, "- computation by CPU"},
    {33, "- faster if graphical card not have T&L"},
    {35, "- computation by OpenGL"},
    {36, "- if graphical card have T&L then computation by GPU"},
};

// The Slovak explanation, longer, in three-quarter size at text-space positions.
struct ScaledLine {
    int x;
    int y;
    const char* text;
};

const ScaledLine SlovakExplanation[] = {
    {30, 120, "- vypocita sa farba pre kazdy vrchol a ta sa pouziva pri vykreslovanii"},
    {30, 108, "- vypocet je nutny ak sa zmeni poloha svetla"},
    {30, 96, "- najprv vypocitam jas a to skalarnym sucinom smeroveho vektora svetla a normaloveho vektora bodu"},
    {30, 84, "- farba_bodu = jas * Diffuse + Ambient"},
    {30, 72, "- rychlejsie ako osvetlenie cez OpenGL ale iba pri statickom osvetleni"},
    {30, 60, "- rychlejsi je iba na graf. kartach bez T&L"},
    {300, 40, "- osvetlenie vypocita OpenGL pomocou zadanych normal"},
};

const float SlovakExplanationScale = 0.75f;

}  // namespace

// ---------------------------------------------------------------------------------
// measureFrameRate: the time since the last frame's measurement gives this frame's
// rate; a slow frame shows its own rate at once, fast frames their average.
// ---------------------------------------------------------------------------------
void Scene::measureFrameRate() {
    double t = timer.elapsedSeconds();
    fps = static_cast<float>(1 / t);
    timer.restart();
    clock += t;

    if (t > SlowFrameSeconds) {
        fpsTimeSum = 0;
        fpsFrameCount = 0;
        fpsShown = fps;
    } else {
        fpsTimeSum += static_cast<float>(t);
        fpsFrameCount += 1;
        if (fpsTimeSum > ShownRatePeriod) {
            fpsShown = fpsFrameCount / fpsTimeSum;
            fpsTimeSum = 0;
            fpsFrameCount = 0;
        }
    }
}

// ---------------------------------------------------------------------------------
// drawOverlay: shows the smoothed rate, takes a requested screenshot while only that
// rate is on the picture, then writes the recording mark, the statistics, the
// switches, the help while H is held and, over all of it, the latest message.
// ---------------------------------------------------------------------------------
void Scene::drawOverlay(const FrameDrawing& drawing) {
    font->begin2D();
    font->print(0, 0, formatNumber(fpsShown, 4, numberText), 0);

    if (drawing.screenshot) saveScreenshot();
    if (flights.recording()) drawRecordingMark();

    const int triangles = terrainView.trianglesDrawn;
    font->print(TriangleNumberColumn, 1, formatNumber(triangles, 8, numberText), 0);
    font->print(0, 1, inLanguage(config.english, {"Triangles on scene:", "Trojuholnikov na scene:"}), 0);
    font->print(TriangleNumberColumn, 2, formatNumber(static_cast<double>(triangles) * fps, 8, numberText), 0);
    font->print(0, 2, inLanguage(config.english, {"Triangles pre second:", "Trojuholnikov za sekundu:"}), 0);
    font->print(LeftNumberColumn, 3, formatNumber(clipDistance, 8, numberText), 0);
    font->print(0, 3, inLanguage(config.english, {"Cliping distance:", "Orezavacia vzdialenost:"}), 0);
    if (lightingOn) {
        font->print(LeftNumberColumn, 4, formatNumber(lightFactors.ambient, 4, numberText), 0);
        font->print(0, 4, "Ambient:", 0);
        font->print(LeftNumberColumn, 5, formatNumber(lightFactors.diffuse, 4, numberText), 0);
        font->print(0, 5, "Diffuse:", 0);
        font->print(LeftNumberColumn, 6, formatNumber(lightAngle, 4, numberText), 0);
        font->print(0, 6, inLanguage(config.english, {"Angle:", "Uhol:"}), 0);
    }
    if (drawing.mapPosition && terrain->georeference) drawMapPosition();

    if (collision) font->print(RightColumn, 0, inLanguage(config.english, {"Collision", "Kolizia"}), 0);
    if (cullFace) font->print(RightColumn, 1, "Cull face", 0);
    if (lightingOn) {
        Label method = openGlLighting ? Label{"OpenGL lighting", "OpenGL svetlo"}
                                      : Label{"glColor lighting", "glColor svetlo"};
        font->print(RightColumn, 2, inLanguage(config.english, method), 0);
    }
    if (fogMode == FogMode::OpenGl) font->print(RightColumn, 3, "OpenGL fog", 0);
    else if (fogMode == FogMode::Blending) font->print(RightColumn, 3, "blending fog", 0);
    if (camera->changed) font->print(RightColumn, 4, inLanguage(config.english, {"modification", "zmena"}), 0);

    if (drawing.helpPage) drawHelpPage();
    if (messagesShown) {
        if (takeNewMessage(message)) messageSince = clock;
        if (clock - messageSince < MessageSeconds) drawMessageLine();
    }
    font->end2D();
}

// Map coordinates at eight significant digits keep centimetres of a UTM position and
// of a degree alike; the metres are whole.
std::string mapPositionText(const Georeference& georeference, Vec3 eye, float groundHeight, bool english) {
    const std::array<double, 6>& a = georeference.mapTransform;
    const std::string mapX = decimalText(a[0] + a[1] * eye.x + a[2] * eye.z, 8);
    const std::string mapY = decimalText(a[3] + a[4] * eye.x + a[5] * eye.z, 8);
    const long ground = std::lround(georeference.elevationAtZero + groundHeight * georeference.metresPerHeightUnit);
    const long above = std::lround((eye.y - groundHeight) * georeference.metresPerHeightUnit);
    const std::string place = mapX + " " + mapY + " " + georeference.coordinateSystem;
    if (english)
        return "map " + place + ", ground " + std::to_string(ground) + " m, " + std::to_string(above) + " m above";
    return "mapa " + place + ", teren " + std::to_string(ground) + " m, " + std::to_string(above) + " m nad nim";
}

void Scene::drawMapPosition() const {
    const Vec3 eye = camera->position;
    const float ground = terrain->terrainHeightAt(eye.x, eye.z);
    // Heights made taller with X still stand for the same metres.
    Georeference shown = *terrain->georeference;
    shown.metresPerHeightUnit /= heightFactor;
    font->print(0, MapPositionRow, printable(mapPositionText(shown, eye, ground, config.english)).c_str(), 0);
}

// In the free space of row 0, between the frame rate and the switches, and drawn only
// after the screenshot moment, so that no picture shows it.
void Scene::drawRecordingMark() const {
    glColor3f(1, 0.2f, 0.2f);
    font->print(RecordingMarkColumn, 0, "REC", 0);
    glColor3f(1, 1, 1);
}

// Below everything the statistics show, and over the help page's lowest row, on a band
// that keeps it readable over a bright sky; drawn only after the screenshot moment, so
// that no picture shows it.
void Scene::drawMessageLine() const {
    darken(800, MessageBandHeight);
    glColor3f(1, 0.85f, 0.3f);
    const std::string& text = config.english || message.slovak.empty() ? message.english : message.slovak;
    font->print(0, MessageRow, printable(text).c_str(), 0);
    glColor3f(1, 1, 1);
}

// ---------------------------------------------------------------------------------
// drawHelpPage: darkens all but the top 45 pixels (the statistics' first rows stay
// readable) and lists the key commands in the current language.
// ---------------------------------------------------------------------------------
void Scene::drawHelpPage() const {
    darken(800, 555);
    font->print(15, 3, "Program: Kvarel", 0);
    glColor3f(0.9f, 0.9f, 1.0f);
    font->print(8, 4, CreditLine, 0);
    glColor3f(1, 1, 1);

    for (const HelpRow& row : HelpRows) font->print(row.column, row.row, inLanguage(config.english, row.text), row.set);
    if (config.english) {
        for (const ExplanationRow& row : EnglishExplanation) font->print(4, row.row, row.text, 1);
    } else {
        for (const ScaledLine& line : SlovakExplanation)
            font->printScaled(line.x, line.y, line.text, 1, SlovakExplanationScale, SlovakExplanationScale);
    }
}
