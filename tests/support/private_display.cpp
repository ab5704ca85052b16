#include "support/private_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

PrivateDisplay::PrivateDisplay(int width, int height) {
    if (const char* display = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = display;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server dies with the test, also with one that hangs and is killed: an
        // orphan would keep the display, and its output would keep the test's output
        // open for whoever waits on it.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        close(fds[0]);
        // Xvfb reports each display number it finds taken; that is no news here.
        int quiet = open("/dev/null", O_RDWR);
        if (quiet < 0) _exit(127);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Without -noreset the server starts afresh whenever its last client leaves, as
        // a test that closes the platform between windows does, and a client that comes
        // meanwhile cannot reach it.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", "-ardelay", "250", "-arinterval", "50", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The server writes the number and its line end in two writes and dies when the
    // second finds the pipe closed, so the whole line is read before the pipe closes.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (c != '\n' || number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // SDL would quietly take a video driver without X where no client reaches the server.
    for (int step = 0; step < 300 && !ok_; ++step) {
        ok_ = std::system("xdpyinfo >/dev/null 2>&1") == 0;
        if (!ok_) usleep(100000);
    }
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ <= 0) return;
    // A SIGTERM that comes while the server is busy can wait for its next timer, ten
    // minutes off, so a server that has not gone after ten seconds is killed.
    kill(pid_, SIGTERM);
    for (int step = 0; step < 1000 && waitpid(pid_, nullptr, WNOHANG) == 0; ++step) usleep(10000);
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (hadDisplay_) setenv("DISPLAY", previousDisplay_.c_str(), 1);
    else unsetenv("DISPLAY");
}
