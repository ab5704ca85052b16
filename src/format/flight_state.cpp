// Flight states as words: one table of the fields drives reading, writing and comparing.

#include "format/flight_state.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "format/pose_file.h"

namespace {

// A field is a flag, a choice 0 ... choices - 1, or a number.
struct StateField {
    // The text before the equals sign, used for both reading and writing.
    const char* key;
    // Exactly one of the three member pointers is set in each row of Fields; which one it is
    // decides how the field is compared, read, copied and written.
    bool FlightState::*flag;
    int FlightState::*choice;
    float FlightState::*number;
    // Used for choices only: 3 for fog allows 0, 1 and 2.
    int choices;
};

// A row's position is its bit in StateFields, so the order must agree with the constants in the
// header: fog is row 4 and FogModeField is 16, skybox is row 6 and SkyBoxField is 64. A row
// inserted in the middle would shift the bits of those after it.
const StateField Fields[] = {
    {"light", nullptr, nullptr, &FlightState::lightAngle, 0},
    {"turning", &FlightState::lightTurning, nullptr, nullptr, 0},
    {"lighting", &FlightState::lighting, nullptr, nullptr, 0},
    {"opengl", &FlightState::openGlLighting, nullptr, nullptr, 0},
    {"fog", nullptr, &FlightState::fogMode, nullptr, 3},
    {"density", nullptr, nullptr, &FlightState::fogDensity, 0},
    {"skybox", &FlightState::skyBox, nullptr, nullptr, 0},
    {"wireframe", &FlightState::wireframe, nullptr, nullptr, 0},
    {"culling", &FlightState::culling, nullptr, nullptr, 0},
    {"normals", &FlightState::normals, nullptr, nullptr, 0},
    {"clip", nullptr, nullptr, &FlightState::clipDistance, 0},
    {"ambient", nullptr, nullptr, &FlightState::ambient, 0},
    {"diffuse", nullptr, nullptr, &FlightState::diffuse, 0},
    {"drape", &FlightState::drape, nullptr, nullptr, 0},
    {"far", &FlightState::farTerrain, nullptr, nullptr, 0},
};
const int FieldCount = int(sizeof Fields / sizeof Fields[0]);

bool sameField(const StateField& field, const FlightState& a, const FlightState& b) {
    if (field.flag) return a.*field.flag == b.*field.flag;
    if (field.choice) return a.*field.choice == b.*field.choice;
    // Compares the bits and not the values: 0 and -0 differ, and a NaN equals an identical NaN.
    return std::memcmp(&(a.*field.number), &(b.*field.number), sizeof(float)) == 0;
}

// The state is changed only when the text fits the field.
bool readValue(const StateField& field, const std::string& text, FlightState& state) {
    double value = 0;
    if (!readDecimalNumber(text.c_str(), &value)) return false;
    if (field.number) {
        state.*field.number = float(value);
        return true;
    }
    int limit = field.flag ? 2 : field.choices;
    // Flags and choices must be whole and in range: for fog, 2.5 fails as a fraction and 3 fails
    // the limit.
    if (value != double(int(value)) || value < 0 || value >= limit) return false;
    if (field.flag) state.*field.flag = value == 1;
    else state.*field.choice = int(value);
    return true;
}

}  // namespace

StateFields differingFields(const FlightState& a, const FlightState& b) {
    StateFields fields = 0;
    for (int i = 0; i < FieldCount; ++i)
        if (!sameField(Fields[i], a, b)) fields |= 1u << i;
    return fields;
}

void copyFields(FlightState& into, const FlightState& from, StateFields fields) {
    for (int i = 0; i < FieldCount; ++i) {
        // Fields whose bit is not set keep the value they have in the target.
        if (!(fields & (1u << i))) continue;
        const StateField& field = Fields[i];
        if (field.flag) into.*field.flag = from.*field.flag;
        else if (field.choice) into.*field.choice = from.*field.choice;
        else into.*field.number = from.*field.number;
    }
}

// Words take effect as they are met: a repeated key ends with its last value, and after a failure
// the words before the bad one remain applied. An empty text changes nothing and succeeds.
bool readStateWords(const std::string& words, FlightState& state, std::string& reason) {
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        size_t equals = word.find('=');
        if (equals == std::string::npos) {
            // Quotes at most 24 characters, which keeps the message short however long the word
            // is.
            reason = "the state word \"" + word.substr(0, 24) + "\" is no key=value";
            return false;
        }
        const std::string key = word.substr(0, equals);
        for (const StateField& field : Fields) {
            if (key != field.key) continue;
            if (!readValue(field, word.substr(equals + 1), state)) {
                reason = "\"" + word.substr(0, 24) + "\" is no value of " + key;
                return false;
            }
        }
    }
    return true;
}

std::string stateWords(const FlightState& state, StateFields fields) {
    std::string words;
    for (int i = 0; i < FieldCount; ++i) {
        if (!(fields & (1u << i))) continue;
        const StateField& field = Fields[i];
        char word[64];
        // Nine significant digits are enough to restore a float exactly: the default ambient is
        // written as 0.200000003 and reads back as the same 0.2f.
        if (field.flag) std::snprintf(word, sizeof word, "%s=%d", field.key, state.*field.flag ? 1 : 0);
        else if (field.choice) std::snprintf(word, sizeof word, "%s=%d", field.key, state.*field.choice);
        else std::snprintf(word, sizeof word, "%s=%.9g", field.key, double(state.*field.number));
        // The blank goes only between words, so an empty set of fields gives an empty string.
        words += (words.empty() ? "" : " ") + std::string(word);
    }
    return words;
}
