// The chemical-flood record: defaults, construction from a case (component indices, reference
// values, residual scales) and every check with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/case_spec.hpp"
#include "grid/cell_static.hpp"
#include "model/chem_flood_setup.hpp"
#include "model/model_fixture.hpp"

namespace zan {
namespace chem_flood_setup_test {

// The message of any standard exception an action raises, or "(no error)".
std::string messageOf(const std::function<void()>& f) {
    // Returning a fixed text on success lets passing and failing cases share one table and one
    // comparison. Anything not derived from std::exception escapes and fails the test.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Both columns are taken as given, so the caller must keep them equally long.
Table curve(std::vector<double> x, std::vector<double> y) {
    Table t;
    t.x = std::move(x);
    t.y = std::move(y);
    return t;
}

using modeltest::validPolymer;
using modeltest::validSurfactant;

// A record that passes with surfactant and polymer both on; the cases below each alter it to reach
// one message. It uses *ADSORP and leaves *ALKADS empty because the two exclude each other. A
// single entry per list is enough for any number of rock types.
AlkalineSpec validAlkaline() {
    AlkalineSpec a;
    a.enabled = true;
    a.langmuir = {AlkalineLangmuir{1e-3, 2.0, 1.0, 0.0, 0.0}};
    a.rockAdsorptionIndex = {1};
    a.iftMultiplierTables = {curve({0.0, 1.0}, {1.0, 0.5})};
    a.surfactantAdsorptionFactor = {curve({0.0, 1.0}, {1.0, 0.8})};
    a.polymerAdsorptionFactor = {curve({0.0, 1.0}, {1.0, 0.9})};
    return a;
}

// The regions differ on purpose: only region 0 is given a density and the viscosities are unequal,
// so a value taken from the wrong region shows up in the comparison.
CaseSpec chemicalCase() {
    CaseSpec c;
    c.fluid.pvtRegions.resize(2);
    c.fluid.pvtRegions[0].waterDensity = 1020.0;
    c.fluid.pvtRegions[0].water.viscosityRef = 5e-4;
    c.fluid.pvtRegions[1].water.viscosityRef = 7e-4;
    return c;
}

TEST(ChemFloodSetup, DefaultRecordHasEveryProcessOff) {
    const ChemFloodSetup s;
    EXPECT_FALSE(s.polymer.enabled || s.surfactant.enabled || s.alkaline.enabled || s.meor.enabled);
    // An index of -1 marks a process without a component. A record that enables a process but
    // keeps -1 is refused at installation.
    EXPECT_EQ(s.polymerIndex, -1);
    EXPECT_EQ(s.surfactantIndex, -1);
    EXPECT_EQ(s.alkalineIndex, -1);
    EXPECT_EQ(s.meorIndex, -1);
    EXPECT_EQ(s.waterDensity, 1000.0);
    EXPECT_EQ(s.surfactantScale, 1.0);
    EXPECT_EQ(s.alkalineScale, 1.0);
    // Scales start at 1 and not 0, so a process without a known concentration leaves residuals
    // unscaled.
    for (double scale : s.meorScales) EXPECT_EQ(scale, 1.0);
    EXPECT_FALSE(s.geochem);
    EXPECT_FALSE(s.stars);
    // Defaults of the process inputs the checks rely on.
    EXPECT_EQ(s.polymer.maxConcentration, 1.0);
    EXPECT_EQ(s.polymer.mixingParameter, 1.0);
    EXPECT_EQ(s.polymer.rockDensity, 2650.0);
    EXPECT_TRUE(s.polymer.desorption);
    EXPECT_TRUE(std::isinf(s.meor.rhoBiofilm));
    EXPECT_NO_THROW(s.checkPolymer());
    // With every process off the installation check passes even with gas and an empty cell list,
    // since no check applies.
    EXPECT_NO_THROW(checkChemFloodInstall(s, 3, 3, true, 1, {}));
}

// Components are handed out from the first free index, here 3, in the order polymer, surfactant,
// alkaline. A disabled process takes no place: with the surfactant off, polymer gets 3 and
// alkaline 4, not 5.
TEST(ChemFloodSetup, EnabledProcessesTakeConsecutiveComponents) {
    struct Case {
        bool polymer, surfactant, alkaline;
        int polymerIndex, surfactantIndex, alkalineIndex;
    };
    const std::vector<Case> cases = {
        {true, true, true, 3, 4, 5},
        {false, true, true, -1, 3, 4},
        {true, false, true, 3, -1, 4},
        {false, false, false, -1, -1, -1},
    };
    for (const Case& k : cases) {
        CaseSpec c = chemicalCase();
        c.fluid.polymer.enabled = k.polymer;
        c.fluid.surfactant.enabled = k.surfactant;
        c.fluid.alkaline.enabled = k.alkaline;
        const ChemFloodSetup s(c, 3, nullptr);
        EXPECT_EQ(s.polymerIndex, k.polymerIndex);
        EXPECT_EQ(s.surfactantIndex, k.surfactantIndex);
        EXPECT_EQ(s.alkalineIndex, k.alkalineIndex);
    }
}

TEST(ChemFloodSetup, ReferenceValuesAndScalesComeFromTheCase) {
    CaseSpec c = chemicalCase();
    c.fluid.surfactant.enabled = true;
    c.fluid.surfactant.referenceWaterViscosities = {9.0};  // replaced by one value per PVT region
    c.fluid.maxSurfactantConcentration = 4.5;
    c.fluid.alkaline.enabled = true;
    c.fluid.maxAlkalineConcentration = 2.5;
    const ChemFloodSetup s(c, 2, nullptr);
    EXPECT_EQ(s.waterDensity, 1020.0);
    // One entry per PVT region in region order; the 9.0 given in the case is gone.
    EXPECT_EQ(s.surfactant.referenceWaterViscosities, (std::vector<double>{5e-4, 7e-4}));
    EXPECT_EQ(s.surfactantScale, 4.5);
    EXPECT_EQ(s.alkalineScale, 2.5);

    // A case without PVT regions fails on reading the water density or viscosity of region 0. The
    // expected text is that of the GNU C++ library's own range check, so this line depends on the
    // standard library in use.
    CaseSpec none;
    EXPECT_EQ(messageOf([&] { ChemFloodSetup(none, 2, nullptr); }),
              "vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)");
}

// Each of the first five scales is the largest magnitude among the initial value and the values of
// all wells in all schedule steps. For the second component that is max(0.5, 0.1, 0.7) = 0.7,
// where the 0.7 comes from a negative entry; for the third the initial -2 beats the injected 1.
TEST(ChemFloodSetup, MeorScalesFollowInitialAndInjectedConcentrations) {
    CaseSpec c = chemicalCase();
    c.fluid.polymer.enabled = true;
    c.fluid.meor.enabled = true;
    c.fluid.meor.initial = {0.0, 0.5, -2.0, 0.0, 0.0, 1e-4};
    c.fluid.meor.rhoBiofilm = 10.0;
    WellSpec a;
    a.meorConcentrations = {3.0, 0.1};  // shorter lists are read as far as they go
    WellSpec b;
    b.meorConcentrations = {0.2, -0.7, 1.0, 4.0, 5.0, 99.0};  // entry 5 is not an injected value
    c.schedule.resize(2);
    c.schedule[0].wells = {a};
    c.schedule[1].wells = {a, b};
    const ChemFloodSetup s(c, 3, nullptr);
    // The polymer takes the first free index, which moves the block of six microbial components to
    // 4.
    EXPECT_EQ(s.polymerIndex, 3);
    EXPECT_EQ(s.meorIndex, 4);
    // The last scale ignores the 99 of the second well. It is 0.01 for a biofilm density of 10,
    // well above the initial 1e-4.
    const std::array<double, 6> expected{3.0, 0.7, 2.0, 4.0, 5.0, 0.01};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(s.meorScales[k], expected[k]) << "scale " << k;

    // An infinite density must not reach the scale, or the scaled residual would vanish; the
    // result is the finite 0.001.
    c.fluid.meor.rhoBiofilm = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(ChemFloodSetup(c, 3, nullptr).meorScales[5], 0.001);

    // The optimum lies below the minimum. The constructor itself refuses this, before any
    // installation check.
    c.fluid.meor.tMin = 10.0;
    c.fluid.meor.tOpt = 5.0;
    c.fluid.meor.tMax = 40.0;
    EXPECT_EQ(messageOf([&] { ChemFloodSetup(c, 3, nullptr); }), "*MEOR: need tMin < tOpt < tMax");
    c.fluid.meor.tMin = c.fluid.meor.tOpt = c.fluid.meor.tMax = 0.0;  // window off: no check
    EXPECT_NO_THROW(ChemFloodSetup(c, 3, nullptr));
}

TEST(ChemFloodSetup, PolymerChecks) {
    struct Case {
        const char* name;
        std::function<void(PolymerSpec&)> change;
        std::string message;
    };
    // The limits differ: the mixing parameter may be 0 or 1, while a dead pore volume of 1 is
    // refused because no pore space would be left for the polymer. The NaN case needs a check that
    // demands a value above 0; a test for values at or below 0 is false for NaN and would let it
    // through.
    const std::vector<Case> cases = {
        {"valid", [](PolymerSpec&) {}, "(no error)"},
        {"no PLYVISC", [](PolymerSpec& p) { p.viscosityTable = Table(); }, "polymer: *PLYVISC missing"},
        {"no PLYADS", [](PolymerSpec& p) { p.adsorptionTable = Table(); }, "polymer: *PLYADS missing"},
        {"PLYMAX 0", [](PolymerSpec& p) { p.maxConcentration = 0.0; }, "polymer: *PLYMAX must be > 0"},
        {"PLYMAX NaN", [](PolymerSpec& p) { p.maxConcentration = std::nan(""); },
         "polymer: *PLYMAX must be > 0"},
        {"PLMIXPAR 0", [](PolymerSpec& p) { p.mixingParameter = 0.0; }, "(no error)"},
        {"PLMIXPAR 1", [](PolymerSpec& p) { p.mixingParameter = 1.0; }, "(no error)"},
        {"PLMIXPAR 1.1", [](PolymerSpec& p) { p.mixingParameter = 1.1; },
         "polymer: *PLMIXPAR must be in [0,1]"},
        {"PLMIXPAR -0.1", [](PolymerSpec& p) { p.mixingParameter = -0.1; },
         "polymer: *PLMIXPAR must be in [0,1]"},
        {"max adsorption 0", [](PolymerSpec& p) { p.maxAdsorption = 0.0; },
         "polymer: *PLYROCK max adsorption must be > 0"},
        {"dead pore volume 1", [](PolymerSpec& p) { p.deadPoreVolume = 1.0; },
         "polymer: *PLYROCK dead pore volume must be in [0,1)"},
        {"dead pore volume -0.01", [](PolymerSpec& p) { p.deadPoreVolume = -0.01; },
         "polymer: *PLYROCK dead pore volume must be in [0,1)"},
        {"dead pore volume 0.99", [](PolymerSpec& p) { p.deadPoreVolume = 0.99; }, "(no error)"},
    };
    for (const Case& k : cases) {
        ChemFloodSetup s;
        // A fresh valid record for each case, so that one change cannot mask or cause the message
        // of another.
        s.polymer = validPolymer();
        k.change(s.polymer);
        EXPECT_EQ(messageOf([&] { s.checkPolymer(); }), k.message) << k.name;
    }
    ChemFloodSetup off;  // a disabled polymer is not checked
    // The limit would be refused in an enabled polymer, so the pass shows that the enabled flag is
    // looked at first.
    off.polymer.maxConcentration = -1.0;
    EXPECT_NO_THROW(off.checkPolymer());
}

// A single table serves all regions; otherwise there must be at least one per region. Two tables
// for three regions are therefore refused although one is accepted, and an empty list has its own
// message.
TEST(ChemFloodSetup, SurfactantTableCountRule) {
    EXPECT_EQ(messageOf([] { checkSurfactantTables(1, 3, "SURFST"); }), "(no error)");
    EXPECT_EQ(messageOf([] { checkSurfactantTables(3, 3, "SURFST"); }), "(no error)");
    EXPECT_EQ(messageOf([] { checkSurfactantTables(2, 3, "SURFST"); }),
              "surfactant: *SURFST has fewer tables than regions");
    EXPECT_EQ(messageOf([] { checkSurfactantTables(0, 1, "SURFADS"); }), "surfactant: *SURFADS missing");
}

TEST(ChemFloodSetup, SurfactantChecks) {
    struct Case {
        const char* name;
        std::function<void(SurfactantSpec&)> change;
        // Two separate counts: *SURFADS is measured against the rock tables, *SURFST and *SURFVISC
        // against the PVT regions. The short cases raise only the count that matters to them.
        std::size_t rockTables, regions;
        std::string message;
    };
    // The short cases resize to two tables since one would be shared by all regions and pass. The
    // incomplete *SURFROCK case adds a second density, which leaves the rock lists with unequal
    // lengths.
    const std::vector<Case> cases = {
        {"valid", [](SurfactantSpec&) {}, 2, 3, "(no error)"},
        {"SURFST missing", [](SurfactantSpec& s) { s.iftTables.clear(); }, 1, 1,
         "surfactant: *SURFST missing"},
        {"SURFST short", [](SurfactantSpec& s) { s.iftTables.resize(2, s.iftTables[0]); }, 1, 3,
         "surfactant: *SURFST has fewer tables than regions"},
        {"SURFVISC short", [](SurfactantSpec& s) { s.viscosityTables.resize(2, s.viscosityTables[0]); }, 1, 3,
         "surfactant: *SURFVISC has fewer tables than regions"},
        {"SURFCAPD missing", [](SurfactantSpec& s) { s.capDesaturationTables.clear(); }, 1, 1,
         "surfactant: *SURFCAPD missing"},
        {"SURFADS short", [](SurfactantSpec& s) { s.adsorptionTables.resize(2, s.adsorptionTables[0]); }, 3,
         1, "surfactant: *SURFADS has fewer tables than regions"},
        {"SURFROCK missing", [](SurfactantSpec& s) { s.rockAdsorptionIndex.clear(); }, 1, 1,
         "surfactant: *SURFROCK missing"},
        {"SURFROCK incomplete", [](SurfactantSpec& s) { s.rockDensity.push_back(2600.0); }, 1, 1,
         "surfactant: *SURFROCK incomplete"},
        {"SURFROCK index 3", [](SurfactantSpec& s) { s.rockAdsorptionIndex = {3}; }, 1, 1,
         "surfactant: *SURFROCK adsorption index must be 1 or 2"},
        {"tension 0", [](SurfactantSpec& s) { s.iftTables[0].y.back() = 0.0; }, 1, 1,
         "surfactant: *SURFST interfacial tension must be > 0"},
        {"no reference viscosity", [](SurfactantSpec& s) { s.referenceWaterViscosities.clear(); }, 1, 1,
         "surfactant: reference water viscosity not set"},
    };
    for (const Case& k : cases) {
        SurfactantSpec s = validSurfactant();
        k.change(s);
        EXPECT_EQ(messageOf([&] { validateSurfactant(s, k.rockTables, k.regions); }), k.message) << k.name;
    }
    // The empty record has none of the required tables, yet passes because the surfactant is off.
    SurfactantSpec off;
    EXPECT_NO_THROW(validateSurfactant(off, 5, 5));
}

TEST(ChemFloodSetup, AlkalineChecks) {
    struct Case {
        const char* name;
        std::function<void(AlkalineSpec&)> change;
        bool surfactant, polymer;
        std::size_t rockTables;
        std::string message;
    };
    // All table counts here are measured against the rock tables, so the short cases use two
    // entries for three types. The flags for surfactant and polymer decide which effect tables are
    // required.
    const std::vector<Case> cases = {
        {"one ADSORP record for five rock types", [](AlkalineSpec&) {}, true, true, 5, "(no error)"},
        {"neither surfactant nor polymer", [](AlkalineSpec&) {}, false, false, 1,
         "alkaline model: requires the surfactant and/or polymer model (rock density, effects)"},
        {"ALKADS and ADSORP",
         [](AlkalineSpec& a) {
             // The *ADSORP record of the valid input stays in place, so both sources of adsorption
             // are now present.
             a.adsorptionTables = {curve({0.0, 1.0}, {0.0, 1e-4})};
         },
         true, true, 1, "alkaline model: *ALKADS and *ADSORP *ALKALINE are mutually exclusive"},
        {"no adsorption", [](AlkalineSpec& a) { a.langmuir.clear(); }, true, true, 1,
         "alkaline model: *ALKADS or *ADSORP *ALKALINE missing"},
        {"ALKADS short",
         [](AlkalineSpec& a) {
             // Has to be emptied first, or the mutual exclusion would be reported in place of the
             // table count.
             a.langmuir.clear();
             a.adsorptionTables.assign(2, curve({0.0, 1.0}, {0.0, 1e-4}));
         },
         true, true, 3, "alkaline: *ALKADS has fewer tables than regions"},
        {"ADSORP short", [](AlkalineSpec& a) { a.langmuir.resize(2, a.langmuir[0]); }, true, true, 3,
         "alkaline: *ADSORP has fewer tables than regions"},
        {"ALSURFAD short",
         [](AlkalineSpec& a) { a.surfactantAdsorptionFactor.resize(2, a.surfactantAdsorptionFactor[0]); },
         true, true, 3, "alkaline: *ALSURFAD has fewer tables than regions"},
        {"ALPOLADS short",
         [](AlkalineSpec& a) { a.polymerAdsorptionFactor.resize(2, a.polymerAdsorptionFactor[0]); }, true,
         true, 3, "alkaline: *ALPOLADS has fewer tables than regions"},
        {"surfactant without ALSURFST", [](AlkalineSpec& a) { a.iftMultiplierTables.clear(); }, true, false,
         1, "alkaline model with surfactant: *ALSURFST and *ALSURFAD are required"},
        {"surfactant without ALSURFAD", [](AlkalineSpec& a) { a.surfactantAdsorptionFactor.clear(); }, true,
         false, 1, "alkaline model with surfactant: *ALSURFST and *ALSURFAD are required"},
        {"polymer without ALPOLADS", [](AlkalineSpec& a) { a.polymerAdsorptionFactor.clear(); }, false, true,
         1, "alkaline model with polymer: *ALPOLADS is required"},
        {"polymer only needs no surfactant tables",
         [](AlkalineSpec& a) {
             // Both tables act on the surfactant only, so without it their absence is accepted.
             a.iftMultiplierTables.clear();
             a.surfactantAdsorptionFactor.clear();
         },
         false, true, 1, "(no error)"},
        {"ALKROCK 0",
         [](AlkalineSpec& a) {
             // The first entry is valid, which shows that the check goes on to later entries.
             a.rockAdsorptionIndex = {1, 0};
         },
         true, true, 1, "alkaline: *ALKROCK index must be 1 or 2"},
        {"ADSORP exponent without reference permeability",
         [](AlkalineSpec& a) { a.langmuir[0].permeabilityExponent = 0.5; }, true, true, 1,
         "alkaline: *ADSORP reference permeability must be > 0"},
        {"ADSORP exponent with reference permeability",
         [](AlkalineSpec& a) {
             // The exponent scales adsorption by permeability relative to the reference, so a
             // nonzero exponent needs a reference above 0. The case before sets the exponent alone
             // and is refused.
             a.langmuir[0].permeabilityExponent = 0.5;
             a.langmuir[0].referencePermeability = 1e-13;
         },
         true, true, 1, "(no error)"},
    };
    for (const Case& k : cases) {
        AlkalineSpec a = validAlkaline();
        k.change(a);
        EXPECT_EQ(messageOf([&] { validateAlkaline(a, k.rockTables, k.surfactant, k.polymer); }), k.message)
            << k.name;
    }
}

// Cells with porosity, permeability and a *SURFNUM table, in PVT region 0.
std::vector<CellStatic> chemicalCells(std::size_t n) {
    // The values satisfy the cell checks of all three processes that read them; a case then spoils
    // a single cell to show that every cell is visited.
    std::vector<CellStatic> cells(n);
    for (CellStatic& c : cells) {
        c.porosity = 0.25;
        c.meanPermeability = 1e-13;
        c.surfactantRegion = 0;
    }
    return cells;
}

TEST(ChemFloodSetup, InstallationChecks) {
    struct Case {
        const char* name;
        std::function<void(ChemFloodSetup&, std::vector<CellStatic>&)> change;
        int nc;
        bool gas;
        std::string message;
    };
    // Index 2 is the last one in a model of three components, directly after water and oil, so
    // this setup passes until a case changes something.
    const auto surfactant = [](ChemFloodSetup& s) {
        s.surfactant = validSurfactant();
        s.surfactantIndex = 2;
    };
    const std::vector<Case> cases = {
        {"polymer index N",
         [](ChemFloodSetup& s, auto&) {
             // Indices count from 0, so 3 is one past the end in a model of three components.
             s.polymer = validPolymer();
             s.polymerIndex = 3;
         },
         3, false, "polymer component index invalid"},
        {"polymer checked first",
         [](ChemFloodSetup& s, auto&) {
             // Both the limit and the index are wrong. The message shows that the polymer data is
             // checked before its index.
             s.polymer = validPolymer();
             s.polymer.maxConcentration = 0.0;
             s.polymerIndex = 3;
         },
         3, false, "polymer: *PLYMAX must be > 0"},
        {"surfactant index -1", [](ChemFloodSetup& s, auto&) { s.surfactant = validSurfactant(); }, 3, false,
         "surfactant component index invalid"},
        {"surfactant with gas", [&](ChemFloodSetup& s, auto&) { surfactant(s); }, 3, true,
         "surfactant model: three-phase (gas) not implemented yet; use *MODEL *OILWATER"},
        {"SURFNUM missing",
         [&](ChemFloodSetup& s, auto& c) {
             surfactant(s);
             c[1].surfactantRegion = -1;
         },
         3, false, "surfactant: *SURFNUM missing or refers to a missing *RPT table"},
        {"SURFNUM beyond the tables",
         [&](ChemFloodSetup& s, auto& c) {
             // The cases are checked with one *RPT table, whose index is 0; region 1 would need a
             // second.
             surfactant(s);
             c[0].surfactantRegion = 1;
         },
         3, false, "surfactant: *SURFNUM missing or refers to a missing *RPT table"},
        {"surfactant porosity",
         [&](ChemFloodSetup& s, auto& c) {
             surfactant(s);
             c[2].porosity = 0.0;
         },
         3, false, "surfactant: cell porosity not set"},
        {"SURFCAPD of a rock type in use without rows",
         [&](ChemFloodSetup& s, auto& c) {
             // The added table has no rows, which matters only because a cell uses its rock type.
             // Types count from 0 in the cells and from 1 in the message, hence type 2.
             surfactant(s);
             s.surfactant.capDesaturationTables.push_back(Table{});
             c[2].rockType = 1;
         },
         3, false, "surfactant: *SURFCAPD missing for rock type 2"},
        {"PVT regions 0 and 2 count three",
         [&](ChemFloodSetup& s, auto& c) {
             // The number of regions is the highest index in use plus one, not the number of
             // distinct ones: cells in regions 0 and 2 need three tables, and two are too few.
             surfactant(s);
             s.surfactant.iftTables.resize(2, s.surfactant.iftTables[0]);
             c[1].pvtRegion = 2;
         },
         3, false, "surfactant: *SURFST has fewer tables than regions"},
        {"three regions with one table",
         [&](ChemFloodSetup& s, auto& c) {
             // Same cells as the case before, but each kind has a single table, which all three
             // regions share.
             surfactant(s);
             c[1].pvtRegion = 2;
         },
         3, false, "(no error)"},
        {"alkaline index",
         [](ChemFloodSetup& s, auto&) {
             // Neither surfactant nor polymer is on, which would also be refused; the message
             // shows that the index is checked first.
             s.alkaline = validAlkaline();
             s.alkalineIndex = 7;
         },
         3, false, "alkaline component index invalid"},
        {"alkaline permeability",
         [&](ChemFloodSetup& s, auto& c) {
             surfactant(s);
             s.alkaline = validAlkaline();
             s.alkalineIndex = 1;
             // Porosity stays at 0.25, so the permeability alone triggers the message shared by
             // both.
             c[0].meanPermeability = 0.0;
         },
         3, false, "alkaline: cell porosity/permeability not set"},
        {"MEOR first index nc - 5",
         [](ChemFloodSetup& s, auto&) {
             // Six components from 5 would need indices 5 to 10, but ten components end at 9. The
             // last valid start is 4.
             s.meor.enabled = true;
             s.meorIndex = 5;
         },
         10, false,
         "*MEOR: component indices invalid (needs water, oil and 6 MEOR components; 10 components in this "
         "model)"},
        {"MEOR first index 1",
         [](ChemFloodSetup& s, auto&) {
             // The block would fit by its length, but its first component would fall on oil.
             s.meor.enabled = true;
             s.meorIndex = 1;
         },
         10, false,
         "*MEOR: component indices invalid (needs water, oil and 6 MEOR components; 10 components in this "
         "model)"},
    };
    for (const Case& k : cases) {
        ChemFloodSetup s;
        // New cells for every case as well, because the changes write into them.
        std::vector<CellStatic> cells = chemicalCells(3);
        k.change(s, cells);
        EXPECT_EQ(messageOf([&] { checkChemFloodInstall(s, k.nc, k.nc, k.gas, 1, cells); }), k.message)
            << k.name;
    }
}

TEST(ChemFloodSetup, MicrobialAndShearTermsAreInstalled) {
    // A MEOR block starting at nc - 6 passes; its low-tension table set must exist.
    ChemFloodSetup meor;
    meor.meor.enabled = true;
    // The block covers 4 to 9 and ends exactly at the last of ten components.
    meor.meorIndex = 4;
    const std::vector<CellStatic> cells = chemicalCells(3);
    EXPECT_EQ(messageOf([&] { checkChemFloodInstall(meor, 10, 10, false, 1, cells); }), "(no error)");
    // The table index counts from 0, so 1 passes with two *RPT tables and is refused with one.
    meor.meor.lowIftTable = 1;
    EXPECT_EQ(messageOf([&] { checkChemFloodInstall(meor, 10, 10, false, 2, cells); }), "(no error)");
    EXPECT_EQ(messageOf([&] { checkChemFloodInstall(meor, 10, 10, false, 1, cells); }),
              "*MEOR: *MEORLOWIFT refers to a missing *RPT table");
    // Two tables are passed with these cells so that the table check succeeds and the porosity
    // check is reached.
    std::vector<CellStatic> unset = cells;
    unset[2].porosity = 0.0;
    EXPECT_EQ(messageOf([&] { checkChemFloodInstall(meor, 10, 10, false, 2, unset); }),
              "*MEOR: cell porosity not set");

    ChemFloodSetup shear;
    shear.polymer = validPolymer();
    shear.polymerIndex = 2;
    // The polymer checks read no cell data, so an empty cell list is enough here.
    shear.polymer.setShearLog(0.5, {1e-6, 1e-4}, {1.0, 0.5});
    // Polymer shear thinning has its flux terms.
    EXPECT_EQ(messageOf([&] { checkChemFloodInstall(shear, 3, 3, false, 1, {}); }), "(no error)");
}

TEST(ChemFloodSetup, ModelInstallSizesTheHistories) {
    modeltest::CaseOptions o;
    o.gas = false;
    o.chemicals = 2;  // WATER, OIL, then polymer and surfactant concentrations
    modeltest::ModelFixture<4> f(o);
    ChemFloodSetup s;
    s.polymer = validPolymer();
    s.polymerIndex = 2;
    s.surfactant = validSurfactant();
    s.surfactantIndex = 3;
    // Must come before the installation, which refuses a surfactant in cells without a *SURFNUM
    // table.
    for (CellStatic& c : f.model->cells) c.surfactantRegion = 0;
    f.model->setChemFlood(s);
    const std::size_t n = static_cast<std::size_t>(f.cellCount());
    // Each history gets one zero per cell, the alkaline one too, although that process is off in
    // this record.
    EXPECT_EQ(f.model->chemHistories().adsHist, std::vector<double>(n, 0.0));
    EXPECT_EQ(f.model->chemHistories().surfAdsHist, std::vector<double>(n, 0.0));
    EXPECT_EQ(f.model->chemHistories().alkHist, std::vector<double>(n, 0.0));
    // One weight per entry of the cell-to-connection list, so a connection counts once for each
    // cell that lists it.
    EXPECT_EQ(modeltest::ModelStateAccess::faceVelocityWeights(*f.model).size(),
              f.grid.cellConnections.size());
    EXPECT_EQ(f.model->chem().surfactantIndex, 3);

    // A refused record leaves the one set up before.
    ChemFloodSetup refused = s;
    // Index 7 does not exist among the four components. The index read back afterwards is still 2,
    // so the checks have to finish before anything in the model is replaced.
    refused.polymerIndex = 7;
    EXPECT_EQ(messageOf([&] { f.model->setChemFlood(refused); }), "polymer component index invalid");
    EXPECT_EQ(f.model->chem().polymerIndex, 2);

    // The record is checked against the model: the cells of the fixture have no *SURFNUM.
    for (CellStatic& c : f.model->cells) c.surfactantRegion = -1;
    EXPECT_EQ(messageOf([&] { f.model->setChemFlood(s); }),
              "surfactant: *SURFNUM missing or refers to a missing *RPT table");

    // With gas the surfactant model is refused.
    modeltest::ModelFixture<4> gas;  // black oil with one tracer
    s.surfactantIndex = 3;
    // With the polymer off, the surfactant is the only process left to refuse. Gas is reported
    // before the missing *SURFNUM of these cells, so the model type is checked ahead of the cell
    // data.
    s.polymer.enabled = false;
    EXPECT_EQ(messageOf([&] { gas.model->setChemFlood(s); }),
              "surfactant model: three-phase (gas) not implemented yet; use *MODEL *OILWATER");
}

}  // namespace chem_flood_setup_test
}  // namespace zan
