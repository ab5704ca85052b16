#include "io/input_file.h"

#include <filesystem>
#include <system_error>

// The check comes before opening: opening a pipe would wait for a writer.
FILE* openRegularFile(const char* path, const char* mode) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    return std::fopen(path, mode);
}

bool readTextLine(FILE* file, char* line, int size) {
    int length = 0;
    while (length < size - 1) {
        int c = std::getc(file);
        if (c == '\r') {
            int next = std::getc(file);
            if (next == '\n')
                c = next;
            else if (next != EOF)
                std::ungetc(next, file);
        }
        if (c == EOF) break;
        line[length++] = char(c);
        if (c == '\n') break;
    }
    line[length] = '\0';
    return length > 0;
}
