// The platform layer on the Win32 API and WGL: the only file that speaks to Windows.

#include "platform/platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <io.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

const wchar_t* const ClassName = L"OpenGL";

HWND MainWindow = nullptr;  // the window message boxes can be owned by
bool ForceDisplayResult = false;
DisplayChangeResult ForcedDisplayResult = DisplayChangeSuccessful;
bool CursorVisible = true;
MessageBoxRecorder Recorder = nullptr;
const PlatformClock* Clock = nullptr;

// The window procedure runs inside dispatching and inside the window calls that send
// messages synchronously; what it receives waits here until platformPeekMessage hands
// it to the viewer, in the order it came.
std::deque<PlatformMessage> Received;

void receive(const PlatformMessage& message) {
    Received.push_back(message);
}

void receiveKey(MessageType type, int key) {
    PlatformMessage message;
    message.type = type;
    message.key = key;
    receive(message);
}

// WM_ACTIVATE: the low word of wParam is 0 without the focus, the high word 1 while
// the window is minimised.
void receiveActivation(WPARAM wParam) {
    PlatformMessage message;
    message.type = MsgActivate;
    message.focused = LOWORD(wParam) != 0;
    message.minimised = HIWORD(wParam) != 0;
    receive(message);
}

// WM_SIZE: the client area's width in the low word of lParam, its height in the high.
void receiveSize(LPARAM lParam) {
    PlatformMessage message;
    message.type = MsgSize;
    message.width = LOWORD(lParam);
    message.height = HIWORD(lParam);
    receive(message);
}

RECT frameAround(HWND window, int width, int height);

// On a monitor of another DPI the frame is redrawn thicker or thinner: the window is
// resized around the client area, which keeps its pixels, at the place Windows suggests.
void keepClientSize(HWND window, const RECT& suggested) {
    RECT client;
    GetClientRect(window, &client);
    RECT frame = frameAround(window, client.right, client.bottom);
    SetWindowPos(window, nullptr, suggested.left, suggested.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Turns the messages the viewer handles into window messages; everything else, and
// the system keys too, goes on to the default window procedure as Windows expects.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN: receiveKey(MsgKeyDown, static_cast<int>(wParam)); return 0;
    case WM_KEYUP: receiveKey(MsgKeyUp, static_cast<int>(wParam)); return 0;
    case WM_LBUTTONDOWN: receiveKey(MsgKeyDown, KeyLButton); return 0;
    case WM_LBUTTONUP: receiveKey(MsgKeyUp, KeyLButton); return 0;
    case WM_RBUTTONDOWN: receiveKey(MsgKeyDown, KeyRButton); return 0;
    case WM_RBUTTONUP: receiveKey(MsgKeyUp, KeyRButton); return 0;
    case WM_ACTIVATE: receiveActivation(wParam); return 0;
    case WM_SIZE: receiveSize(lParam); return 0;
    case WM_DPICHANGED: keepClientSize(window, *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_CLOSE: {
        PlatformMessage close;
        close.type = MsgClose;
        receive(close);
        return 0;
    }
    case WM_SYSCOMMAND:
        // Neither the screen saver nor monitor power-down starts while the viewer runs.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The viewer's texts are UTF-8; Windows takes UTF-16.
std::vector<wchar_t> wide(const char* text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> result(length > 0 ? length : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
    return result;
}

std::string utf8(const wchar_t* text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return "";
    std::string result(length, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], length, nullptr, nullptr);
    result.pop_back();  // the terminating null
    return result;
}

// Windows lists its modes with 8, 16 and 32 bits a pixel; 32 holds 24 colour bits, so
// a request for 24 takes it unless the display does list a 24-bit mode.
DWORD displayBits(int bits) {
    if (bits != 24) return static_cast<DWORD>(bits);
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i)
        if (mode.dmBitsPerPel == 24) return 24;
    return 32;
}

HWND windowHandle(PlatformWindow* window) { return reinterpret_cast<HWND>(window); }
HDC deviceHandle(PlatformDevice* device) { return reinterpret_cast<HDC>(device); }
HGLRC contextHandle(PlatformContext* context) { return reinterpret_cast<HGLRC>(context); }

// The descriptor asked for: double-buffered RGBA of colorBits with a 16-bit depth
// buffer, every other size left to the driver.
PIXELFORMATDESCRIPTOR pixelFormatWanted(int colorBits) {
    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = static_cast<BYTE>(colorBits);
    descriptor.cDepthBits = 16;
    descriptor.iLayerType = PFD_MAIN_PLANE;
    return descriptor;
}

// Whether two pixel formats differ in nothing but their depth buffers.
bool sameButDepth(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b) {
    return a.dwFlags == b.dwFlags && a.iPixelType == b.iPixelType && a.cColorBits == b.cColorBits &&
           a.cRedBits == b.cRedBits && a.cGreenBits == b.cGreenBits && a.cBlueBits == b.cBlueBits &&
           a.cAlphaBits == b.cAlphaBits && a.cAccumBits == b.cAccumBits && a.cStencilBits == b.cStencilBits &&
           a.cAuxBuffers == b.cAuxBuffers && a.iLayerType == b.iLayerType;
}

DisplayChangeResult displayChangeResult(LONG result) {
    switch (result) {
    case DISP_CHANGE_SUCCESSFUL: return DisplayChangeSuccessful;
    case DISP_CHANGE_RESTART: return DisplayChangeRestart;
    case DISP_CHANGE_BADFLAGS: return DisplayChangeBadFlags;
    case DISP_CHANGE_BADMODE: return DisplayChangeBadMode;
    case DISP_CHANGE_FAILED: return DisplayChangeFailed;
    default: return DisplayChangeOther;
    }
}

}  // namespace

// --- window class and window --------------------------------------------------------

bool platformRegisterClass() {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = ClassName;
    return RegisterClassW(&windowClass) != 0;
}

bool platformUnregisterClass() {
    return UnregisterClassW(ClassName, GetModuleHandleW(nullptr)) != 0;
}

namespace {

// The frame around a client area of width x height at the window's DPI: the manifest
// makes the program per-monitor DPI aware, so the sizes are the monitor's own pixels and
// the frame is as thick as that monitor draws it. Windows before 10 (1607) know one DPI
// for the whole system, which AdjustWindowRectEx takes.
RECT frameAround(HWND window, int width, int height) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    using DpiOfWindow = UINT(WINAPI*)(HWND);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto adjustForDpi = reinterpret_cast<AdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
    auto dpiOfWindow =
        reinterpret_cast<DpiOfWindow>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD extendedStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    RECT frame = {0, 0, width, height};
    if (adjustForDpi && dpiOfWindow) adjustForDpi(&frame, style, FALSE, extendedStyle, dpiOfWindow(window));
    else AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    return frame;
}

// A window of the frame's size in the middle of the work area of its monitor, or at the
// work area's top left when larger, so that its title bar stays on the screen.
void centreWindow(HWND window, const RECT& frame) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& area = monitor.rcWork;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int x = area.left + (width < area.right - area.left ? (area.right - area.left - width) / 2 : 0);
    const int y = area.top + (height < area.bottom - area.top ? (area.bottom - area.top - height) / 2 : 0);
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

PlatformWindow* platformCreateWindow(const char* title, int width, int height, int colorBits,
                                     bool fullscreen) {
    DWORD style = fullscreen ? WS_POPUP : WS_OVERLAPPEDWINDOW;
    DWORD extendedStyle = fullscreen ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    HWND window = CreateWindowExW(extendedStyle, ClassName, wide(title).data(),
                                  style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) return nullptr;
    // The full-screen window covers the mode at its origin; a window gets its frame,
    // whose size depends on the monitor it is on, once it is.
    if (!fullscreen) centreWindow(window, frameAround(window, width, height));
    MainWindow = window;
    return reinterpret_cast<PlatformWindow*>(window);
}

bool platformDestroyWindow(PlatformWindow* window) {
    if (windowHandle(window) == MainWindow) MainWindow = nullptr;
    return DestroyWindow(windowHandle(window)) != 0;
}

void platformShowWindow(PlatformWindow* window) {
    ShowWindow(windowHandle(window), SW_SHOW);
    SetForegroundWindow(windowHandle(window));
    SetFocus(windowHandle(window));
}

bool platformClientSize(PlatformWindow* window, int* width, int* height) {
    RECT client;
    if (!GetClientRect(windowHandle(window), &client)) return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return true;
}

// --- drawing surface and rendering context ------------------------------------------

PlatformDevice* platformGetDevice(PlatformWindow* window) {
    if (!window) return nullptr;  // GetDC would hand out the whole screen's
    return reinterpret_cast<PlatformDevice*>(GetDC(windowHandle(window)));
}

bool platformReleaseDevice(PlatformWindow* window, PlatformDevice* device) {
    return ReleaseDC(windowHandle(window), deviceHandle(device)) != 0;
}

// The format closest to the one asked for, then, of the formats that differ from it in
// their depth buffers alone, the deepest: the 16 bits asked for are the least the
// viewer needs. GLX on the other platform hands out its deepest buffer too, and a depth
// buffer of another precision decides some edge pixels of the terrain differently.
int platformChoosePixelFormat(PlatformDevice* device, int colorBits) {
    HDC dc = deviceHandle(device);
    PIXELFORMATDESCRIPTOR wanted = pixelFormatWanted(colorBits);
    int chosen = ChoosePixelFormat(dc, &wanted);
    PIXELFORMATDESCRIPTOR best = {};
    int formats = chosen == 0 ? 0 : DescribePixelFormat(dc, chosen, sizeof best, &best);
    for (int format = 1; format <= formats; ++format) {
        PIXELFORMATDESCRIPTOR candidate = {};
        if (DescribePixelFormat(dc, format, sizeof candidate, &candidate) && sameButDepth(candidate, best) &&
            candidate.cDepthBits > best.cDepthBits) {
            chosen = format;
            best = candidate;
        }
    }
    return chosen;
}

bool platformSetPixelFormat(PlatformDevice* device, int format) {
    PIXELFORMATDESCRIPTOR chosen = {};
    if (!DescribePixelFormat(deviceHandle(device), format, sizeof chosen, &chosen)) return false;
    return SetPixelFormat(deviceHandle(device), format, &chosen) != 0;
}

PlatformContext* platformCreateContext(PlatformDevice* device) {
    return reinterpret_cast<PlatformContext*>(wglCreateContext(deviceHandle(device)));
}

bool platformMakeCurrent(PlatformDevice* device, PlatformContext* context) {
    return wglMakeCurrent(deviceHandle(device), contextHandle(context)) != 0;
}

bool platformDeleteContext(PlatformContext* context) {
    return wglDeleteContext(contextHandle(context)) != 0;
}

void platformSwapBuffers(PlatformDevice* device) {
    SwapBuffers(deviceHandle(device));
}

// --- display mode -------------------------------------------------------------------
// The change is for this program only (CDS_FULLSCREEN); Windows undoes it at the end.

DisplayChangeResult platformChangeDisplayMode(int width, int height, int bits) {
    if (ForceDisplayResult) return ForcedDisplayResult;
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = displayBits(bits);
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return displayChangeResult(ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN));
}

// Back to the mode stored in the registry, the desktop's.
void platformRestoreDisplayMode() {
    ChangeDisplaySettingsW(nullptr, 0);
}

void platformForceDisplayChangeResult(bool enable, DisplayChangeResult result) {
    ForceDisplayResult = enable;
    ForcedDisplayResult = result;
}

// --- messages -----------------------------------------------------------------------

bool platformPeekMessage(PlatformMessage* message) {
    MSG queued;
    while (Received.empty()) {
        if (!PeekMessageW(&queued, nullptr, 0, 0, PM_REMOVE)) return false;
        if (queued.message == WM_QUIT) {
            *message = PlatformMessage();
            message->type = MsgQuit;
            message->exitCode = static_cast<int>(queued.wParam);
            return true;
        }
        TranslateMessage(&queued);
        DispatchMessageW(&queued);
    }
    *message = Received.front();
    Received.pop_front();
    return true;
}

void platformPostQuit(int exitCode) {
    PostQuitMessage(exitCode);
}

// --- cursor -------------------------------------------------------------------------
// Windows counts shows and hides; here the cursor is either shown or hidden, so only a
// change is passed on and a second show or hide does nothing.

void platformShowCursor(bool show) {
    if (show == CursorVisible) return;
    ShowCursor(show ? TRUE : FALSE);
    CursorVisible = show;
}

bool platformCursorShown() {
    return CursorVisible;
}

void platformGetCursorPos(int* x, int* y) {
    POINT position = {0, 0};
    GetCursorPos(&position);
    *x = position.x;
    *y = position.y;
}

void platformSetCursorPos(int x, int y) {
    SetCursorPos(x, y);
}

// --- message boxes ------------------------------------------------------------------

MessageAnswer platformMessageBox(const char* text, const char* caption, MessageIcon icon,
                                 MessageButtons buttons, bool owned) {
    if (Recorder) return Recorder(text, caption, icon, buttons, owned);

    UINT style = buttons == ButtonsYesNo ? MB_YESNO : MB_OK;
    if (icon == IconError) style |= MB_ICONERROR;
    else if (icon == IconWarning) style |= MB_ICONWARNING;
    else if (icon == IconInformation) style |= MB_ICONINFORMATION;
    else if (icon == IconQuestion) style |= MB_ICONQUESTION;

    MessageAnswer refusal = buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
    switch (MessageBoxW(owned ? MainWindow : nullptr, wide(text).data(), wide(caption).data(), style)) {
    case IDYES: return AnswerYes;
    case IDNO: return AnswerNo;
    case IDOK: return AnswerOk;
    case 0:
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return refusal;
    default: return refusal;
    }
}

void platformSetMessageBoxRecorder(MessageBoxRecorder recorder) {
    Recorder = recorder;
}

// --- standard streams ---------------------------------------------------------------

// A program of the windows subsystem gets no console: without one its standard handles
// are empty unless the caller redirected them, which are kept.
void platformUseParentConsole() {
    HANDLE outputHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE errorHandle = GetStdHandle(STD_ERROR_HANDLE);
    bool output = outputHandle && outputHandle != INVALID_HANDLE_VALUE;
    bool error = errorHandle && errorHandle != INVALID_HANDLE_VALUE;
    if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!error) std::freopen("CONOUT$", "w", stderr);
}

// --- clocks -------------------------------------------------------------------------

bool platformCounterFrequency(int64_t* frequency) {
    if (Clock) return Clock->counterFrequency(frequency);
    LARGE_INTEGER ticksPerSecond;
    if (!QueryPerformanceFrequency(&ticksPerSecond)) return false;
    *frequency = ticksPerSecond.QuadPart;
    return *frequency > 0;
}

int64_t platformCounter() {
    if (Clock) return Clock->counter();
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

// The multimedia clock: milliseconds since Windows started.
uint32_t platformMilliseconds() {
    if (Clock) return Clock->milliseconds();
    return timeGetTime();
}

void platformSetClock(const PlatformClock* clock) {
    Clock = clock;
}

// --- arguments and files ------------------------------------------------------------
// The C runtime hands main its arguments in the ANSI code page, which turns every
// character outside it into '?', and its narrow file calls take that code page too:
// the arguments come from the UTF-16 command line, the files open through the wide API.

std::vector<std::string> platformArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) result.push_back(utf8(arguments[i]));
    LocalFree(arguments);
    return result;
}

FILE* platformOpenFile(const char* path, const char* mode) {
    return _wfopen(wide(path).data(), wide(mode).data());
}

// Explorer and shortcuts start a program in a folder of their own choosing.
std::string platformProgramFolder() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return "";
        if (length < name.size()) break;
        name.resize(name.size() * 2);  // cut short: try again with more room
    }
    std::wstring path(name.data());
    size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return "";
    return utf8(path.substr(0, separator).c_str());
}

std::string platformExecutableFolder() {
    return platformProgramFolder();
}

bool platformFolderWritable(const std::string& folder) {
    return _waccess(wide(folder.c_str()).data(), 2) == 0;
}

uint64_t platformPhysicalMemory() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullTotalPhys) : 0;
}
