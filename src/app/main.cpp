// Program entry: an optional folder to run in (see command_line.h), then the viewer.

#include "app/command_line.h"
#include "app/shell.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    if (!applyCommandLine(argc, argv, &exitCode)) return exitCode;
    return runKvarel();
}
