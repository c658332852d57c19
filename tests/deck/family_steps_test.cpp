#include <gtest/gtest.h>

#include <string>

#include "core/model_family.hpp"
#include "deck/family_steps.hpp"

namespace zan::family_steps_test {

using deckread::FamilyDeckSteps;

// Every family finds the steps of its own component input, and only the families whose input is
// more than phase tables have steps at all.
TEST(FamilyDeckSteps, EveryFamilyFindsTheStepsOfItsComponentInput) {
    for (const ModelTraits& t : kModelTraits) {
        const std::string what = t.words[0];
        const FamilyDeckSteps& steps = deckread::familyDeckSteps(t.family);
        EXPECT_EQ(steps.components, t.components) << what;
        const bool anyStep = steps.readModelLine != nullptr || steps.readComponentKeyword != nullptr ||
                             steps.completeComponents != nullptr || steps.completeWithWells != nullptr ||
                             steps.componentKeywords != nullptr || steps.rockFluidKeywords != nullptr ||
                             steps.readInitialKeyword != nullptr;
        EXPECT_EQ(anyStep, t.components != ComponentInput::Phases) << what;
        // An input that leaves the general component keywords reads its own, and one whose own
        // tables are refused elsewhere lists them in the catalogue.
        EXPECT_TRUE(steps.generalKeywords || steps.readComponentKeyword != nullptr) << what;
        EXPECT_TRUE(steps.keywordsElsewhere == nullptr || steps.componentKeywords != nullptr) << what;
        // A component input completes once, either on its own or with the finished wells.
        EXPECT_FALSE(steps.completeComponents != nullptr && steps.completeWithWells != nullptr) << what;
    }
}

}  // namespace zan::family_steps_test
