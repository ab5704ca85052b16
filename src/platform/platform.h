// The platform layer: the closed list of system services the viewer uses — window,
// GL context, display mode, cursor, window messages, message boxes, clocks, the
// program's arguments and files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/input.h"

// Window messages. Keys and mouse buttons come as key codes (platform/input.h);
// system keys (Alt combinations, Alt itself, F10) are the system's and never come.
enum MessageType {
    MsgKeyDown,   // key; again at every repeat of a key held down
    MsgKeyUp,     // key
    MsgActivate,  // focused, minimised
    MsgSize,      // width, height of the client area
    MsgClose,     // the user asks the window to close
    MsgQuit,      // exitCode
};

struct PlatformMessage {
    MessageType type = MsgClose;
    int key = 0;
    bool focused = false;    // the window has the keyboard focus
    bool minimised = false;
    int width = 0;
    int height = 0;
    int exitCode = 0;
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
// The folder of the running program's file on every system, for the files installed
// around it; empty when the system does not say.
std::string platformExecutableFolder();
// The machine's physical memory in bytes; 0 when the system does not say.
uint64_t platformPhysicalMemory();
// Whether this process may create files in the folder: a read-only mount or the
// folder's permissions say no (a read-only mount even to root).
bool platformFolderWritable(const std::string& folder);
