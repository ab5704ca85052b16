// Program entry: the viewer takes no options.

#include "app/shell.h"

int main() {
    return runKvarel();
}
