// The platform layer on SDL2: the only file that speaks to SDL.

#include "platform/platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

SDL_Window* MainWindow = nullptr;         // the window message boxes can be owned by
SDL_DisplayMode PendingMode = {};         // the mode a full-screen window takes
bool ModeChanged = false;                 // a full-screen mode is in force
bool ForceDisplayResult = false;
DisplayChangeResult ForcedDisplayResult = DisplayChangeSuccessful;
bool QuitPosted = false;
int QuitCode = 0;
MessageBoxRecorder Recorder = nullptr;
const PlatformClock* Clock = nullptr;

// SDL key codes to the viewer's key codes; letters and digits are
// mapped by range in translateKey. The numeric pad gives its digits with Num Lock on
// and the navigation keys printed on it with Num Lock off.
struct KeyMapping {
    SDL_Keycode sdl;
    int vk;
    int vkWithoutNumLock = 0;  // 0: vk in both states
};
const KeyMapping SdlKeys[] = {
    {SDLK_BACKSPACE, KeyBackspace},  {SDLK_TAB, KeyTab},
    {SDLK_RETURN, KeyReturn},        {SDLK_KP_ENTER, KeyReturn},
    {SDLK_LSHIFT, KeyShift},         {SDLK_RSHIFT, KeyShift},
    {SDLK_LCTRL, KeyControl},        {SDLK_RCTRL, KeyControl},
    {SDLK_LALT, KeyAlt},             {SDLK_RALT, KeyAlt},
    {SDLK_PAUSE, KeyPause},          {SDLK_CAPSLOCK, KeyCapsLock},
    {SDLK_ESCAPE, KeyEscape},        {SDLK_SPACE, KeySpace},
    {SDLK_PAGEUP, KeyPageUp},        {SDLK_PAGEDOWN, KeyPageDown},
    {SDLK_END, KeyEnd},              {SDLK_HOME, KeyHome},
    {SDLK_LEFT, KeyLeft},            {SDLK_UP, KeyUp},
    {SDLK_RIGHT, KeyRight},          {SDLK_DOWN, KeyDown},
    {SDLK_PRINTSCREEN, KeyPrintScreen}, {SDLK_INSERT, KeyInsert},
    {SDLK_DELETE, KeyDelete},        {SDLK_LGUI, KeyLeftWindows},
    {SDLK_RGUI, KeyRightWindows},    {SDLK_APPLICATION, KeyApplication},
    {SDLK_KP_0, KeyNumpad0 + 0, KeyInsert}, {SDLK_KP_1, KeyNumpad0 + 1, KeyEnd},
    {SDLK_KP_2, KeyNumpad0 + 2, KeyDown},   {SDLK_KP_3, KeyNumpad0 + 3, KeyPageDown},
    {SDLK_KP_4, KeyNumpad0 + 4, KeyLeft},   {SDLK_KP_5, KeyNumpad0 + 5, KeyClear},
    {SDLK_KP_6, KeyNumpad0 + 6, KeyRight},  {SDLK_KP_7, KeyNumpad0 + 7, KeyHome},
    {SDLK_KP_8, KeyNumpad0 + 8, KeyUp},     {SDLK_KP_9, KeyNumpad0 + 9, KeyPageUp},
    {SDLK_KP_MULTIPLY, KeyMultiply}, {SDLK_KP_PLUS, KeyAdd},
    {SDLK_KP_MINUS, KeySubtract},    {SDLK_KP_PERIOD, KeyDecimal, KeyDelete},
    {SDLK_KP_DIVIDE, KeyDivide},     {SDLK_F1, KeyF1 + 0},
    {SDLK_F2, KeyF1 + 1},            {SDLK_F3, KeyF1 + 2},
    {SDLK_F4, KeyF1 + 3},            {SDLK_F5, KeyF1 + 4},
    {SDLK_F6, KeyF1 + 5},            {SDLK_F7, KeyF1 + 6},
    {SDLK_F8, KeyF1 + 7},            {SDLK_F9, KeyF1 + 8},
    {SDLK_F10, KeyF1 + 9},           {SDLK_F11, KeyF1 + 10},
    {SDLK_F12, KeyF1 + 11},          {SDLK_NUMLOCKCLEAR, KeyNumLock},
    {SDLK_SCROLLLOCK, KeyScrollLock}, {SDLK_SEMICOLON, KeySemicolon},
    {SDLK_EQUALS, KeyEquals},        {SDLK_COMMA, KeyComma},
    {SDLK_MINUS, KeyMinus},          {SDLK_PERIOD, KeyPeriod},
    {SDLK_SLASH, KeySlash},          {SDLK_BACKQUOTE, KeyBackquote},
    {SDLK_LEFTBRACKET, KeyLeftBracket}, {SDLK_BACKSLASH, KeyBackslash},
    {SDLK_RIGHTBRACKET, KeyRightBracket}, {SDLK_QUOTE, KeyQuote},
};

int translateKey(SDL_Keycode key, bool numLock) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    for (const KeyMapping& mapping : SdlKeys) {
        if (mapping.sdl != key) continue;
        return numLock || mapping.vkWithoutNumLock == 0 ? mapping.vk : mapping.vkWithoutNumLock;
    }
    return 0;
}

// The code each held key went down with, by scancode.
int HeldCodes[SDL_NUM_SCANCODES] = {};

// A press takes its code from the current Num Lock state; its repeats and its release
// keep that code, so that toggling Num Lock while a key is down leaves no entry stuck.
int keyCode(const SDL_KeyboardEvent& key) {
    SDL_Scancode scancode = key.keysym.scancode;
    int fresh = translateKey(key.keysym.sym, (key.keysym.mod & KMOD_NUM) != 0);
    if (scancode == SDL_SCANCODE_UNKNOWN) return fresh;
    int& held = HeldCodes[scancode];
    bool press = key.type == SDL_KEYDOWN && !key.repeat;
    int code = press || held == 0 ? fresh : held;
    held = key.type == SDL_KEYDOWN ? code : 0;
    return code;
}

// Set when a window gains the keyboard focus, until every key whose release SDL missed
// has been released. SDL restarted with a new window (F1) never saw the keys held
// through the rebuild go down, and it drops their releases; a key the table still holds
// but SDL's keyboard state does not is taken as released.
bool CheckHeldKeys = false;

bool takeMissedRelease(PlatformMessage* message) {
    const Uint8* keyboard = SDL_GetKeyboardState(nullptr);
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++) {
        if (HeldCodes[scancode] == 0 || keyboard[scancode]) continue;
        *message = PlatformMessage();
        message->type = MsgKeyUp;
        message->key = HeldCodes[scancode];
        HeldCodes[scancode] = 0;
        return true;
    }
    CheckHeldKeys = false;
    return false;
}

bool ensureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

SDL_Window* sdlWindow(PlatformWindow* window) { return reinterpret_cast<SDL_Window*>(window); }
SDL_Window* sdlWindow(PlatformDevice* device) { return reinterpret_cast<SDL_Window*>(device); }

// Turns one SDL event into a window message; false for events the viewer ignores.
bool translateEvent(const SDL_Event& event, PlatformMessage* message) {
    *message = PlatformMessage();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int key = keyCode(event.key);
        if (key == 0) return false;
        bool down = event.type == SDL_KEYDOWN;
        // Keys pressed with Alt held, Alt itself and F10 are system keys; releasing any
        // other key is an ordinary key-up, so that no key is left held.
        bool system = key == KeyAlt || key == KeyF10 || (down && (event.key.keysym.mod & KMOD_ALT));
        if (system) return false;
        message->type = down ? MsgKeyDown : MsgKeyUp;
        message->key = key;
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) message->key = KeyLButton;
        else if (event.button.button == SDL_BUTTON_RIGHT) message->key = KeyRButton;
        else return false;
        message->type = event.type == SDL_MOUSEBUTTONDOWN ? MsgKeyDown : MsgKeyUp;
        return true;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            message->type = MsgActivate;
            message->minimised = true;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: {
            SDL_Window* window = SDL_GetWindowFromID(event.window.windowID);
            message->type = MsgActivate;
            message->focused = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS);
            return true;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message->type = MsgActivate;
            message->focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            message->type = MsgSize;
            message->width = event.window.data1;
            message->height = event.window.data2;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            message->type = MsgClose;
            return true;
        default:
            return false;
        }
    case SDL_QUIT:
        message->type = MsgClose;
        return true;
    default:
        return false;
    }
}

}  // namespace

// --- window class and window --------------------------------------------------------

bool platformRegisterClass() {
    if (!ensureVideo()) return false;
    SDL_DisableScreenSaver();
    return true;
}

bool platformUnregisterClass() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return true;
}

PlatformWindow* platformCreateWindow(const char* title, int width, int height, int colorBits,
                                     bool fullscreen) {
    if (!ensureVideo()) return nullptr;
    int red = 8, green = 8, blue = 8;
    if (colorBits < 24) {
        red = blue = colorBits / 3;
        green = colorBits - red - blue;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    flags |= fullscreen && ModeChanged ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    if (fullscreen) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height, flags);
    if (!window) return nullptr;
    if (fullscreen && ModeChanged) SDL_SetWindowDisplayMode(window, &PendingMode);
    // SDL gives a window its cursor, shown or hidden, only when it handles the pointer's
    // arrival; set it now, so that a hidden cursor is hidden over the loading screen too.
    SDL_SetCursor(nullptr);
    MainWindow = window;
    return reinterpret_cast<PlatformWindow*>(window);
}

bool platformDestroyWindow(PlatformWindow* window) {
    if (!window) return false;
    if (sdlWindow(window) == MainWindow) MainWindow = nullptr;
    SDL_DestroyWindow(sdlWindow(window));
    return true;
}

void platformShowWindow(PlatformWindow* window) {
    SDL_ShowWindow(sdlWindow(window));
    SDL_RaiseWindow(sdlWindow(window));
    SDL_SetWindowInputFocus(sdlWindow(window));
}

bool platformClientSize(PlatformWindow* window, int* width, int* height) {
    if (!window) return false;
    SDL_GetWindowSize(sdlWindow(window), width, height);
    return true;
}

// --- drawing surface and rendering context ------------------------------------------
// SDL fixes the pixel format with the window, so the surface is the window itself.

PlatformDevice* platformGetDevice(PlatformWindow* window) {
    return reinterpret_cast<PlatformDevice*>(window);
}

bool platformReleaseDevice(PlatformWindow* window, PlatformDevice* device) {
    return window && device && reinterpret_cast<PlatformWindow*>(device) == window;
}

int platformChoosePixelFormat(PlatformDevice* device, int colorBits) {
    return device && colorBits > 0 ? 1 : 0;
}

bool platformSetPixelFormat(PlatformDevice* device, int format) {
    return device && format == 1;
}

PlatformContext* platformCreateContext(PlatformDevice* device) {
    if (!device) return nullptr;
    return reinterpret_cast<PlatformContext*>(SDL_GL_CreateContext(sdlWindow(device)));
}

bool platformMakeCurrent(PlatformDevice* device, PlatformContext* context) {
    return SDL_GL_MakeCurrent(device ? sdlWindow(device) : nullptr,
                              reinterpret_cast<SDL_GLContext>(context)) == 0;
}

bool platformDeleteContext(PlatformContext* context) {
    if (!context) return false;
    SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
    return true;
}

void platformSwapBuffers(PlatformDevice* device) {
    if (device) SDL_GL_SwapWindow(sdlWindow(device));
}

// --- display mode -------------------------------------------------------------------
// The mode is taken by the next full-screen window and left when it leaves full screen.

DisplayChangeResult platformChangeDisplayMode(int width, int height, int bits) {
    if (ForceDisplayResult) {
        ModeChanged = ForcedDisplayResult == DisplayChangeSuccessful;
        return ForcedDisplayResult;
    }
    if (!ensureVideo()) return DisplayChangeFailed;
    SDL_DisplayMode wanted = {};
    wanted.w = width;
    wanted.h = height;
    if (bits >= 24) wanted.format = SDL_PIXELFORMAT_RGB888;
    else if (bits == 16) wanted.format = SDL_PIXELFORMAT_RGB565;
    SDL_DisplayMode closest = {};
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest) || closest.w != width || closest.h != height)
        return DisplayChangeBadMode;
    PendingMode = closest;
    ModeChanged = true;
    return DisplayChangeSuccessful;
}

void platformRestoreDisplayMode() {
    if (ModeChanged && MainWindow) SDL_SetWindowFullscreen(MainWindow, 0);
    ModeChanged = false;
}

void platformForceDisplayChangeResult(bool enable, DisplayChangeResult result) {
    ForceDisplayResult = enable;
    ForcedDisplayResult = result;
}

// --- messages -----------------------------------------------------------------------

bool platformPeekMessage(PlatformMessage* message) {
    if (QuitPosted) {
        QuitPosted = false;
        *message = PlatformMessage();
        message->type = MsgQuit;
        message->exitCode = QuitCode;
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    if (CheckHeldKeys && takeMissedRelease(message)) return true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            CheckHeldKeys = true;
            if (takeMissedRelease(message)) return true;
        }
        if (translateEvent(event, message)) return true;
    }
    return false;
}

void platformPostQuit(int exitCode) {
    QuitPosted = true;
    QuitCode = exitCode;
}

// --- cursor -------------------------------------------------------------------------

void platformShowCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool platformCursorShown() {
    return !SDL_WasInit(SDL_INIT_VIDEO) || SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

// Without video SDL's mouse still calls into the display it has closed.
void platformGetCursorPos(int* x, int* y) {
    *x = *y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(x, y);
}

void platformSetCursorPos(int x, int y) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}

// --- message boxes ------------------------------------------------------------------

MessageAnswer platformMessageBox(const char* text, const char* caption, MessageIcon icon,
                                 MessageButtons buttons, bool owned) {
    if (Recorder) return Recorder(text, caption, icon, buttons, owned);

    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon == IconError) flags = SDL_MESSAGEBOX_ERROR;
    else if (icon == IconWarning) flags = SDL_MESSAGEBOX_WARNING;

    const SDL_MessageBoxButtonData okButton[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, AnswerOk, "OK"}};
    const SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AnswerYes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, AnswerNo, "No"}};
    SDL_MessageBoxData data = {};
    data.flags = flags;
    data.window = owned ? MainWindow : nullptr;
    data.title = caption;
    data.message = text;
    data.numbuttons = buttons == ButtonsYesNo ? 2 : 1;
    data.buttons = buttons == ButtonsYesNo ? yesNoButtons : okButton;

    MessageAnswer refusal = buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
    int answer = -1;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return refusal;
    }
    return answer < 0 ? refusal : static_cast<MessageAnswer>(answer);  // closed: refused
}

void platformSetMessageBoxRecorder(MessageBoxRecorder recorder) {
    Recorder = recorder;
}

// --- standard streams ---------------------------------------------------------------

// The streams are the terminal's, or the redirection's, already.
void platformUseParentConsole() {}

// --- clocks -------------------------------------------------------------------------

bool platformCounterFrequency(int64_t* frequency) {
    if (Clock) return Clock->counterFrequency(frequency);
    *frequency = static_cast<int64_t>(SDL_GetPerformanceFrequency());
    return *frequency > 0;
}

int64_t platformCounter() {
    if (Clock) return Clock->counter();
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

uint32_t platformMilliseconds() {
    if (Clock) return Clock->milliseconds();
    return SDL_GetTicks();
}

void platformSetClock(const PlatformClock* clock) {
    Clock = clock;
}

// --- arguments and files ------------------------------------------------------------
// Paths are bytes here and the arguments already in them; a program is found through
// its PATH, not beside its data.

std::vector<std::string> platformArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

FILE* platformOpenFile(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

std::string platformProgramFolder() {
    return "";
}

std::string platformExecutableFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return "";
    std::string folder = base;
    SDL_free(base);
    return folder;
}

bool platformFolderWritable(const std::string& folder) {
    return access(folder.c_str(), W_OK) == 0;
}

uint64_t platformPhysicalMemory() {
    const int megabytes = SDL_GetSystemRAM();
    return megabytes > 0 ? uint64_t(megabytes) << 20 : 0;
}
