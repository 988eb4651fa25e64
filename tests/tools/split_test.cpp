/*
 * Passes whenever tools/layout.h compiles here and the test program links and runs.
 */
#include <gtest/gtest.h>
#include "tools/layout.h"
TEST(Split, Placeholder) { EXPECT_TRUE(true); }
