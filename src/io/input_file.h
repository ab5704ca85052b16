// Opening and reading the files the viewer takes from the user's disk: regular files
// only, their size, text lines with either line end, leading integers.
#pragma once

#include <cstdio>
#include <cstring>

// fopen for a path that names a regular file (after symbolic links); null, as for a
// missing file, when a directory, device or pipe stands there instead.
FILE* openRegularFile(const char* path, const char* mode);

// The file's size in bytes, read from its end; the file is back at its start. -1 when
// the file cannot be sought.
long fileSize(FILE* file);

// Reads like fgets(line, size, file) from the text with every carriage return that
// directly precedes a line feed left out: a CR LF line end takes one character of the
// read, as a line feed alone does. Returns the characters read, NUL bytes included, so
// that a damaged line's length is not cut at its first NUL; 0 at the end of the file.
int readTextLine(FILE* file, char* line, int size);
// The same, and a carriage return alone ends a line too (as the old Mac's did), given
// back as a line feed.
int readAnyTextLine(FILE* file, char* line, int size);

// Whether the line, cut down to its first word, is exactly `word`.
inline bool isLine(const char* line, const char* word) { return std::strcmp(line, word) == 0; }

// The leading integer of a word: an optional sign and decimal digits up to the first
// other character; 0 when there are none. Values beyond the range of int saturate.
int leadingInteger(const char* word);
