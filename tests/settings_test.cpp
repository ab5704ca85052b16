// The settings file: lines split into key and value, and files read into the settings.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "format/settings_file.h"
#include "support/test_support.h"

namespace {

// Runs two tables of file texts through the settings code. The first goes to splitSettingsLine
// through a temporary file, one call per expected line; the second is written as data/init.txt and
// read by readSettings, whose results land in the globals DisplaySettings and UiLanguage. Those
// globals are set back before a case, because keys missing from the file leave the defaults in
// place.
struct SplitCase {
    std::string content;
    std::vector<std::pair<std::string, std::string>> lines;
};

// Spaces and tabs vanish even inside a word, the first '=' starts the value and later ones are
// dropped, and '/' ends what is read of the line. A carriage return stays in the value. An empty
// line still counts as a line, with both parts empty.
TEST(SplitSettingsLine, SplitsEveryLineIntoKeyAndValue) {
    const std::string longKey(120, 'k');
    const SplitCase cases[] = {
        {"width=640\n", {{"width", "640"}}},
        {" wi dth\t= 6 4\t0 \n", {{"width", "640"}}},
        {"a=b=c==d\n", {{"a", "bcd"}}},
        {"width=640/ comment = 5\n/height=480\n", {{"width", "640"}, {"", ""}}},
        {"width=640\r\n", {{"width", "640\r"}}},
        {"\n\nlast=1", {{"", ""}, {"", ""}, {"last", "1"}}},
        {"", {}},
        // A line is cut after 99 characters; the rest comes as the next line.
        {longKey + "=1\n", {{longKey.substr(0, 99), ""}, {longKey.substr(99), "1"}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.content);
        FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fputs(c.content.c_str(), file);
        // Goes back to the start; C also requires a reposition between writing to a stream and
        // reading from it.
        std::rewind(file);
        // Room for the 99 characters of a line and the closing zero.
        char key[100];
        char value[100];
        for (const auto& expected : c.lines) {
            ASSERT_TRUE(splitSettingsLine(file, key, value));
            EXPECT_EQ(key, expected.first);
            EXPECT_EQ(value, expected.second);
        }
        // One more call has to report the end, so extra lines fail the case; for the empty file
        // this is the sole check.
        EXPECT_FALSE(splitSettingsLine(file, key, value));
        std::fclose(file);
    }
}

// The last field is the expected return value of readSettings: whether the user is to be asked.
struct FileCase {
    const char* name;
    bool exists;
    std::string content;
    int width, height, colorbit;
    bool fullscreen, english, ask;
};

// Numbers are read up to the first character that does not fit: "24bits" gives 24, and "wide"
// counts as 0. A size or depth of 0 ends up at the default, -5 is kept, and too large a number
// stops at 2147483647.
TEST(ReadSettings, FilesGiveSettingsAndQuestion) {
    // The first letter of the full screen value decides: Y or A turns it on, N turns it off, M
    // leaves the flag and asks, and digits or nothing change nothing. A later Y sets the flag but
    // does not take back the question. Language 1 is Slovak, 2 changes nothing, and text that is
    // no number gives English.
    const FileCase cases[] = {
        {"no file", false, "", 800, 600, 16, true, true, true},
        {"empty file", true, "", 800, 600, 16, true, true, false},
        {"all keys", true, "width=1024\nheight=768\ncolorbit=32\nfullscreen=no\nlanguage=1\n", 1024, 768, 32,
         false, false, false},
        {"key in two words", true, "fullscreen=N\nfull screen = yes\n", 800, 600, 16, true, true, false},
        {"full screen 'A'", true, "fullscreen=n\nfullscreen=Ano\n", 800, 600, 16, true, true, false},
        {"0 and 1 are no letters", true, "fullscreen=N\nfullscreen=1\nfullscreen=0\n", 800, 600, 16, false,
         true, false},
        {"empty full screen value", true, "fullscreen=N\nfullscreen=\n", 800, 600, 16, false, true, false},
        {"M asks, flag kept", true, "fullscreen=n\nfullscreen = Maybe\n", 800, 600, 16, false, true, true},
        {"M asks even when overridden", true, "fullscreen=m\nfullscreen=y\n", 800, 600, 16, true, true, true},
        {"digits with spaces", true, "width = 1 0 2 4\n", 1024, 600, 16, true, true, false},
        {"comments", true, "width=640 / half of 1280\n/height=480\n", 640, 600, 16, true, true, false},
        {"capitals in keys", true, "WIDTH=640\nHeight=480\nColorBit=24\nLANGUAGE=1\n", 640, 480, 24, true,
         false, false},
        {"language 2 leaves English", true, "language=2\n", 800, 600, 16, true, true, false},
        {"language 2 leaves Slovak", true, "language=1\nlanguage=2\n", 800, 600, 16, true, false, false},
        {"language not a number is English", true, "language=1\nlanguage=sk\n", 800, 600, 16, true, true,
         false},
        {"CR line ends", true, "width=640\r\nheight=480\r\nfullscreen=n\r\nlanguage=1\r\n", 640, 480, 16, false,
         false, false},
        {"empty height, negative width", true, "height=\nwidth=-5\n", -5, 600, 16, true, true, false},
        {"zero sizes replaced", true, "width=0\nheight=0\ncolorbit=0\n", 800, 600, 16, true, true, false},
        {"not a number", true, "width=wide\ncolorbit=24bits\n", 800, 600, 24, true, true, false},
        {"later lines override", true, "width=640\nwidth=320\n", 320, 600, 16, true, true, false},
        {"other keys and empty lines", true, "\n\ndepth=24\n=5\nwidth\n", 800, 600, 16, true, true, false},
        {"tabs", true, "\twidth\t=\t320\t\n", 320, 600, 16, true, true, false},
        {"last line without newline", true, "height=480", 800, 480, 16, true, true, false},
        {"huge number saturates", true, "width=99999999999999999999\n", 2147483647, 600, 16, true, true, false},
        // The comment line fills 99 characters, so its last part is read as a line.
        {"99-character cut", true, "/" + std::string(98, 'x') + "height=480\n", 800, 480, 16, true, true,
         false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that "no file" cannot find the file of an earlier one.
        ScratchDir dir;
        // A missing file asks the user, while an empty one does not, so the two must stay separate
        // cases.
        if (c.exists) dir.write("data/init.txt", c.content);
        DisplaySettings = DisplaySettingsRecord();
        UiLanguage = UiLanguageRecord();
        EXPECT_EQ(readSettings(), c.ask);
        EXPECT_EQ(DisplaySettings.width, c.width);
        EXPECT_EQ(DisplaySettings.height, c.height);
        EXPECT_EQ(DisplaySettings.colorbit, c.colorbit);
        EXPECT_EQ(DisplaySettings.fullscreen, c.fullscreen);
        EXPECT_EQ(UiLanguage.english, c.english);
    }
}

}  // namespace
