/*
 * Calls RegisterAllClasses and expects it to report at least one row.
 */
#include <gtest/gtest.h>
#include "registry/binding.h"
TEST(Smoke, Builds) { EXPECT_GT(RegisterAllClasses().rows, 0u); }
