/*
 * Includes the layout header and runs one test that always passes.
 */
#include <gtest/gtest.h>
#include "tools/layout.h"
TEST(Report, Placeholder) { EXPECT_TRUE(true); }
