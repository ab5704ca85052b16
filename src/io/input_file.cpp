/*
 * Reads user files through C streams. Opening admits regular files; the line readers then take one
 * character at a time and fold line ends into a line feed. Their only state between calls is the
 * stream's position, so a call continues where the last stopped; fileSize rewinds, so it belongs
 * before reading.
 */
#include "io/input_file.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

// The check comes before opening: opening a pipe would wait for a writer.
FILE* openRegularFile(const char* path, const char* mode) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), error)) return nullptr;
    return platformOpenFile(path, mode);
}

int readTextLine(FILE* file, char* line, int size) {
    int length = 0;
    while (length < size - 1) {
        int c = std::getc(file);
        // The character after a carriage return decides: "ab\r\n" yields "ab\n", length 3, while
        // in "a\rb" the b is pushed back and the return stays as text.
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
    return length;
}

int readAnyTextLine(FILE* file, char* line, int size) {
    int length = 0;
    while (length < size - 1) {
        int c = std::getc(file);
        if (c == '\r') {
            int next = std::getc(file);
            if (next != '\n' && next != EOF) std::ungetc(next, file);
            c = '\n';
        }
        if (c == EOF) break;
        line[length++] = char(c);
        if (c == '\n') break;
    }
    line[length] = '\0';
    return length;
}

int leadingInteger(const char* word) {
    const char* p = word;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') p++;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); p++) {
        // Once value passes INT_MAX, further digits are skipped, so the long long cannot overflow:
        // 99999999999 stops at 9999999999 and is clamped below.
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

long fileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}
