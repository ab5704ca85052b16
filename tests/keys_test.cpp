// Keys and mouse buttons through the real platform: X events sent with xdotool to a
// window on a private virtual display, handed to the window procedure; the numeric pad
// in both Num Lock states; the window procedure's other messages.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include "app/shell.h"
#include "platform/gl.h"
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

class KeysTest : public ::testing::Test {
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
        Keys = KeyTable();
        seenDown.clear();
    }

    // Hands every waiting message to the window procedure until `done` holds, looking
    // again for up to 10 s (steps of 5 ms); notes every code that was ever down.
    static bool pumpUntil(const std::function<bool()>& done, int steps = 2000) {
        for (int step = 0; step < steps; ++step) {
            PlatformMessage message;
            while (platformPeekMessage(&message)) {
                windowProc(message);
                for (int code = 0; code < KeyCodeCount; ++code)
                    if (Keys.held(code)) seenDown.insert(code);
            }
            if (done()) return true;
            usleep(5000);
        }
        return false;
    }
    static bool waitForState(int code, bool down) {
        return pumpUntil([=] { return Keys.held(code) == down; });
    }
    // Sends a key that does reach the table, so that everything before it has arrived.
    static void sendSentinel() {
        seenDown.erase(KeyReturn);
        xdotool("key Return");
        EXPECT_TRUE(pumpUntil([] { return seenDown.count(KeyReturn) && !Keys.held(KeyReturn); }));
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

PrivateDisplay* KeysTest::display = nullptr;
GlContext* KeysTest::window = nullptr;
std::string KeysTest::windowId;
std::set<int> KeysTest::seenDown;

struct KeyCase {
    const char* keysym;
    int code;
};

TEST_F(KeysTest, EveryKeyOfTheViewerReachesItsCode) {
    std::vector<KeyCase> cases = {
        {"F1", KeyF1},         {"Left", KeyLeft},       {"Right", KeyRight},          {"Up", KeyUp},
        {"Down", KeyDown},     {"Home", KeyHome},       {"End", KeyEnd},              {"Prior", KeyPageUp},
        {"Next", KeyPageDown},     {"Insert", KeyInsert},   {"Delete", KeyDelete},        {"KP_Add", KeyAdd},
        {"KP_Subtract", KeySubtract}, {"Shift_L", KeyShift}, {"Shift_R", KeyShift},   {"Control_L", KeyControl},
        {"Control_R", KeyControl},    {"Escape", KeyEscape},
    };
    static const char* const letters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                            "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    for (int i = 0; i < 26; ++i) cases.push_back({letters[i], 'A' + i});

    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keysym);
        seenDown.clear();
        xdotool(std::string("keydown ") + c.keysym);
        EXPECT_TRUE(waitForState(c.code, true));
        xdotool(std::string("keyup ") + c.keysym);
        EXPECT_TRUE(waitForState(c.code, false));
        EXPECT_EQ(seenDown, std::set<int>{c.code});
    }
}

TEST_F(KeysTest, LetterWithShiftIsTheSameCode) {
    xdotool("keydown shift+a");
    EXPECT_TRUE(pumpUntil([] { return Keys.held(KeyShift) && Keys.held('A'); }));
    xdotool("keyup shift+a");
    EXPECT_TRUE(pumpUntil([] { return !Keys.held(KeyShift) && !Keys.held('A'); }));
}

TEST_F(KeysTest, MouseButtonsAreCodesOneAndTwo) {
    xdotool("mousemove --window " + windowId + " 40 40");
    const KeyCase buttons[] = {{"1", KeyLButton}, {"3", KeyRButton}};
    for (const KeyCase& button : buttons) {
        SCOPED_TRACE(button.keysym);
        seenDown.clear();
        xdotool(std::string("mousedown ") + button.keysym);
        EXPECT_TRUE(waitForState(button.code, true));
        xdotool(std::string("mouseup ") + button.keysym);
        EXPECT_TRUE(waitForState(button.code, false));
        EXPECT_EQ(seenDown, std::set<int>{button.code});
    }
}

TEST_F(KeysTest, SystemKeysDoNotReachTheTable) {
    const char* const combinations[] = {"alt+b", "alt+F1", "alt+Escape", "alt+Left", "Alt_L", "F10"};
    for (const char* combination : combinations) {
        SCOPED_TRACE(combination);
        seenDown.clear();
        xdotool(std::string("key ") + combination);
        sendSentinel();
        EXPECT_EQ(seenDown, std::set<int>{KeyReturn});
    }
}

// The server repeats a held key (a second fake press of a key already down is dropped).
TEST_F(KeysTest, AutoRepeatSetsAConsumedKeyAgain) {
    xdotool("keydown b");
    ASSERT_TRUE(pumpUntil([] { return Keys.pressed('B'); }));
    for (int repeat = 0; repeat < 3; ++repeat) {
        EXPECT_TRUE(Keys.consume('B'));  // by a frame
        EXPECT_TRUE(pumpUntil([] { return Keys.pressed('B'); })) << "repeat " << repeat;
    }
    xdotool("keyup b");
    EXPECT_TRUE(waitForState('B', false));
}

// The numeric pad's keys by the names of their Num Lock off level, so that each name is
// one key in both states, and the codes Windows gives them.
struct NumericPadCase {
    const char* keysym;
    int withoutNumLock;
    int withNumLock;
};

const NumericPadCase NumericPad[] = {
    {"KP_Insert", KeyInsert, KeyNumpad0 + 0},     // 0: Insert
    {"KP_End", KeyEnd, KeyNumpad0 + 1},           // 1: End
    {"KP_Down", KeyDown, KeyNumpad0 + 2},         // 2: Down
    {"KP_Next", KeyPageDown, KeyNumpad0 + 3},     // 3: Page Down
    {"KP_Left", KeyLeft, KeyNumpad0 + 4},         // 4: Left
    {"KP_Begin", KeyClear, KeyNumpad0 + 5},       // 5: Clear
    {"KP_Right", KeyRight, KeyNumpad0 + 6},       // 6: Right
    {"KP_Home", KeyHome, KeyNumpad0 + 7},         // 7: Home
    {"KP_Up", KeyUp, KeyNumpad0 + 8},             // 8: Up
    {"KP_Prior", KeyPageUp, KeyNumpad0 + 9},      // 9: Page Up
    {"KP_Delete", KeyDelete, KeyDecimal},         // decimal point: Delete
    {"KP_Add", KeyAdd, KeyAdd},
    {"KP_Subtract", KeySubtract, KeySubtract},
};

TEST_F(KeysTest, NumericPadFollowsNumLock) {
    for (bool numLock : {false, true}) {
        ASSERT_TRUE(setNumLock(numLock)) << "Num Lock did not switch";
        for (const NumericPadCase& c : NumericPad) {
            int code = numLock ? c.withNumLock : c.withoutNumLock;
            SCOPED_TRACE(std::string(c.keysym) + (numLock ? " with Num Lock" : " without Num Lock"));
            seenDown.clear();
            xdotool(std::string("keydown ") + c.keysym);
            EXPECT_TRUE(waitForState(code, true));
            xdotool(std::string("keyup ") + c.keysym);
            EXPECT_TRUE(waitForState(code, false));
            EXPECT_EQ(seenDown, std::set<int>{code});
        }
    }
    EXPECT_TRUE(setNumLock(false));
}

// Num Lock switched while numeric-pad 8 is held: the release is the code of the press,
// so that no entry stays down, and the other code never goes down.
TEST_F(KeysTest, NumLockSwitchedWhileAKeyIsHeldLeavesNoKeyDown) {
    const struct {
        bool numLockAtPress;
        int code;
        int other;
    } cases[] = {{false, KeyUp, KeyNumpad0 + 8}, {true, KeyNumpad0 + 8, KeyUp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numLockAtPress ? "pressed with Num Lock" : "pressed without Num Lock");
        ASSERT_TRUE(setNumLock(c.numLockAtPress));
        seenDown.clear();
        xdotool("keydown KP_Up");
        ASSERT_TRUE(waitForState(c.code, true));
        EXPECT_TRUE(setNumLock(!c.numLockAtPress)) << "Num Lock did not switch";
        xdotool("keyup KP_Up");
        sendSentinel();
        EXPECT_FALSE(Keys.held(c.code)) << "the key stayed down";
        EXPECT_EQ(seenDown.count(c.other), 0u);
    }
    EXPECT_TRUE(setNumLock(false));
}

}  // namespace

namespace {

PlatformMessage activation(bool focused, bool minimised) {
    PlatformMessage message;
    message.type = MsgActivate;
    message.focused = focused;
    message.minimised = minimised;
    return message;
}

PlatformMessage ofType(MessageType type) {
    PlatformMessage message;
    message.type = type;
    return message;
}

TEST(WindowProcedure, MinimisingAndClosing) {
    windowProc(activation(false, true));
    EXPECT_FALSE(WindowActive);
    windowProc(activation(true, false));  // restored
    EXPECT_TRUE(WindowActive);
    windowProc(activation(false, false));  // deactivated but visible
    EXPECT_TRUE(WindowActive);
    EXPECT_FALSE(WindowFocused);
    windowProc(activation(true, false));  // activated again
    EXPECT_TRUE(WindowFocused);

    windowProc(ofType(MsgClose));
    PlatformMessage message;
    ASSERT_TRUE(platformPeekMessage(&message));
    EXPECT_EQ(message.type, MsgQuit);
    EXPECT_EQ(message.exitCode, 0);
}

TEST(WindowProcedure, KeyCodesOutsideTheTableAreIgnored) {
    for (int code : {KeyCodeCount, -1, 1 << 30}) {
        PlatformMessage down = ofType(MsgKeyDown);
        down.key = code;
        windowProc(down);
        EXPECT_FALSE(Keys.held(code));
        EXPECT_FALSE(Keys.pressed(code));
    }
    for (int code = 0; code < KeyCodeCount; ++code) EXPECT_FALSE(Keys.held(code)) << code;
}

void expectViewport(int width, int height) {
    int viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);
}

// Sizes reach the Scene as width and height; with no Scene, as while the window is made
// or destroyed, they change nothing.
class SizeMessage : public SharedGlContextTest {};

TEST_F(SizeMessage, ResizesTheSceneOnlyWhenThereIsOne) {
    ASSERT_TRUE(context->ok());
    if (!std::filesystem::exists(sourceDir() + "/data/kvarel.txt")) GTEST_SKIP() << "no shipped data";
    ASSERT_EQ(ActiveScene, nullptr);
    glViewport(0, 0, 123, 45);
    PlatformMessage size = ofType(MsgSize);
    size.width = 640;
    size.height = 480;
    windowProc(size);
    expectViewport(123, 45);

    ScratchDir dir;
    dir.copyData();
    MessageBoxLog log;
    std::unique_ptr<Scene> scene = shellScene();
    ASSERT_NE(scene, nullptr) << ::testing::PrintToString(log.texts());
    ActiveScene = scene.get();
    size.width = 500;
    size.height = 300;
    windowProc(size);
    EXPECT_EQ(scene->viewportWidth, 500);
    EXPECT_EQ(scene->viewportHeight, 300);
    expectViewport(500, 300);
}

}  // namespace
