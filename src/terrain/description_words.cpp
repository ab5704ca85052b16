// The word-level rules of the description file: reading a line down to its first word,
// and the leading integer or decimal number of a word.

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "io/input_file.h"
#include "terrain/terrain.h"
#include "terrain/terrain_build.h"

// A carriage return before the line feed is part of the line end; one anywhere else
// ends the word like a blank does.
void readDescriptionLine(FILE* file, char* line) {
    if (!readTextLine(file, line, DescriptionLineSize)) {
        line[0] = '\0';
        return;
    }
    for (char* p = line; *p; p++) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') *p = '\0';
    }
}

// Only sign, digits, decimal point and exponent count: "inf", "nan" or hexadecimal
// words are no numbers here.
double leadingDecimal(const char* word) {
    const char* p = word;
    auto skipDigits = [&p]() {
        const char* start = p;
        while (std::isdigit(static_cast<unsigned char>(*p))) p++;
        return p > start;
    };
    if (*p == '+' || *p == '-') p++;
    bool digits = skipDigits();
    if (*p == '.') {
        p++;
        digits = skipDigits() || digits;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* mantissaEnd = p;
        p++;
        if (*p == '+' || *p == '-') p++;
        if (!skipDigits()) p = mantissaEnd;
    }
    return std::strtod(std::string(word, p).c_str(), nullptr);
}
