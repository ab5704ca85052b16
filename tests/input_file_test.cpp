// Opening only regular files, and text lines read with CR LF as one line end.

#include "io/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "support/test_support.h"

namespace {

// Every piece readTextLine gives for `text` with reads of `size` bytes.
std::vector<std::string> piecesOf(const std::string& text, int size) {
    ScratchDir dir;
    dir.write("lines.txt", text);
    // Binary mode matters on Windows, where a text stream would turn CR LF into a line feed before
    // readTextLine saw it.
    FILE* file = std::fopen("lines.txt", "rb");
    std::vector<std::string> pieces;
    if (!file) return pieces;
    // The filler makes a byte that readTextLine counts but does not store show up as '#' in a
    // piece.
    std::vector<char> line(size_t(size), '#');
    // Each piece is cut by the returned length and not at a NUL, so NUL bytes survive into the
    // comparison.
    for (int length; (length = readTextLine(file, line.data(), size)) > 0;) pieces.emplace_back(line.data(), size_t(length));
    std::fclose(file);
    return pieces;
}

}  // namespace

// Reads of 5 bytes take at most 4 characters, the line feed counted.
TEST(TextLines, CrLfIsOneLineEndAndALoneCrIsText) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string text;
        Pieces pieces;
    } cases[] = {
        {"two characters", "ab\r\ncd\n", {"ab\n", "cd\n"}},
        {"three characters, the line end fits", "abc\r\nd", {"abc\n", "d"}},
        {"four characters, the line end is a read of its own", "abcd\r\ne\r\n", {"abcd", "\n", "e\n"}},
        {"five characters", "abcde\r\n", {"abcd", "e\n"}},
        {"a carriage return inside a line", "a\rb\n", {"a\rb\n"}},
        {"a carriage return before another", "a\r\r\n", {"a\r\n"}},
        {"a carriage return at the end of the file", "ab\r", {"ab\r"}},
        {"an empty file", "", {}},
        {"NUL bytes are characters of the line", std::string("a\0\0b\n", 5), {std::string("a\0\0b", 4), "\n"}},
    };
    for (const Case& c : cases) {
        // For "abc\r\nd" the first read uses five bytes of the file but gives four characters, as
        // CR LF counts once, so the line end still fits.
        EXPECT_EQ(piecesOf(c.text, 5), c.pieces) << c.what;
    }
}

TEST(RegularFiles, OnlyRegularFilesOpen) {
    ScratchDir dir;
    dir.write("file.txt", "text");
    // On Linux a plain fopen for reading opens a folder too, so the refusal has to come from a
    // check of the file type.
    std::filesystem::create_directory("folder.txt");
    struct Case {
        const char* path;
        bool opens;
    };
    std::vector<Case> cases = {{"file.txt", true}, {"folder.txt", false}, {"missing.txt", false}};
#ifndef _WIN32
    // A link counts as what it points to, here a regular file, while /dev/null can be read but is
    // a device.
    std::filesystem::create_symlink("file.txt", "link.txt");
    cases.push_back({"link.txt", true});
    cases.push_back({"/dev/null", false});
#endif
    for (const Case& c : cases) {
        FILE* file = openRegularFile(c.path, "rb");
        EXPECT_EQ(file != nullptr, c.opens) << c.path;
        if (file) std::fclose(file);
    }
}

// A name outside the ANSI code page is written whole, opened and listed under itself.
TEST(RegularFiles, ANameOutsideTheAnsiCodePageIsKept) {
    ScratchDir dir;
    const std::string name = "Ľubomír Жанна.txt";
    std::string error;
    ASSERT_TRUE(writeFileWhole(name, "text", 4, error)) << error;
    FILE* file = openRegularFile(name.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char read[8] = {};
    EXPECT_EQ(std::fread(read, 1, sizeof read, file), 4u);
    std::fclose(file);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().u8string());
    // The whole listing is compared, so a second file left under another spelling fails this as a
    // changed name does.
    EXPECT_EQ(names, std::vector<std::string>{name});
}
