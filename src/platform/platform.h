// The platform layer: the closed list of system services the viewer uses — window,
// GL context, display mode, cursor, window messages, message boxes, clocks, the
// program's arguments and files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Key codes as the key-state table numbers them (the Windows virtual-key codes).
// Letters and digits are their ASCII capitals: 'A' is 0x41, '0' is 0x30.
enum VirtualKey : int {
    VkLButton = 0x01,
    VkRButton = 0x02,
    VkBack = 0x08,
    VkTab = 0x09,
    VkClear = 0x0C,  // numeric-pad 5 with Num Lock off
    VkReturn = 0x0D,
    VkShift = 0x10,
    VkControl = 0x11,
    VkMenu = 0x12,
    VkPause = 0x13,
    VkCapital = 0x14,
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkPrior = 0x21,  // Page Up
    VkNext = 0x22,   // Page Down
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkPrint = 0x2C,
    VkInsert = 0x2D,
    VkDelete = 0x2E,
    VkNumpad0 = 0x60,
    VkMultiply = 0x6A,
    VkAdd = 0x6B,       // numeric-pad +
    VkSubtract = 0x6D,  // numeric-pad -
    VkDecimal = 0x6E,
    VkDivide = 0x6F,
    VkF1 = 0x70,
    VkF10 = 0x79,
    VkNumLock = 0x90,
    VkScroll = 0x91,
};

// Window messages, encoded as the window procedure expects them.
enum MessageType {
    MsgKeyDown,      // wParam: key code
    MsgKeyUp,        // wParam: key code
    MsgSysKeyDown,   // wParam: key code (Alt held, or F10)
    MsgSysKeyUp,     // wParam: key code
    MsgLButtonDown,
    MsgLButtonUp,
    MsgRButtonDown,
    MsgRButtonUp,
    MsgActivate,     // low word of wParam: 0 without the focus; high word: 1 when minimised
    MsgSize,         // lParam: width in the low word, height in the high word
    MsgClose,
    MsgQuit,         // wParam: exit code
};

struct PlatformMessage {
    MessageType type;
    uint32_t wParam;
    uint32_t lParam;
};

struct PlatformWindow;   // a top-level window
struct PlatformDevice;   // the window's drawing surface
struct PlatformContext;  // an OpenGL rendering context

// Results of a display-mode change.
enum DisplayChangeResult {
    DisplayChangeSuccessful,
    DisplayChangeRestart,
    DisplayChangeBadFlags,
    DisplayChangeBadMode,
    DisplayChangeFailed,
    DisplayChangeOther,
};

enum MessageIcon { IconNone, IconError, IconWarning, IconInformation, IconQuestion };
enum MessageButtons { ButtonsOk, ButtonsYesNo };
enum MessageAnswer { AnswerOk, AnswerYes, AnswerNo };

// --- window class and window --------------------------------------------------------
bool platformRegisterClass();
bool platformUnregisterClass();
// Creates a hidden window at (0, 0) whose client area is exactly width x height; the
// GL pixel format (colorBits colour, 16-bit depth, double buffer) is fixed with it.
PlatformWindow* platformCreateWindow(const char* title, int width, int height, int colorBits,
                                     bool fullscreen);
bool platformDestroyWindow(PlatformWindow* window);
void platformShowWindow(PlatformWindow* window);  // show, raise, give the keyboard focus
bool platformClientSize(PlatformWindow* window, int* width, int* height);

// --- drawing surface and rendering context ------------------------------------------
PlatformDevice* platformGetDevice(PlatformWindow* window);
bool platformReleaseDevice(PlatformWindow* window, PlatformDevice* device);
int platformChoosePixelFormat(PlatformDevice* device, int colorBits);  // 0: none
bool platformSetPixelFormat(PlatformDevice* device, int format);
PlatformContext* platformCreateContext(PlatformDevice* device);
bool platformMakeCurrent(PlatformDevice* device, PlatformContext* context);  // nulls release
bool platformDeleteContext(PlatformContext* context);
void platformSwapBuffers(PlatformDevice* device);

// --- display mode -------------------------------------------------------------------
// Switches the display to width x height x bits for this program only. Where the
// display has no mode of 24 bits a pixel, 24 takes the mode of 32, which carries them.
DisplayChangeResult platformChangeDisplayMode(int width, int height, int bits);
void platformRestoreDisplayMode();
// Tests make the next changes answer with a given result (DisplayChangeSuccessful
// together with enable = false returns to the real display).
void platformForceDisplayChangeResult(bool enable, DisplayChangeResult result);

// --- messages -----------------------------------------------------------------------
// Takes the next waiting message without waiting; false when none is waiting.
bool platformPeekMessage(PlatformMessage* message);
void platformPostQuit(int exitCode);

// --- cursor -------------------------------------------------------------------------
void platformShowCursor(bool show);
bool platformCursorShown();
void platformGetCursorPos(int* x, int* y);  // screen coordinates
void platformSetCursorPos(int x, int y);

// --- message boxes ------------------------------------------------------------------
// A modal box; owned boxes stand above the main window. Where no display can show
// one, text and caption go to standard error and the answer is No (OK for OK boxes).
MessageAnswer platformMessageBox(const char* text, const char* caption, MessageIcon icon,
                                 MessageButtons buttons, bool owned);
// Tests capture every box instead of showing it; null shows real boxes again.
typedef MessageAnswer (*MessageBoxRecorder)(const char* text, const char* caption,
                                            MessageIcon icon, MessageButtons buttons, bool owned);
void platformSetMessageBoxRecorder(MessageBoxRecorder recorder);

// --- standard streams ---------------------------------------------------------------
// Called first: a windowed program started from a console writes its standard output
// and error to that console, where they are not redirected already.
void platformUseParentConsole();

// --- clocks -------------------------------------------------------------------------
bool platformCounterFrequency(int64_t* frequency);  // false: no high-resolution counter
int64_t platformCounter();
uint32_t platformMilliseconds();  // wraps around after 2^32 ms
// Tests substitute both clocks; null restores the system clocks.
struct PlatformClock {
    bool (*counterFrequency)(int64_t* frequency);
    int64_t (*counter)();
    uint32_t (*milliseconds)();
};
void platformSetClock(const PlatformClock* clock);

// --- arguments and files ------------------------------------------------------------
// The viewer keeps every path in UTF-8; the system may speak another encoding, or
// UTF-16, which these translate from and to.

// The program's arguments, argv[0] first, as the system handed them over, in UTF-8.
std::vector<std::string> platformArguments(int argc, char** argv);
// fopen for a path in UTF-8.
FILE* platformOpenFile(const char* path, const char* mode);
// The folder that holds the program itself, where the system starts programs from
// any folder and ships their data beside them (Windows); empty elsewhere.
std::string platformProgramFolder();
