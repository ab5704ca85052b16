// formatNumber: the statistics' number style — plain notation while the decimal
// exponent fits the digits, otherwise one digit, point and "e+000" exponent.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/scene.h"

namespace {

const int NumberTextSize = 30;  // the size of Scene::numberText

// Drops the zeros that end the fraction, keeping the point and any exponent.
void trimFraction(char* text) {
    char* point = std::strchr(text, '.');
    if (!point) return;
    char* exponent = std::strchr(point, 'e');
    char* end = exponent ? exponent : point + std::strlen(point);
    char* lastKept = end;
    while (lastKept > point + 1 && lastKept[-1] == '0') --lastKept;
    std::memmove(lastKept, end, std::strlen(end) + 1);
}

}  // namespace

// value = 0.d1d2... x 10^p after rounding to `digits` significant digits (p = 0 for
// zero); 0 <= p <= digits gives plain notation with digits - p decimals, anything else
// one digit, the point, digits - 1 more and the exponent p - 1 as a sign and three digits.
const char* formatNumber(double value, int digits, char* buffer) {
    if (digits < 1) digits = 1;
    char text[64];
    double magnitude = std::fabs(value);
    const char* sign = value < 0 ? "-" : "";

    if (!std::isfinite(value)) {
        std::snprintf(buffer, NumberTextSize, "%s%s", sign, std::isnan(value) ? "nan" : "inf");
        return buffer;
    }

    int p = 0;
    char mantissa[64] = "0";
    if (magnitude != 0) {
        // %e rounds first, so a value that rounds up to the next power of ten
        // gets the exponent of its rounded form.
        std::snprintf(text, sizeof text, "%.*e", digits - 1, magnitude);
        char* exponent = std::strchr(text, 'e');
        p = std::atoi(exponent + 1) + 1;
        *exponent = '\0';
        std::memcpy(mantissa, text, sizeof text);
    }

    if (p >= 0 && p <= digits) {
        std::snprintf(text, sizeof text, "%.*f", digits - p, magnitude);
        if (digits - p > 0) trimFraction(text);
    } else {
        if (!std::strchr(mantissa, '.')) std::strcat(mantissa, ".");
        int shown = p - 1;
        std::snprintf(text, sizeof text, "%se%c%03d", mantissa, shown < 0 ? '-' : '+', std::abs(shown));
        trimFraction(text);
    }
    std::snprintf(buffer, NumberTextSize, "%s%.*s", sign, NumberTextSize - 2, text);
    return buffer;
}
