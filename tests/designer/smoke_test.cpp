/*
 * Checks that a default builder model starts with two wells.
 */
#include <gtest/gtest.h>
#include "designer/builder_model.hpp"
TEST(Smoke, Builds) {
    studio::BuilderModel m;
    EXPECT_EQ(m.wells.size(), 2u);
}
