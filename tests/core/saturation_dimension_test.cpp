#include "core/report_catalog.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

// The view asks the dimension whether an array is a phase saturation: exactly the three phase
// saturations carry it, and it is stored without a label in every unit system, as the saturations
// always were, so no results file changes.
TEST(SaturationDimension, MarksExactlyThePhaseSaturationsAndStoresNoLabel) {
    std::set<std::string> marked;
    for (const zan::ReportArraySpec* spec : zan::report::kAll)
        if (spec->dimension == zan::UnitDimension::Saturation) marked.insert(std::string(spec->name));
    EXPECT_EQ(marked, (std::set<std::string>{"SGAS", "SOIL", "SWAT"}));
    for (const char* name : {"SWAT", "SOIL", "SGAS"}) {
        const zan::ReportArraySpec* spec = zan::report::findByName(name);
        ASSERT_NE(spec, nullptr) << name;
        EXPECT_EQ(spec->dimension, zan::UnitDimension::Saturation) << name;
    }
    for (const char* word : {"FIELD", "SI", "LAB", "METRIC"})
        EXPECT_STREQ(zan::unitLabel(zan::UnitDimension::Saturation, zan::unitSystemForWord(word)), "")
            << word;
    for (const char* notSaturation : {"PORO", "SATNUM", "XCO2", "PRESSURE"}) {
        const zan::ReportArraySpec* spec = zan::report::findByName(notSaturation);
        ASSERT_NE(spec, nullptr) << notSaturation;
        EXPECT_NE(spec->dimension, zan::UnitDimension::Saturation) << notSaturation;
    }
}

}  // namespace
