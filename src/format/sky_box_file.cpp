// Everything but 3DFACE entities is skipped by a whole-line scan that does not pair
// group codes with values.

#include "format/sky_box_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/input_file.h"

const char* const SkyBoxUnopened = "the sky box file cannot be opened";
const char* const SkyBoxBadStart = "Chybny zaciatok suboru";
const char* const SkyBoxEarlyEnd = "Predcasny koniec suboru.";
const char* const SkyBoxNoRoom = "Nie je miesto pre dalsie levely";

namespace {

const int GroupCodeLineSize = 10;  // at most 9 characters
const int NumberLineSize = 30;     // at most 29 characters
// With its terminator this fills SkyBoxFileLayer::name exactly; namedLayer copies all 32 bytes, so
// the two sizes must change together.
const int NameLength = 31;

// Removes spaces and line ends wherever they stand.
void stripSpacesAndLineEnds(char* line) {
    // Works in place: out never gets ahead of in, so no character is overwritten before it is
    // read. Tabs stay.
    char* out = line;
    for (const char* in = line; *in; ++in)
        if (*in != ' ' && *in != '\r' && *in != '\n') *out++ = *in;
    *out = '\0';
}

// The order of the corners decides which way the normal points: (0,0,0), (1,0,0), (1,1,0) give u =
// (1,0,0), v = (0,1,0) and the normal (0,0,1). The fourth corner has no say.
Vec3 faceNormal(const SkyFace& face) {
    Vec3 u = face.corners[1] - face.corners[0];
    Vec3 v = face.corners[2] - face.corners[1];
    return normalize(cross(u, v));
}

// Each line reader sets the reason when the file ends early and returns false.
struct SkyBoxReader {
    FILE* file;
    // The caller's object, filled directly, so faces stored before a failure stay in it.
    SkyBoxFile& result;
    std::string& reason;
    // The current line, shared by the methods: readLineUntil leaves its match here, and readFace
    // and read decide by it what comes next.
    char line[100] = {};  // at most 99 characters
    int groupCode = 0;

    bool earlyEnd() {
        reason = SkyBoxEarlyEnd;
        return false;
    }

    bool readGroupCode() {
        char text[GroupCodeLineSize];
        if (!readTextLine(file, text, sizeof text)) return earlyEnd();
        groupCode = std::atoi(text);
        return true;
    }

    bool readLine() {
        if (!readTextLine(file, line, sizeof line)) return earlyEnd();
        stripSpacesAndLineEnds(line);
        return true;
    }

    bool readNumber(float& value) {
        char text[NumberLineSize];
        if (!readTextLine(file, text, sizeof text)) return earlyEnd();
        value = static_cast<float>(std::atof(text));
        return true;
    }

    // Reads lines until one equals `first` or (when given) `second`.
    bool readLineUntil(const char* first, const char* second) {
        // Reads before it compares, so a line already held is not tested; a caller that cares, as
        // read does, must test it first.
        do {
            if (!readLine()) return false;
        } while (!isLine(line, first) && !(second && isLine(line, second)));
        return true;
    }

    // The slot already named `name`, else the first free slot, named now; null when full.
    SkyBoxFileLayer* namedLayer(const char* name) {
        // Zero-filled, so the cut name is always terminated. Names that agree in their first 31
        // characters share a slot.
        char cut[NameLength + 1] = {};
        std::memcpy(cut, name, std::min(std::strlen(name), size_t(NameLength)));
        for (SkyBoxFileLayer& layer : result.layers)
            if (layer.named && isLine(layer.name, cut)) return &layer;
        // A slot holding faces without a layer has a count above 0 and is therefore not taken over
        // by a name.
        for (SkyBoxFileLayer& layer : result.layers) {
            if (layer.faceCount == 0) {
                std::memcpy(layer.name, cut, sizeof cut);
                layer.named = true;
                return &layer;
            }
        }
        return nullptr;
    }

    // Slots are taken from the front, so the first without a name is the one already shared by
    // such faces, or else the first free one. With "a" in slot 0 and unnamed faces in slot 1, "b"
    // goes to slot 2 and later unnamed faces still find slot 1.
    SkyBoxFileLayer* unnamedLayer() {
        for (SkyBoxFileLayer& layer : result.layers)
            if (!layer.named) return &layer;
        return nullptr;
    }

    bool noRoom() {
        reason = SkyBoxNoRoom;
        return false;
    }

    // The current line is "3DFACE". On return it is the last group-code line read.
    bool readFace() {
        // Whichever comes first decides: "8" announces a layer name on the next line, while "10"
        // means the coordinates begin and the face has no layer.
        if (!readLineUntil("8", "10")) return false;
        SkyBoxFileLayer* layer = nullptr;
        if (isLine(line, "8")) {
            if (!readLine()) return false;
            layer = namedLayer(line);
            if (!layer) return noRoom();
            // Skips whatever stands between the layer and the first x. Both branches end with "10"
            // as the current line, which is why the loop below reads no code line for i = 0.
            if (!readLineUntil("10", nullptr)) return false;
        } else {
            layer = unnamedLayer();
            if (!layer) return noRoom();
        }
        // Coordinates 10, 20, 30, 11, ... 33 by position: a code line before all but the first.
        SkyFace face{};
        // i / 3 picks the corner and i % 3 the axis: i = 7 is the y of corners[2], group 22. The
        // code lines are read past without being compared.
        for (int i = 0; i < 12; ++i) {
            if (i > 0 && !readLine()) return false;
            Vec3& corner = face.corners[i / 3];
            float& coordinate = i % 3 == 0 ? corner.x : i % 3 == 1 ? corner.y : corner.z;
            if (!readNumber(coordinate)) return false;
        }
        face.normal = faceNormal(face);
        // Count and list grow together, and only once all twelve coordinates are in, so a face cut
        // short is not stored.
        ++layer->faceCount;
        layer->faces.push_back(face);
        return true;
    }

    // Checks the opening pair, 0 and SECTION, then alternates between scanning for the next entity
    // and reading it, until EOF or a failure.
    bool read() {
        if (!readGroupCode() || !readLine()) return false;
        if (groupCode != 0 || !isLine(line, "SECTION")) {
            reason = SkyBoxBadStart;
            return false;
        }
        for (;;) {
            if (!isLine(line, "3DFACE") && !readLineUntil("3DFACE", "EOF")) {
                // The file ran out while scanning, not inside a face: the result is still false
                // with the early-end reason, but betweenFaces tells the caller that the stored
                // faces are whole. A failure in readFace leaves it unset.
                result.betweenFaces = true;
                return false;
            }
            if (isLine(line, "EOF")) {
                result.betweenFaces = true;
                return true;
            }
            if (!readFace()) return false;
        }
    }
};

std::string coordinateText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value + 0.0);  // no "-0.0"
    return text;
}

// A group is two lines, the code and then its value: 8 and "front_jpg" give "8\nfront_jpg\n".
void appendGroup(std::string& out, int code, const std::string& value) {
    out += std::to_string(code) + "\n" + value + "\n";
}

}  // namespace

// Adds to file without clearing it, so it expects a fresh SkyBoxFile.
bool readSkyBoxFile(const char* path, SkyBoxFile& file, std::string& reason) {
    FILE* opened = openRegularFile(path, "r");
    if (!opened) {
        reason = SkyBoxUnopened;
        return false;
    }
    SkyBoxReader reader{opened, file, reason};
    const bool ok = reader.read();
    std::fclose(opened);
    return ok;
}

std::string skyBoxFileText(const std::vector<SkyBoxFace>& faces) {
    std::string out;
    appendGroup(out, 0, "SECTION");
    appendGroup(out, 2, "ENTITIES");
    for (const SkyBoxFace& face : faces) {
        appendGroup(out, 0, "3DFACE");
        // The layer must precede the coordinates: readFace stops at the first "8" or "10" and
        // would otherwise take the face as having no layer.
        appendGroup(out, 8, face.layer);
        // Corner 2 gets the codes 12, 22 and 32. The reader goes by position, so x, y, z must keep
        // this order.
        for (int corner = 0; corner < 4; ++corner) {
            appendGroup(out, 10 + corner, coordinateText(face.corners[corner][0]));
            appendGroup(out, 20 + corner, coordinateText(face.corners[corner][1]));
            appendGroup(out, 30 + corner, coordinateText(face.corners[corner][2]));
        }
    }
    appendGroup(out, 0, "ENDSEC");
    // Without this line readSkyBoxFile would report an early end after the last face.
    appendGroup(out, 0, "EOF");
    return out;
}
