// Keys and mouse buttons through the real platform: X events sent with xdotool to a
// window on a private virtual display, handed to the window procedure.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/key_states.h"
#include "app/shell.h"
#include "support/test_support.h"

namespace {

// An Xvfb of its own, so that windows of tests running alongside cannot take the focus.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // Xvfb reports each display number it finds taken; that is no news here.
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            std::string fd = std::to_string(fds[1]);
            // A short auto-repeat delay, so that a held key repeats soon.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   "-ardelay", "250", "-arinterval", "50", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        ssize_t got = read(fds[0], number, sizeof number - 1);
        close(fds[0]);
        if (got <= 0) return;
        number[std::strcspn(number, "\n")] = '\0';
        setenv("DISPLAY", (std::string(":") + number).c_str(), 1);
        ok_ = true;
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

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
        display = new PrivateDisplay();
        if (!display->ok()) return;
        window = new GlContext(320, 240);
        // Searching is slow, so the window id is looked up once.
        windowId = runOutput("xdotool search --name '^Kvarel test$' | head -n 1");
        windowId.erase(windowId.find_last_not_of("\n") + 1);
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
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
        xdotool("key Return");
        EXPECT_TRUE(pumpUntil([] { return seenDown.count(VkReturn) && KeyStates[VkReturn] == 0; }));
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

}  // namespace

namespace {

TEST(WindowProcedure, MinimisingSizingAndClosing) {
    WindowActive = true;
    windowProc(MsgActivate, 1u << 16, 0);  // minimised
    EXPECT_FALSE(WindowActive);
    windowProc(MsgActivate, 1, 0);  // restored
    EXPECT_TRUE(WindowActive);
    windowProc(MsgActivate, 0, 0);  // deactivated but visible
    EXPECT_TRUE(WindowActive);

    ASSERT_EQ(ActiveScene, nullptr);
    windowProc(MsgSize, 0, (480u << 16) | 640u);  // no Scene yet: ignored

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

}  // namespace
