// Opening and closing the display window: refused display modes, a Scene that fails,
// a windowed start on the shipped data, the teardown messages, and the cursor as the
// X server shows it over the window.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/display_window.h"
#include "app/settings.h"
#include "app/shell.h"
#include "scene/scene.h"
#include "support/private_display.h"
#include "support/test_support.h"

namespace {

const char* const ModeCaption = "Chyba pri inicializacii grafickeho rezimu";
const char* const ContinueWindowed = "Chyba pri inicializacii grafickeho rezimu. Chcete pokracovat v okne?";

void expectBox(const RecordedBox& box, const std::string& text, const std::string& caption, MessageIcon icon,
               MessageButtons buttons) {
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.icon, icon);
    EXPECT_EQ(box.buttons, buttons);
    EXPECT_FALSE(box.owned);
}

void expectNothingHeld() {
    EXPECT_EQ(WindowHandle, nullptr);
    EXPECT_EQ(DeviceContext, nullptr);
    EXPECT_EQ(RenderingContext, nullptr);
    EXPECT_EQ(ActiveScene, nullptr);
}

// The pointer's image at (100, 100), inside every window these tests open, as the X
// server draws it once the window is shown and the pointer is there: how many of its
// pixels are not fully transparent, 0 while the window there hides the cursor; -1 when
// it cannot be read within 30 s.
int visibleCursorPixels() {
    for (int step = 0; step < 300; ++step) {
        if (std::system("xdotool search --onlyvisible --name '^(Kvarel|Probe)$' >/dev/null"
                        " && xdotool mousemove 100 100 getmouselocation | grep -q '^x:100 y:100 '") == 0) {
            if (FILE* pipe = popen(KVAREL_CURSOR_IMAGE, "r")) {
                int pixels = -1;
                if (std::fscanf(pipe, "%d", &pixels) != 1) pixels = -1;
                if (pclose(pipe) == 0 && pixels >= 0) return pixels;
            }
        }
        usleep(100000);
    }
    return -1;
}

// The cursor over a window of the platform's own, opened and closed for the look.
int visibleCursorPixelsOverNewWindow() {
    PlatformWindow* window = platformCreateWindow("Probe", 320, 240, 24, false);
    if (!window) return -1;
    platformShowWindow(window);
    int pixels = visibleCursorPixels();
    platformDestroyWindow(window);
    return pixels;
}

void handleWaitingMessages() {
    PlatformMessage message;
    while (platformPeekMessage(&message)) {
    }
}

// The X server of its own keeps windows of tests running alongside from standing
// between the pointer and the window under test.
class DisplayWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = new PrivateDisplay(); }
    static void TearDownTestSuite() {
        delete display;
        display = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(display->ok()) << "Xvfb did not start"; }

    static inline PrivateDisplay* display = nullptr;
};

struct RefusalCase {
    DisplayChangeResult result;
    const char* reason;  // null: no reason is shown
};

const RefusalCase Refusals[] = {
    {DisplayChangeRestart, "The computer must be restarted in order for the graphics mode to work."},
    {DisplayChangeBadFlags, "An invalid set of flags was passed in."},
    {DisplayChangeBadMode, "The graphics mode is not supported."},
    {DisplayChangeFailed, "The display driver failed the specified graphics mode."},
    {DisplayChangeOther, nullptr},
};

TEST_F(DisplayWindow, RefusedModeAndNoEndsWithoutWindow) {
    for (const RefusalCase& refusal : Refusals) {
        SCOPED_TRACE(refusal.result);
        MessageBoxLog log(AnswerNo);
        platformForceDisplayChangeResult(true, refusal.result);
        EXPECT_FALSE(createDisplayWindow("Kvarel", 640, 480, 24, true));

        std::vector<RecordedBox> boxes = log.boxes;
        if (refusal.reason) {
            ASSERT_EQ(boxes.size(), 3u);
            expectBox(boxes[0], refusal.reason, ModeCaption, IconError, ButtonsOk);
            boxes.erase(boxes.begin());
        }
        ASSERT_EQ(boxes.size(), 2u);
        expectBox(boxes[0], ContinueWindowed, "Chyba", IconWarning, ButtonsYesNo);
        expectBox(boxes[1], "Program se uzavrie.", "ERROR", IconError, ButtonsOk);
        expectNothingHeld();
        EXPECT_TRUE(DisplaySettings.fullscreen);
        // The refusal comes before the cursor is hidden.
        EXPECT_GT(visibleCursorPixelsOverNewWindow(), 0);
        // Only the class stays registered; the program ends anyway.
        EXPECT_TRUE(platformUnregisterClass());
    }
}

TEST_F(DisplayWindow, FailingSceneIsReportedAndEverythingReleased) {
    ScratchDir emptyDir;  // no data/: the font cannot be loaded
    MessageBoxLog log(AnswerOk);
    EXPECT_FALSE(createDisplayWindow("Kvarel", 320, 240, 24, false));
    ASSERT_FALSE(log.boxes.empty());
    expectBox(log.boxes.back(), "Chyba pri vytvarani sceny.", "ERROR", IconWarning, ButtonsOk);
    expectNothingHeld();
    EXPECT_FALSE(platformUnregisterClass()) << "the class was left registered";
}

TEST_F(DisplayWindow, TeardownOfNothingReportsTheClass) {
    MessageBoxLog log;
    destroyDisplayWindow();
    ASSERT_EQ(log.boxes.size(), 1u);
    expectBox(log.boxes[0], "Nejde odregistrovat okno.", "ERROR", IconInformation, ButtonsOk);
    expectNothingHeld();
}

TEST_F(DisplayWindow, RefusedModeAndYesOpensWindowOfSameSize) {
    if (!std::filesystem::exists(sourceDir() + "/data/kvarel.txt")) GTEST_SKIP() << "no shipped data";
    ScratchDir dir;
    dir.copyData();
    MessageBoxLog log(AnswerYes);
    platformForceDisplayChangeResult(true, DisplayChangeBadMode);
    ASSERT_TRUE(createDisplayWindow("Kvarel", 640, 480, 24, true));
    ASSERT_EQ(log.boxes.size(), 2u);
    expectBox(log.boxes[0], "The graphics mode is not supported.", ModeCaption, IconError, ButtonsOk);
    expectBox(log.boxes[1], ContinueWindowed, "Chyba", IconWarning, ButtonsYesNo);

    // Windowed now, so the next F1 tries full screen again.
    EXPECT_FALSE(DisplaySettings.fullscreen);
    ASSERT_NE(WindowHandle, nullptr);
    EXPECT_NE(DeviceContext, nullptr);
    EXPECT_NE(RenderingContext, nullptr);
    EXPECT_NE(ActiveScene, nullptr);
    int width = 0, height = 0;
    EXPECT_TRUE(platformClientSize(WindowHandle, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(visibleCursorPixels(), 0);

    delete ActiveScene;
    ActiveScene = nullptr;
    destroyDisplayWindow();
    EXPECT_EQ(log.boxes.size(), 2u) << "teardown reported a failure";
    expectNothingHeld();
}

// No message is handled while the Scene loads, so the cursor right after opening is the
// one the loading screen had.
TEST_F(DisplayWindow, CursorStaysHiddenAcrossRebuilds) {
    if (!std::filesystem::exists(sourceDir() + "/data/kvarel.txt")) GTEST_SKIP() << "no shipped data";
    ScratchDir dir;
    dir.copyData();
    MessageBoxLog log;
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        SCOPED_TRACE(rebuild);
        ASSERT_TRUE(createDisplayWindow("Kvarel", 320, 240, 24, false));
        EXPECT_EQ(visibleCursorPixels(), 0) << "over the loading screen";
        handleWaitingMessages();
        EXPECT_EQ(visibleCursorPixels(), 0) << "once the pointer's arrival is handled";
        delete ActiveScene;
        ActiveScene = nullptr;
        destroyDisplayWindow();
    }
    EXPECT_TRUE(log.boxes.empty());
}

}  // namespace
