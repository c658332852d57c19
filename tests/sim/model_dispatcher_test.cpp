// The model dispatcher: equations per cell of every family, the supported ranges and the refusals of
// families and options whose run drivers this build does not include.
#include "sim/model_dispatcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/dispatch_sizes.hpp"
#include "support/error_of.hpp"

namespace {

using zan::CaseSpec;
using zan::ModelFamily;
using zan::testing::errorOf;

// A case of one model kind with the black-oil process options.
struct Options {
    zan::ModelFamily kind = zan::ModelFamily::BlackOil;
    bool polymer = false;
    bool surfactant = false;
    bool alkaline = false;
    bool meor = false;
    bool thermal = false;
};

CaseSpec caseWith(const Options& o) {
    CaseSpec c;
    c.fluid.modelKind = o.kind;
    c.fluid.polymer.enabled = o.polymer;
    c.fluid.surfactant.enabled = o.surfactant;
    c.fluid.alkaline.enabled = o.alkaline;
    c.fluid.meor.enabled = o.meor;
    c.energyEquation = o.thermal;
    return c;
}

CaseSpec compositional(std::size_t components, bool water) {
    CaseSpec c;
    c.fluid.modelKind = zan::ModelFamily::Compositional;
    c.fluid.eos.components.resize(components);
    c.fluid.eos.waterPresent = water;
    return c;
}

CaseSpec kvThermal(std::size_t components) {
    CaseSpec c;
    c.fluid.modelKind = zan::ModelFamily::KvThermal;
    c.fluid.kvThermal.components.resize(components);
    return c;
}

CaseSpec starsChem(std::size_t components) {
    CaseSpec c;
    c.fluid.modelKind = zan::ModelFamily::StarsChem;
    c.fluid.starsChem.components.resize(components);
    return c;
}

CaseSpec co2Store(bool thermal) {
    CaseSpec c;
    c.fluid.modelKind = zan::ModelFamily::Co2Storage;
    c.energyEquation = thermal;
    return c;
}

TEST(ModelDispatcher, BlackOilFamilyEquationCount) {
    struct Case {
        const char* what;
        Options options;
        int geochem;
        int n;
    };
    const std::vector<Case> cases = {
        {"black oil", {}, 0, 3},
        {"oil-water", {zan::ModelFamily::OilWater}, 0, 2},
        {"black oil + polymer", {zan::ModelFamily::BlackOil, true}, 0, 4},
        {"oil-water + polymer", {zan::ModelFamily::OilWater, true}, 0, 3},
        {"oil-water + surfactant", {zan::ModelFamily::OilWater, false, true}, 0, 3},
        {"oil-water + surfactant + alkaline", {zan::ModelFamily::OilWater, false, true, true}, 0, 4},
        {"black oil + polymer + surfactant + alkaline", {zan::ModelFamily::BlackOil, true, true, true}, 0, 6},
        {"... + MEOR", {zan::ModelFamily::BlackOil, true, true, true, true}, 0, 12},
        {"... + MEOR + thermal", {zan::ModelFamily::BlackOil, true, true, true, true, true}, 0, 13},
        {"oil-water + MEOR", {zan::ModelFamily::OilWater, false, false, false, true}, 0, 8},
        {"oil-water + thermal", {zan::ModelFamily::OilWater, false, false, false, false, true}, 0, 3},
        {"oil-water + geochemistry 4 + 2", {zan::ModelFamily::OilWater}, 6, 8},
        {"black oil + alkaline + geochemistry 3 + 1", {zan::ModelFamily::BlackOil, false, false, true}, 4, 8},
        {"model kind outside 0..6 counts as oil-water", {static_cast<ModelFamily>(9)}, 0, 2},
        {"negative model kind", {static_cast<ModelFamily>(-1), true}, 0, 3},
    };
    for (const Case& c : cases) {
        const CaseSpec spec = caseWith(c.options);
        EXPECT_EQ(zan::blackOilEquationCount(spec, c.geochem), c.n) << c.what;
        const zan::ModelChoice choice = zan::chooseModel(spec, c.geochem);
        EXPECT_EQ(zan::modelTraits(choice.family).driver, ModelFamily::BlackOil) << c.what;
        EXPECT_EQ(zan::familyTraits(choice.family).driver(choice.n),
                  zan::familyTraits(ModelFamily::BlackOil).driver(choice.n))
            << c.what;
        EXPECT_EQ(choice.n, c.n) << c.what;
    }
}

TEST(ModelDispatcher, BlackOilDriversCoverTwoToFourteen) {
    for (int n = -1; n <= 16; ++n) EXPECT_EQ(zan::hasBlackOilDriver(n), n >= 2 && n <= 14) << n;

    // Every process on, with geochemistry: 13 + the runtime's counts.
    const CaseSpec all = caseWith({zan::ModelFamily::BlackOil, true, true, true, true, true});
    EXPECT_EQ(zan::chooseModel(all, 1).n, 14);
    EXPECT_EQ(errorOf([&] { zan::chooseModel(all, 2); }), "unsupported number of equations per cell (15)");
    EXPECT_EQ(errorOf([&] { zan::chooseModel(all, 7); }), "unsupported number of equations per cell (20)");
}

TEST(ModelDispatcher, RefusalNamesTheCountAndTheOption) {
    // A development build with N = 3 and 4 only.
    const std::vector<int> narrowed = {3, 4};
    struct Case {
        int n;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {3, ""},
        {4, ""},
        {2,
         "this build leaves out the black-oil run driver for N = 2 equations per cell: configure with "
         "-DZAN_N_LIST including 2 (or without ZAN_N_LIST for all of them)"},
        {14,
         "this build leaves out the black-oil run driver for N = 14 equations per cell: configure with "
         "-DZAN_N_LIST including 14 (or without ZAN_N_LIST for all of them)"},
        {1, "unsupported number of equations per cell (1)"},
        {15, "unsupported number of equations per cell (15)"},
    };
    for (const Case& c : cases) EXPECT_EQ(zan::blackOilDriverRefusal(c.n, narrowed), c.refusal) << c.n;

    // This build: every built count is accepted, every supported one it left out is refused by name.
    EXPECT_EQ(zan::blackOilDriverRefusal(15), "unsupported number of equations per cell (15)");
    for (const int n : zan::kBlackOilSupportedSizes) {
        if (zan::hasBlackOilDriver(n)) {
            EXPECT_EQ(zan::blackOilDriverRefusal(n), "") << n;
            continue;
        }
        const std::string refusal = zan::blackOilDriverRefusal(n);
        EXPECT_NE(refusal.find("N = " + std::to_string(n) + " "), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("-DZAN_N_LIST"), std::string::npos) << refusal;
    }
    if (!zan::hasBlackOilDriver(2)) {
        const CaseSpec oilWater = caseWith({zan::ModelFamily::OilWater});
        EXPECT_EQ(errorOf([&] { zan::chooseModel(oilWater, 0); }), zan::blackOilDriverRefusal(2));
    }
}

// A build whose ZAN_N_LIST leaves out 2 once failed to link zansim (the CO2-storage driver used N = 2
// unconditionally); every family now refuses a left-out N at run time, naming it.
TEST(ModelDispatcher, LeftOutDriversAreRefusedByFamilyAndCount) {
    struct Case {
        const char* driver;
        int n;
        const char* unit;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"CO2-storage", 2, "equations per cell",
         "this build leaves out the CO2-storage run driver for N = 2 equations per cell: configure with "
         "-DZAN_N_LIST including 2 (or without ZAN_N_LIST for all of them)"},
        {"thermal CO2-storage", 3, "equations per cell",
         "this build leaves out the thermal CO2-storage run driver for N = 3 equations per cell: configure "
         "with -DZAN_N_LIST including 3 (or without ZAN_N_LIST for all of them)"},
        {"steam", 3, "equations per cell",
         "this build leaves out the steam run driver for N = 3 equations per cell: configure with "
         "-DZAN_N_LIST including 3 (or without ZAN_N_LIST for all of them)"},
        {"STARS-type", 5, "components",
         "this build leaves out the STARS-type run driver for N = 5 components: configure with "
         "-DZAN_N_LIST including 5 (or without ZAN_N_LIST for all of them)"},
    };
    for (const Case& c : cases) EXPECT_EQ(zan::driverLeftOut(c.driver, c.n, c.unit), c.refusal) << c.driver;
    // This build has every cell model the families use.
    for (const int n : zan::kBlackOilSupportedSizes)
        EXPECT_EQ(zan::hasCellModelFor(n), zan::hasBlackOilDriver(n));
}

TEST(ModelDispatcher, OtherFamiliesEquationCountsAndRanges) {
    struct Case {
        const char* what;
        CaseSpec spec;
        ModelFamily family;
        int n;              // expected N when accepted
        std::string error;  // expected message when refused
    };
    const std::string compositionalRange = "compositional: 2..10 equations per cell supported in this build";
    const std::vector<Case> cases = {
        {"9 EOS components + water", compositional(9, true), ModelFamily::Compositional, 10, ""},
        {"10 EOS components + water", compositional(10, true), ModelFamily::Compositional, 0,
         compositionalRange},
        {"10 EOS components, *NOWATER", compositional(10, false), ModelFamily::Compositional, 10, ""},
        {"1 EOS component + water", compositional(1, true), ModelFamily::Compositional, 2, ""},
        {"1 EOS component, *NOWATER", compositional(1, false), ModelFamily::Compositional, 0,
         compositionalRange},
        {"K-value 2 components", kvThermal(2), ModelFamily::KvThermal, 3, ""},
        {"K-value 6 components", kvThermal(6), ModelFamily::KvThermal, 7, ""},
        {"K-value 7 components", kvThermal(7), ModelFamily::KvThermal, 0, "*KVTHERMAL: 2..6 components"},
        {"K-value 1 component", kvThermal(1), ModelFamily::KvThermal, 0, "*KVTHERMAL: 2..6 components"},
        {"STARS-type 2 components", starsChem(2), ModelFamily::StarsChem, 2, ""},
        {"STARS-type 7 components", starsChem(7), ModelFamily::StarsChem, 7, ""},
        {"STARS-type 8 components", starsChem(8), ModelFamily::StarsChem, 0,
         "*MODEL *STARSCHEM: 2..7 components"},
        {"STARS-type 1 component", starsChem(1), ModelFamily::StarsChem, 0,
         "*MODEL *STARSCHEM: 2..7 components"},
        {"CO2 storage", co2Store(false), ModelFamily::Co2Storage, 2, ""},
        {"CO2 storage, thermal", co2Store(true), ModelFamily::Co2Storage, 3, ""},
        {"steam", caseWith({zan::ModelFamily::Steam}), ModelFamily::Steam, 3, ""},
    };
    for (const Case& c : cases) {
        if (!c.error.empty()) {
            EXPECT_EQ(errorOf([&] { zan::chooseModel(c.spec, 0); }), c.error) << c.what;
            continue;
        }
        const zan::ModelChoice choice = zan::chooseModel(c.spec, 0);
        EXPECT_EQ(choice.family, c.family) << c.what;
        EXPECT_EQ(choice.n, c.n) << c.what;
    }
}

TEST(ModelDispatcher, RefusesFamiliesWithoutARunDriver) {
    // The refusals come before anything of the grid or the cells is touched.
    const zan::Grid grid;
    const std::vector<zan::CellStatic> cells;
    const zan::RunOptions options;
    CaseSpec geochem = caseWith({zan::ModelFamily::OilWater});
    geochem.fluid.geochem.enabled = true;
    struct Case {
        CaseSpec spec;
        std::string error;
    };
    const std::vector<Case> cases = {
        // The compositional route reaches its driver, whose fluid checks the EOS input first.
        {compositional(4, true), "EOS: component  needs Tc, Pc, Mw > 0"},
        {compositional(12, true), "compositional: 2..10 equations per cell supported in this build"},
        // The K-value route reaches its driver, whose fluid checks the components first.
        {kvThermal(3), "*MODEL *KVTHERMAL: component 1 must be water"},
        {kvThermal(8), "*KVTHERMAL: 2..6 components"},
        // The STARS-type driver is reached: its fluid refuses components without molar masses.
        {starsChem(3), "*MODEL *STARSCHEM: *CMM of '' must be > 0"},
        // The runtime is built first: without *GCDATABASE the database path is empty.
        {geochem, "phreeqc: cannot open "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { zan::dispatchModel(c.spec, grid, cells, options); }), c.error);

    // Steam cases reach the steam run driver, whose fluid wants thermal data; *GEOCHEM belongs to the
    // black-oil family only and plays no part there.
    CaseSpec steam = caseWith({zan::ModelFamily::Steam});
    steam.fluid.pvtRegions.resize(1);
    const std::string noThermal = "*MODEL *STEAM: *THERMAL with *SPECHEAT (oil column) required";
    EXPECT_EQ(errorOf([&] { zan::dispatchModel(steam, grid, cells, options); }), noThermal);
    steam.fluid.geochem.enabled = true;
    EXPECT_EQ(errorOf([&] { zan::dispatchModel(steam, grid, cells, options); }), noThermal);
}

// Every family has one record: its sizes are core's range, and this full build has a run driver for
// every N of the range, in increasing order, each reached through the record.
TEST(ModelDispatcher, EveryFamilyRecordCoversItsRange) {
    for (const zan::ModelTraits& model : zan::kModelTraits) {
        const ModelFamily family = model.family;
        const zan::ModelFamilyTraits& traits = zan::familyTraits(family);
        EXPECT_EQ(traits.family, family) << traits.name;
        EXPECT_EQ(traits.sizes.least, zan::familySizes(family).least) << traits.name;
        EXPECT_EQ(traits.sizes.most, zan::familySizes(family).most) << traits.name;
        ASSERT_EQ(traits.drivers.size(), static_cast<std::size_t>(traits.sizes.most - traits.sizes.least + 1))
            << traits.name;
        for (std::size_t i = 0; i < traits.drivers.size(); ++i) {
            EXPECT_EQ(traits.drivers[i].n, traits.sizes.least + static_cast<int>(i)) << traits.name;
            EXPECT_NE(traits.drivers[i].run, nullptr) << traits.name;
            EXPECT_EQ(traits.driver(traits.drivers[i].n), traits.drivers[i].run) << traits.name;
            EXPECT_EQ(zan::driverRefusal(traits, traits.drivers[i].n), "") << traits.name;
        }
        EXPECT_EQ(traits.driver(traits.sizes.most + 1), nullptr) << traits.name;
        EXPECT_EQ(traits.driver(traits.sizes.least - 1), nullptr) << traits.name;
    }
}

// A development build that leaves a family's N out refuses it with that family's own text.
TEST(ModelDispatcher, NarrowedBuildRefusesByFamilyRecord) {
    struct Case {
        ModelFamily family;
        int n;
        const char* refusal;
    };
    const std::string option = ": configure with -DZAN_N_LIST including ";
    const std::vector<Case> cases = {
        {ModelFamily::Compositional, 10,
         "this build leaves out the compositional run driver for N = 10 equations per cell"},
        {ModelFamily::Co2Storage, 2,
         "this build leaves out the CO2-storage run driver for N = 2 equations per cell"},
        {ModelFamily::Co2Storage, 3,
         "this build leaves out the thermal CO2-storage run driver for N = 3 equations per cell"},
        {ModelFamily::Steam, 3, "this build leaves out the steam run driver for N = 3 equations per cell"},
        {ModelFamily::KvThermal, 7,
         "this build leaves out the K-value thermal run driver for N = 7 equations per cell"},
        {ModelFamily::StarsChem, 5, "this build leaves out the STARS-type run driver for N = 5 components"},
        {ModelFamily::BlackOil, 14,
         "this build leaves out the black-oil run driver for N = 14 equations per cell"},
    };
    const std::vector<int> none;
    for (const Case& c : cases) {
        const std::string n = std::to_string(c.n);
        EXPECT_EQ(zan::driverRefusal(zan::familyTraits(c.family), c.n, none),
                  c.refusal + option + n + " (or without ZAN_N_LIST for all of them)");
    }
    // Outside the family's range the count itself is unsupported.
    EXPECT_EQ(zan::driverRefusal(zan::familyTraits(ModelFamily::Steam), 4, none),
              "unsupported number of equations per cell (4)");
}

// The deck's component-count messages state the same range as the family records.
TEST(ModelDispatcher, RangeMessagesFollowTheFamilyRanges) {
    const zan::FamilySizes kv = zan::familySizes(ModelFamily::KvThermal);
    const zan::FamilySizes stars = zan::familySizes(ModelFamily::StarsChem);
    const zan::FamilySizes comp = zan::familySizes(ModelFamily::Compositional);
    EXPECT_EQ(
        errorOf([&] { zan::chooseModel(kvThermal(static_cast<std::size_t>(kv.most)), 0); }),
        "*KVTHERMAL: " + std::to_string(kv.least - 1) + ".." + std::to_string(kv.most - 1) + " components");
    EXPECT_EQ(errorOf([&] { zan::chooseModel(starsChem(static_cast<std::size_t>(stars.most + 1)), 0); }),
              "*MODEL *STARSCHEM: " + std::to_string(stars.least) + ".." + std::to_string(stars.most) +
                  " components");
    EXPECT_EQ(errorOf([&] { zan::chooseModel(compositional(static_cast<std::size_t>(comp.most), true), 0); }),
              "compositional: " + std::to_string(comp.least) + ".." + std::to_string(comp.most) +
                  " equations per cell supported in this build");
}

}  // namespace
