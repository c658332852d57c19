// Fluid description: the EOS and MEOR checks, and deep copies.
#include "core/fluid_spec.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zan {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A shared pointer with its own control block but no object: enough to follow ownership of a
// forward-declared type without defining it here.
template <class T>
std::shared_ptr<T> ownershipToken() {
    return std::shared_ptr<T>(nullptr, [](T*) {});
}

bool sameOwner(const auto& a, const auto& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// ---- MeorParams::validate -------------------------------------------------------------------------

struct MeorCase {
    const char* label;
    std::function<void(MeorParams&)> change;
    const char* message;  // nullptr: the set is valid
};

TEST(MeorParams, ValidateAcceptsAndRejectsParameterSets) {
    using P = MeorParams&;
    const std::vector<MeorCase> cases = {
        // Valid sets.
        {"the parameters left open", [](P) {}, nullptr},
        {"closed windows are not checked",
         [](P m) {
             m.tMin = m.tMax = 5;
             m.tOpt = 100;
             m.sOpt = -3;
         },
         nullptr},
        {"temperature window",
         [](P m) {
             m.tMin = 293;
             m.tOpt = 308;
             m.tMax = 323;
         },
         nullptr},
        {"water activity up to 1",
         [](P m) {
             m.useWaterActivity = true;
             m.awMin = 0.9;
             m.awOpt = 0.97;
             m.awMax = 1.0;
         },
         nullptr},
        {"water activity replaces salinity",
         [](P m) {
             m.useWaterActivity = true;
             m.sMin = 0;
             m.sOpt = 9;
             m.sMax = 5;
         },
         nullptr},
        {"iftCmc equal to ift0", [](P m) { m.iftCmc = m.ift0; }, nullptr},
        {"seventh biopolymer value is free", [](P m) { m.biopolymerSalinityExponent = -0.5; }, nullptr},
        {"finite biofilm density", [](P m) { m.rhoBiofilm = 50.0; }, nullptr},
        // One broken rule each, in the order of the checks.
        {"negative muMax", [](P m) { m.muMax = -1e-6; }, "*MEOR: muMax must be >= 0"},
        {"NaN muMax", [](P m) { m.muMax = kNaN; }, "*MEOR: muMax must be >= 0"},
        {"first rule wins",
         [](P m) {
             m.muMax = -1;
             m.ks = 0;
         },
         "*MEOR: muMax must be >= 0"},
        {"zero Ks", [](P m) { m.ks = 0; }, "*MEOR: Ks must be > 0"},
        {"zero Yxs", [](P m) { m.yxs = 0; }, "*MEOR: Yxs must be > 0"},
        {"negative decay", [](P m) { m.decayRate = -1; }, "*MEOR: rates must be >= 0"},
        {"negative detachment", [](P m) { m.detachmentRate = -1; }, "*MEOR: rates must be >= 0"},
        {"negative product rate", [](P m) { m.productRate = -1; }, "*MEOR: product yields must be >= 0"},
        {"zero biofilm density", [](P m) { m.rhoBiofilm = 0; }, "*MEOR: rhoBiofilm must be > 0"},
        {"pore fraction 1", [](P m) { m.minPoreFraction = 1; }, "*MEOR: minPoreFraction in (0,1)"},
        {"pore fraction 0", [](P m) { m.minPoreFraction = 0; }, "*MEOR: minPoreFraction in (0,1)"},
        {"iftCmc above ift0", [](P m) { m.iftCmc = 0.05; }, "*MEOR: need 0 < iftCmc <= ift0"},
        {"zero tensions",
         [](P m) {
             m.ift0 = 0;
             m.iftCmc = 0;
         },
         "*MEOR: need 0 < iftCmc <= ift0"},
        {"zero cmcOverA", [](P m) { m.cmcOverA = 0; }, "*MEOR: cmc >= 0, cmcOverA > 0"},
        {"ncCrit equal to ncFull", [](P m) { m.ncCrit = m.ncFull; }, "*MEOR: need 0 < ncCrit < ncFull"},
        {"zero adsorption rock density", [](P m) { m.adsorption[2] = 0; },
         "*MEOR: adsorption parameters invalid"},
        {"wetDelta above 1", [](P m) { m.wetDelta = 1.5; }, "*MEOR: wetDelta must be in [0, 1]"},
        {"negative reference salinity", [](P m) { m.biopolymerSalinityRef = -1; },
         "*MEOR: biopolymer parameters invalid"},
        {"negative A2", [](P m) { m.biopolymerA2 = -0.1; }, "*MEOR: biopolymer parameters invalid"},
        {"tOpt at tMin",
         [](P m) {
             m.tMin = 293;
             m.tOpt = 293;
             m.tMax = 323;
         },
         "*MEOR: need tMin < tOpt < tMax"},
        {"zero temperature exponent",
         [](P m) {
             m.tMin = 293;
             m.tOpt = 308;
             m.tMax = 323;
             m.tExponent = 0;
         },
         "*MEOR: need tMin < tOpt < tMax"},
        {"water activity above 1",
         [](P m) {
             m.useWaterActivity = true;
             m.awMin = 0.9;
             m.awOpt = 0.97;
             m.awMax = 1.01;
         },
         "*MEOR: need awMin < awOpt < awMax <= 1"},
        {"water activity optimum outside",
         [](P m) {
             m.useWaterActivity = true;
             m.awMin = 0.9;
             m.awOpt = 0.99;
             m.awMax = 0.95;
         },
         "*MEOR: need awMin < awOpt < awMax <= 1"},
        {"salinity optimum above max",
         [](P m) {
             m.sMin = 0;
             m.sOpt = 9;
             m.sMax = 5;
         },
         "*MEOR: need sMin < sOpt < sMax"},
        {"zero salinity exponent",
         [](P m) {
             m.sMin = 0;
             m.sOpt = 1;
             m.sMax = 5;
             m.sExponent = 0;
         },
         "*MEOR: need sMin < sOpt < sMax"},
        {"negative inhibition", [](P m) { m.inhibition = -1; },
         "*MEOR: inhibition / maintenance / nutrient adsorption invalid"},
        {"zero nutrient adsorption constant", [](P m) { m.nutrientAdsorption[1] = 0; },
         "*MEOR: inhibition / maintenance / nutrient adsorption invalid"},
    };
    for (const MeorCase& c : cases) {
        SCOPED_TRACE(c.label);
        MeorParams m;
        c.change(m);
        if (!c.message) {
            EXPECT_NO_THROW(m.validate());
            continue;
        }
        try {
            m.validate();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---- EosSpec::validate --------------------------------------------------------------------------

EosComponent component(const char* name, double tc, double pc, double mw) {
    EosComponent c;
    c.name = name;
    c.tc = tc;
    c.pc = pc;
    c.molarMass = mw;
    return c;
}

TEST(FluidSpecEos, ValidateReportsTheFirstFault) {
    struct Case {
        const char* label;
        std::vector<EosComponent> components;
        std::size_t bicSize;
        const char* message;
    };
    const EosComponent c1 = component("C1", 190.6, 4.6e6, 0.016);
    const EosComponent c10 = component("C10", 617.7, 2.1e6, 0.142);
    const std::vector<Case> cases = {
        {"valid without BIC", {c1, c10}, 0, nullptr},
        {"valid with BIC", {c1, c10}, 4, nullptr},
        {"no components", {}, 0, "EOS: no components"},
        {"zero Tc", {component("N2", 0, 3.4e6, 0.028), c1}, 0, "EOS: component N2 needs Tc, Pc, Mw > 0"},
        {"later component named",
         {c1, component("CO2", 304.1, -1, 0.044)},
         0,
         "EOS: component CO2 needs Tc, Pc, Mw > 0"},
        {"NaN molar mass",
         {component("H2S", 373.2, 8.9e6, kNaN)},
         0,
         "EOS: component H2S needs Tc, Pc, Mw > 0"},
        {"BIC not n by n", {c1, c10}, 3, "EOS: BIC matrix size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EosSpec eos;
        eos.components = c.components;
        eos.bic.assign(c.bicSize, 0.0);
        if (!c.message) {
            EXPECT_NO_THROW(eos.validate());
            continue;
        }
        try {
            eos.validate();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---- Copies -------------------------------------------------------------------------------------

FluidSpec filledFluid() {
    FluidSpec f;
    f.modelKind = ModelFamily::StarsChem;
    KvComponent kv;
    kv.name = "WATER";
    kv.liquidHeatCapacity = {75.0, 0, 0, 0, 0};
    f.kvThermal.components = {kv};
    f.kvThermal.oilMassFractions = {0.0, 0.7};

    StarsComponent sc;
    sc.name = "HEAVY";
    sc.molarMass = 0.45;
    f.starsChem.components = {sc};
    StarsViscosityType vt;
    vt.avisc = {1e-3};
    vt.tables.push_back({2e6, {300.0, 400.0}, {{0.5}, {0.05}}});
    vt.mixing.emplace_back();
    f.starsChem.viscosityTypes = {vt};
    StarsKvTable kvt;
    kvt.tables = {{{1.0, 2.0}, {3.0, 4.0}}};
    f.starsChem.kvTables = {kvt};
    f.starsMechanisms = ownershipToken<chem::StarsMechanisms>();

    Co2BrineRegion co2;
    co2.table = ownershipToken<thermo::Co2Table>();
    co2.salinity = 0.05521;
    f.co2Regions = {co2};

    f.eos.components = {component("C1", 190.6, 4.6e6, 0.016)};
    f.eos.separatorStages = {{5.5e6, 310.0}};

    PvtRegion r;
    r.oil.rs = {0.0, 50.0};
    r.oil.pressure = {{1e5, 2e7}, {1e7, 3e7}};
    r.oilViscosityT = {{300.0, 400.0}, {0.01, 0.002}};
    f.pvtRegions = {r, r};

    f.polymer.viscosityTable.x = {0.0, 1.0};
    f.polymer.viscosityTable.y = {1.0, 10.0};
    f.polymer.shearLogVelocity = {-2.3, 0.0};
    f.surfactant.iftTables.resize(2);
    f.surfactant.iftTables[1].x = {0.0, 2.0};
    f.surfactant.rockAdsorptionIndex = {1, 2};
    f.alkaline.langmuir = {{0.1, 0.2, 1.0, 0.0, 1e-13}};

    chem::KineticMineralSpec calcite;
    calcite.name = "CALCITE";
    calcite.mechanisms = {{-0.3, 14.4, 1.0}, {-5.81, 23.5, 0.0}};
    f.geochem.kineticMinerals = {calcite};
    f.geochem.solutions.push_back({"INJ", 298.15, 7.5, 1.0, {{"NA", 0.1}, {"CL", 0.1}}});
    f.geochem.molarVolumes["CALCITE"] = 36.9;
    f.geochem.wettabilitySigma = {0.2, 0.39};

    f.meor.enabled = true;
    f.meor.initial[5] = 3.0;
    return f;
}

TEST(FluidSpecCopy, CopyOutlivesSourceAndSharesOnlyThePointers) {
    auto source = std::make_unique<FluidSpec>(filledFluid());
    const std::shared_ptr<chem::StarsMechanisms> mechanisms = source->starsMechanisms;
    const std::shared_ptr<thermo::Co2Table> co2Table = source->co2Regions[0].table;
    FluidSpec copy(*source);
    EXPECT_TRUE(sameOwner(copy.starsMechanisms, mechanisms));
    EXPECT_TRUE(sameOwner(copy.co2Regions[0].table, co2Table));
    EXPECT_EQ(mechanisms.use_count(), 3);

    // A change to the copy leaves the source alone.
    copy.pvtRegions[0].oil.pressure[1][0] = -1.0;
    copy.geochem.kineticMinerals[0].mechanisms[0].log10Rate = 9.0;
    EXPECT_EQ(source->pvtRegions[0].oil.pressure[1][0], 1e7);
    EXPECT_EQ(source->geochem.kineticMinerals[0].mechanisms[0].log10Rate, -0.3);

    source.reset();
    EXPECT_EQ(mechanisms.use_count(), 2);
    EXPECT_EQ(co2Table.use_count(), 2);
    EXPECT_EQ(copy.modelKind, ModelFamily::StarsChem);
    EXPECT_EQ(copy.kvThermal.components.at(0).name, "WATER");
    EXPECT_EQ(copy.kvThermal.components[0].liquidHeatCapacity[0], 75.0);
    EXPECT_EQ(copy.kvThermal.oilMassFractions, (std::vector<double>{0.0, 0.7}));
    EXPECT_EQ(copy.starsChem.components.at(0).name, "HEAVY");
    ASSERT_EQ(copy.starsChem.viscosityTypes.size(), 1u);
    EXPECT_EQ(copy.starsChem.viscosityTypes[0].tables.at(0).viscosities.at(1).at(0), 0.05);
    EXPECT_EQ(copy.starsChem.viscosityTypes[0].mixing.size(), 1u);
    EXPECT_EQ(copy.starsChem.kvTables.at(0).tables.at(0).at(1).at(1), 4.0);
    EXPECT_EQ(copy.co2Regions.at(0).salinity, 0.05521);
    EXPECT_EQ(copy.eos.components.at(0).name, "C1");
    EXPECT_EQ(copy.eos.separatorStages.at(0).temperature, 310.0);
    ASSERT_EQ(copy.pvtRegions.size(), 2u);
    EXPECT_EQ(copy.pvtRegions[1].oil.rs, (std::vector<double>{0.0, 50.0}));
    EXPECT_EQ(copy.pvtRegions[1].oilViscosityT.y.at(1), 0.002);
    EXPECT_EQ(copy.polymer.viscosityTable.y, (std::vector<double>{1.0, 10.0}));
    EXPECT_EQ(copy.polymer.shearLogVelocity.size(), 2u);
    EXPECT_EQ(copy.surfactant.iftTables.at(1).x.at(1), 2.0);
    EXPECT_EQ(copy.surfactant.rockAdsorptionIndex, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(copy.alkaline.langmuir.at(0).referencePermeability, 1e-13);
    EXPECT_EQ(copy.geochem.kineticMinerals.at(0).mechanisms.at(1).activationEnergy, 23.5);
    EXPECT_EQ(copy.geochem.solutions.at(0).composition.at(1).first, "CL");
    EXPECT_EQ(copy.geochem.molarVolumes.at("CALCITE"), 36.9);
    EXPECT_EQ(copy.geochem.wettabilitySigma.at(1), 0.39);
    EXPECT_TRUE(copy.meor.enabled);
    EXPECT_EQ(copy.meor.initial[5], 3.0);
}

}  // namespace
}  // namespace zan
