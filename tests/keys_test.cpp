// Keys and mouse buttons through the real platform: X events sent with xdotool to a
// window on a private virtual display, handed to the window procedure; the numeric pad
// in both Num Lock states; the window procedure's other messages.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "app/shell.h"
#include "platform/gl.h"
#include "scene/key_states.h"
#include "scene/scene.h"
#include "support/private_display.h"
#include "support/shared_gl_context.h"
#include "support/test_support.h"

namespace {

std::string runOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
}

class Keys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platformUnregisterClass();  // a suite before may have connected to the shared display
        display = new PrivateDisplay();
        if (!display->ok()) return;
        window = new GlContext(320, 240);
        // Searching is slow, so the window id is looked up once, as soon as the server
        // shows the window under its name.
        for (int step = 0; step < 300 && windowId.empty(); ++step) {
            windowId = runOutput("xdotool search --onlyvisible --name '^Kvarel test$' | head -n 1");
            windowId.erase(windowId.find_last_not_of("\n") + 1);
            if (windowId.empty()) usleep(100000);
        }
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
        platformUnregisterClass();  // no connection to the private display outlives it
        delete display;
        display = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(display->ok()) << "Xvfb did not start";
        ASSERT_TRUE(window->ok());
        ASSERT_FALSE(windowId.empty()) << "window not found";
        xdotool("windowfocus " + windowId);
        usleep(200000);
        pumpUntil([] { return false; }, 10);
        std::memset(KeyStates, 0, sizeof KeyStates);
        seenDown.clear();
    }

    // Hands every waiting message to the window procedure until `done` holds, looking
    // again for up to 10 s (steps of 5 ms); notes every code that was ever down.
    static bool pumpUntil(const std::function<bool()>& done, int steps = 2000) {
        for (int step = 0; step < steps; ++step) {
            PlatformMessage message;
            while (platformPeekMessage(&message)) {
                windowProc(message.type, message.wParam, message.lParam);
                for (int code = 0; code < 256; ++code)
                    if (KeyStates[code]) seenDown.insert(code);
            }
            if (done()) return true;
            usleep(5000);
        }
        return false;
    }
    static bool waitForState(int code, unsigned char state) {
        return pumpUntil([=] { return KeyStates[code] == state; });
    }
    // Sends a key that does reach the table, so that everything before it has arrived.
    static void sendSentinel() {
        seenDown.erase(VkReturn);
        xdotool("key Return");
        EXPECT_TRUE(pumpUntil([] { return seenDown.count(VkReturn) && KeyStates[VkReturn] == 0; }));
    }

    // Num Lock as the server's keyboard indicator shows it.
    static bool numLockOn() {
        return std::regex_search(runOutput("xset q"), std::regex("Num Lock: +on"));
    }
    // Switches Num Lock with its key, as a user does, when it is not already `on`; true
    // once the server shows the state and the window has handled the key.
    static bool setNumLock(bool on) {
        if (numLockOn() != on) xdotool("key Num_Lock");
        for (int step = 0; step < 200 && numLockOn() != on; ++step) usleep(10000);
        sendSentinel();
        return numLockOn() == on;
    }

    static PrivateDisplay* display;
    static GlContext* window;
    static std::string windowId;
    static std::set<int> seenDown;
};

PrivateDisplay* Keys::display = nullptr;
GlContext* Keys::window = nullptr;
std::string Keys::windowId;
std::set<int> Keys::seenDown;

struct KeyCase {
    const char* keysym;
    int code;
};

TEST_F(Keys, EveryKeyOfTheViewerReachesItsCode) {
    std::vector<KeyCase> cases = {
        {"F1", VkF1},         {"Left", VkLeft},       {"Right", VkRight},          {"Up", VkUp},
        {"Down", VkDown},     {"Home", VkHome},       {"End", VkEnd},              {"Prior", VkPrior},
        {"Next", VkNext},     {"Insert", VkInsert},   {"Delete", VkDelete},        {"KP_Add", VkAdd},
        {"KP_Subtract", VkSubtract}, {"Shift_L", VkShift}, {"Shift_R", VkShift},   {"Control_L", VkControl},
        {"Control_R", VkControl},    {"Escape", VkEscape},
    };
    static const char* const letters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                            "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    for (int i = 0; i < 26; ++i) cases.push_back({letters[i], 'A' + i});

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keysym);
        seenDown.clear();
        xdotool(std::string("keydown ") + c.keysym);
        EXPECT_TRUE(waitForState(c.code, 1));
        xdotool(std::string("keyup ") + c.keysym);
        EXPECT_TRUE(waitForState(c.code, 0));
        EXPECT_EQ(seenDown, std::set<int>{c.code});
    }
}

TEST_F(Keys, LetterWithShiftIsTheSameCode) {
    xdotool("keydown shift+a");
    EXPECT_TRUE(pumpUntil([] { return KeyStates[VkShift] == 1 && KeyStates['A'] == 1; }));
    xdotool("keyup shift+a");
    EXPECT_TRUE(pumpUntil([] { return KeyStates[VkShift] == 0 && KeyStates['A'] == 0; }));
}

TEST_F(Keys, MouseButtonsAreCodesOneAndTwo) {
    xdotool("mousemove --window " + windowId + " 40 40");
    const KeyCase buttons[] = {{"1", VkLButton}, {"3", VkRButton}};
    for (const KeyCase& button : buttons) {
        SCOPED_TRACE(button.keysym);
        seenDown.clear();
        xdotool(std::string("mousedown ") + button.keysym);
        EXPECT_TRUE(waitForState(button.code, 1));
        xdotool(std::string("mouseup ") + button.keysym);
        EXPECT_TRUE(waitForState(button.code, 0));
        EXPECT_EQ(seenDown, std::set<int>{button.code});
    }
}

TEST_F(Keys, SystemKeysDoNotReachTheTable) {
    const char* const combinations[] = {"alt+b", "alt+F1", "alt+Escape", "alt+Left", "Alt_L", "F10"};
    for (const char* combination : combinations) {
        SCOPED_TRACE(combination);
        seenDown.clear();
        xdotool(std::string("key ") + combination);
        sendSentinel();
        EXPECT_EQ(seenDown, std::set<int>{VkReturn});
    }
}

// The server repeats a held key (a second fake press of a key already down is dropped).
TEST_F(Keys, AutoRepeatSetsAConsumedKeyAgain) {
    xdotool("keydown b");
    ASSERT_TRUE(waitForState('B', 1));
    for (int repeat = 0; repeat < 3; ++repeat) {
        KeyStates['B'] = 0;  // consumed by a reader
        EXPECT_TRUE(waitForState('B', 1)) << "repeat " << repeat;
    }
    xdotool("keyup b");
    EXPECT_TRUE(waitForState('B', 0));
}

// The numeric pad's keys by the names of their Num Lock off level, so that each name is
// one key in both states, and the codes Windows gives them.
struct NumericPadCase {
    const char* keysym;
    int withoutNumLock;
    int withNumLock;
};

const NumericPadCase NumericPad[] = {
    {"KP_Insert", 0x2D, 0x60},  // 0: Insert
    {"KP_End", 0x23, 0x61},     // 1: End
    {"KP_Down", 0x28, 0x62},    // 2: Down
    {"KP_Next", 0x22, 0x63},    // 3: Page Down
    {"KP_Left", 0x25, 0x64},    // 4: Left
    {"KP_Begin", 0x0C, 0x65},   // 5: Clear
    {"KP_Right", 0x27, 0x66},   // 6: Right
    {"KP_Home", 0x24, 0x67},    // 7: Home
    {"KP_Up", 0x26, 0x68},      // 8: Up
    {"KP_Prior", 0x21, 0x69},   // 9: Page Up
    {"KP_Delete", 0x2E, 0x6E},  // decimal point: Delete
    {"KP_Add", 0x6B, 0x6B},
    {"KP_Subtract", 0x6D, 0x6D},
};

TEST_F(Keys, NumericPadFollowsNumLock) {
    for (bool numLock : {false, true}) {
        ASSERT_TRUE(setNumLock(numLock)) << "Num Lock did not switch";
        for (const NumericPadCase& c : NumericPad) {
            int code = numLock ? c.withNumLock : c.withoutNumLock;
            SCOPED_TRACE(std::string(c.keysym) + (numLock ? " with Num Lock" : " without Num Lock"));
            seenDown.clear();
            xdotool(std::string("keydown ") + c.keysym);
            EXPECT_TRUE(waitForState(code, 1));
            xdotool(std::string("keyup ") + c.keysym);
            EXPECT_TRUE(waitForState(code, 0));
            EXPECT_EQ(seenDown, std::set<int>{code});
        }
    }
    EXPECT_TRUE(setNumLock(false));
}

// Num Lock switched while numeric-pad 8 is held: the release is the code of the press,
// so that no entry stays down, and the other code never goes down.
TEST_F(Keys, NumLockSwitchedWhileAKeyIsHeldLeavesNoKeyDown) {
    const struct {
        bool numLockAtPress;
        int code;
        int other;
    } cases[] = {{false, 0x26, 0x68}, {true, 0x68, 0x26}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numLockAtPress ? "pressed with Num Lock" : "pressed without Num Lock");
        ASSERT_TRUE(setNumLock(c.numLockAtPress));
        seenDown.clear();
        xdotool("keydown KP_Up");
        ASSERT_TRUE(waitForState(c.code, 1));
        EXPECT_TRUE(setNumLock(!c.numLockAtPress)) << "Num Lock did not switch";
        xdotool("keyup KP_Up");
        sendSentinel();
        EXPECT_EQ(KeyStates[c.code], 0) << "the key stayed down";
        EXPECT_EQ(seenDown.count(c.other), 0u);
    }
    EXPECT_TRUE(setNumLock(false));
}

}  // namespace

namespace {

TEST(WindowProcedure, MinimisingAndClosing) {
    windowProc(MsgActivate, 1u << 16, 0);  // minimised
    EXPECT_FALSE(WindowActive);
    windowProc(MsgActivate, 1, 0);  // restored
    EXPECT_TRUE(WindowActive);
    windowProc(MsgActivate, 0, 0);  // deactivated but visible
    EXPECT_TRUE(WindowActive);
    EXPECT_FALSE(WindowFocused);
    windowProc(MsgActivate, 1, 0);  // activated again
    EXPECT_TRUE(WindowFocused);

    windowProc(MsgClose, 0, 0);
    PlatformMessage message;
    ASSERT_TRUE(platformPeekMessage(&message));
    EXPECT_EQ(message.type, MsgQuit);
    EXPECT_EQ(message.wParam, 0u);
}

TEST(WindowProcedure, KeyCodesOutsideTheTableAreIgnored) {
    unsigned char before[256];
    std::memcpy(before, KeyStates, sizeof before);
    windowProc(MsgKeyDown, 256, 0);
    windowProc(MsgKeyDown, 0xFFFFFFFFu, 0);
    windowProc(MsgSysKeyDown, 'B', 0);
    EXPECT_EQ(std::memcmp(before, KeyStates, sizeof before), 0);
}

void expectViewport(int width, int height) {
    int viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);
}

// Sizes reach the Scene as the width in the low word and the height in the high word;
// with no Scene, as while the window is made or destroyed, they change nothing.
class SizeMessage : public SharedGlContextTest {};

TEST_F(SizeMessage, ResizesTheSceneOnlyWhenThereIsOne) {
    ASSERT_TRUE(context->ok());
    if (!std::filesystem::exists(sourceDir() + "/data/kvarel.txt")) GTEST_SKIP() << "no shipped data";
    ASSERT_EQ(ActiveScene, nullptr);
    glViewport(0, 0, 123, 45);
    windowProc(MsgSize, 0, (480u << 16) | 640u);
    expectViewport(123, 45);

    ScratchDir dir;
    dir.copyData();
    MessageBoxLog log;
    std::unique_ptr<Scene> scene = shellScene();
    ASSERT_NE(scene, nullptr) << ::testing::PrintToString(log.texts());
    ActiveScene = scene.get();
    windowProc(MsgSize, 0, (300u << 16) | 500u);
    EXPECT_EQ(scene->viewportWidth, 500);
    EXPECT_EQ(scene->viewportHeight, 300);
    expectViewport(500, 300);
}

// The frames read the focus from the Scene's configuration, which the window procedure
// keeps in step with the activation messages.
class FocusMessage : public SharedGlContextTest {};

TEST_F(FocusMessage, ReachesTheScenesConfiguration) {
    ASSERT_TRUE(context->ok());
    if (!std::filesystem::exists(sourceDir() + "/data/kvarel.txt")) GTEST_SKIP() << "no shipped data";
    ScratchDir dir;
    dir.copyData();
    MessageBoxLog log;
    std::unique_ptr<Scene> scene = shellScene();
    ASSERT_NE(scene, nullptr) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(scene->config.windowFocused) << "the focus the shell had when the Scene was built";
    ActiveScene = scene.get();
    windowProc(MsgActivate, 0, 0);
    EXPECT_FALSE(scene->config.windowFocused);
    windowProc(MsgActivate, 1, 0);
    EXPECT_TRUE(scene->config.windowFocused);
}

}  // namespace
