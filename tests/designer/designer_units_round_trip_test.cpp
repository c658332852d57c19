// Every example model converted to another unit system and back gives every number back to
// 1e-12 relative and every other character of its stored form unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/builder_model.hpp"
#include "designer/example_models.hpp"
#include "designer/model_difference.hpp"

using designer_test::modelDifference;
using studio::BuilderModel;

namespace {

BuilderModel convertedTo(BuilderModel m, const std::string& target) {
    std::vector<std::string> notes;
    std::string error;
    EXPECT_TRUE(m.convertUnits(target, notes, error)) << error;
    EXPECT_EQ(std::string(studio::word(m.units)), target);
    return m;
}

}  // namespace

TEST(UnitsRoundTrip, EveryExampleThereAndBack) {
    // The system the example is relabelled to, and the one converted to and back from.
    const struct {
        const char *start, *via;
    } trips[] = {{"FIELD", "METRIC"}, {"FIELD", "SI"}, {"METRIC", "FIELD"}, {"SI", "FIELD"}};
    for (const std::string& name : studio::exampleNames()) {
        for (const auto& trip : trips) {
            BuilderModel start = studio::exampleModel(name);
            start.units = *studio::parseChoice<studio::ModelUnits>(trip.start);
            const BuilderModel there = convertedTo(start, trip.via);
            EXPECT_NE(there.grid.di, start.grid.di) << name << ": cell sizes are lengths";
            const BuilderModel back = convertedTo(there, trip.start);
            EXPECT_EQ(modelDifference(start, back), "") << name << ": " << trip.start << " -> " << trip.via;
        }
    }
}

TEST(UnitsRoundTrip, DifferenceSeesAChangedNumberOrText) {
    const BuilderModel a = studio::exampleModel("Polymer flood");
    const struct {
        void (*edit)(BuilderModel&);
        bool same;
    } cases[] = {
        {[](BuilderModel&) {}, true},
        {[](BuilderModel& m) { m.grid.di.back() *= 1 + 1e-14; }, true},
        {[](BuilderModel& m) { m.grid.di.back() *= 1 + 1e-9; }, false},
        {[](BuilderModel& m) { m.extra[2] += "*TRES 80\n"; }, false},
        {[](BuilderModel& m) { m.schedule.wells[0].name += "X"; }, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        BuilderModel b = a;
        cases[i].edit(b);
        EXPECT_EQ(modelDifference(a, b).empty(), cases[i].same) << "case " << i;
    }
}
