// A test fixture base whose tests share one GL context, made before the first test of
// the suite and closed after the last.
#pragma once

#include <gtest/gtest.h>

#include "support/test_support.h"

// A shown window per test would make a suite slow; its tests share one of 800 x 600.
// Whether it was made is each fixture's SetUp check (context->ok()).
class SharedGlContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { context = new GlContext(); }
    static void TearDownTestSuite() {
        delete context;
        context = nullptr;
    }

    static inline GlContext* context = nullptr;
};
