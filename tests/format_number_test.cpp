// formatNumber against a table of values, digit counts and the texts they give.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "scene/scene.h"

namespace {

struct NumberCase {
    double value;
    int digits;
    const char* text;
};

const NumberCase Cases[] = {
    {200, 4, "200."},
    {0.2, 4, "0.2"},
    {1234, 4, "1234"},
    {0, 4, "0."},
    {0.05, 4, "5.e-002"},
    {123456789, 8, "1.2345679e+008"},
    {100, 8, "100."},
    // negative values carry a leading minus in both notations
    {-0.2, 4, "-0.2"},
    {-200, 4, "-200."},
    {-0.05, 4, "-5.e-002"},
    {-123456789, 8, "-1.2345679e+008"},
    // rounding up across a power of ten takes the exponent of the rounded value
    {9.9996, 4, "10."},
    {9999.6, 4, "1.e+004"},
    {0.099996, 4, "0.1"},
    {0.0099996, 4, "1.e-002"},
    {99999999.6, 8, "1.e+008"},
    // plain notation rounds to digits - p decimals
    {59.94, 4, "59.94"},
    {59.946, 4, "59.95"},
    {0.5, 4, "0.5"},
    {1, 4, "1."},
    {12345678, 8, "12345678"},
    {1.2346, 4, "1.235"},
    // exponential notation keeps digits - 1 places before trimming
    {12346, 4, "1.235e+004"},
    {0.012346, 4, "1.235e-002"},
    {1e-300, 4, "1.e-300"},
    {15000, 4, "1.5e+004"},
};

TEST(FormatNumber, GivesTheTextOfEveryCase) {
    for (const NumberCase& c : Cases) {
        char buffer[30];
        EXPECT_EQ(std::string(formatNumber(c.value, c.digits, buffer)), c.text)
            << c.value << " with " << c.digits << " digits";
    }
}

TEST(FormatNumber, WritesIntoTheBufferAndReturnsIt) {
    char buffer[30];
    EXPECT_EQ(formatNumber(200, 4, buffer), buffer);
    EXPECT_STREQ(buffer, "200.");
}

// An infinite frame rate (a zero frame time) must still give a short text.
TEST(FormatNumber, NonFiniteValuesStayInsideTheBuffer) {
    char buffer[30];
    EXPECT_STREQ(formatNumber(std::numeric_limits<double>::infinity(), 8, buffer), "inf");
    EXPECT_STREQ(formatNumber(-std::numeric_limits<double>::infinity(), 8, buffer), "-inf");
    EXPECT_STREQ(formatNumber(std::nan(""), 8, buffer), "nan");
}

}  // namespace
