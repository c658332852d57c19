/*
 * Pins down what freshly made grid, initialisation, geomechanics, hysteresis and case records
 * contain, and how filled ones behave when copied and moved. The default-value tests build a
 * record and compare it with exact markers or with ranges that a usable value must lie in. The
 * copy tests fill a source, copy it, change the copy, check that the source kept its values, then
 * destroy the source and read the copy. Two shared pointers, the connectivity and the STARS
 * mechanisms, are the exception to deep copying, so weak pointers handed out by the helpers tell
 * when their last holder has gone.
 */
#include "core/case_spec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/units.hpp"

using zan::testing::kDay;
using zan::testing::kPsi;

namespace {

// One row for expectAll. Both numbers are doubles, so integer and enum members are cast by the
// caller before they go into the table.
struct NamedValue {
    const char* name;
    double got;
    double want;
};

// Compares with exact equality, which suits markers and copied constants but not computed results;
// a NaN would fail even against a NaN. The expectation is non-fatal, so one wrong row does not
// hide the rows after it, and the name tells which one failed.
void expectAll(const std::vector<NamedValue>& values) {
    for (const auto& v : values) EXPECT_EQ(v.got, v.want) << v.name;
}

// A connectivity pointer whose lifetime can be watched. The record only holds the pointer, so an
// aliasing pointer onto a watched owner stands in for the geological connection data.
std::shared_ptr<zan::geo::Connectivity> watchedConnectivity(std::weak_ptr<int>& watch) {
    // The value 7 is never read; the int exists for its reference count. The returned pointer
    // shares that count but stores the int's address under another type, so it may be compared and
    // copied, never dereferenced. When the local owner goes out of scope, the returned pointer is
    // the sole holder.
    auto owner = std::make_shared<int>(7);
    // A weak pointer adds nothing to use_count(), so the counts the tests expect are those of the
    // records alone.
    watch = owner;
    return std::shared_ptr<zan::geo::Connectivity>(owner,
                                                   reinterpret_cast<zan::geo::Connectivity*>(owner.get()));
}

// Readers take an empty array as "not given by the deck": a new record gives nothing.
TEST(GridSpec, NewRecordHoldsNoCellsAndGivesNoArray) {
    const zan::GridSpec g;
    EXPECT_EQ(g.cellCount(), 0);
    EXPECT_EQ(g.connectivity, nullptr);
    EXPECT_TRUE(g.importPath.empty());
    EXPECT_TRUE(g.porosity.empty() && g.permI.empty() && g.active.empty() && g.rockType.empty());
    EXPECT_TRUE(g.rockCompressibilityByRegion.empty() && g.referencePressureByRegion.empty());
    // The drainage-side and imbibition-side arrays are indexed by the same end-point number, so
    // one loop covers both; the streamed index identifies the failing array.
    for (std::size_t s = 0; s < zan::kEndPointArrayCount; ++s) {
        EXPECT_TRUE(g.endPoints[s].empty()) << s;
        EXPECT_TRUE(g.imbibitionEndPoints[s].empty()) << s;
    }
    EXPECT_TRUE(g.refinements.empty() && g.aquifers.empty());
}

// 2000 * 2000 * 1000 is 4,000,000,000, while a signed 32-bit integer ends at 2,147,483,647. The
// product itself must therefore be formed in a wider type; widening the finished result would be
// too late.
TEST(GridSpec, CellCountDoesNotOverflowThirtyTwoBits) {
    zan::GridSpec g;
    g.ni = 2000;
    g.nj = 2000;
    g.nk = 1000;
    EXPECT_EQ(g.cellCount(), 4000000000LL);
}

// These numbers are markers for values that were not given: 0 for some members, -1 for others, 255
// for the face of a box. Code that tests for a marker depends on the exact number, so changing a
// default here means checking its readers as well.
TEST(GridSpec, RefinementAndAquiferMarkers) {
    const zan::RefineSpec r;
    const zan::AquiferSpec a;
    const zan::AquiferRegion box;
    // The casts bring counts, enums and flags into the same table as the reals. Integers this
    // small are exact in a double, so the equality test loses nothing.
    expectAll({
        {"refine rings", double(r.rings), 0},
        {"refine sectors", double(r.sectors), 0},
        {"refine wellRadius", r.wellRadius, 0},
        {"refine alphaI", r.alphaI, -1},
        {"refine alpha", r.alpha, -1},
        {"aquifer connection", double(a.connection), 2},
        {"aquifer method", double(a.method), 0},
        {"aquifer thickness", a.thickness, 0},
        {"aquifer radiusRatio", a.radiusRatio, 0},
        {"aquifer viscosity", a.viscosity, -1},
        {"aquifer compressibility", a.compressibility, -1},
        {"aquifer leak", double(a.leak), 0},
        {"box face", double(box.face), 255},
    });
    EXPECT_TRUE(r.cells.empty());
    EXPECT_TRUE(a.regions.empty() && a.influenceTimes.empty() && a.influencePressures.empty());
}

TEST(GridSpec, CopySharesConnectivityAndCopiesEverythingElse) {
    std::weak_ptr<int> watch;
    // The optional lets the test destroy the source halfway through with reset(), while the copy
    // lives on in the same scope.
    std::optional<zan::GridSpec> source(std::in_place);
    source->kind = zan::GridKind::Corner;
    source->ni = 2;
    source->nj = 1;
    source->nk = 1;
    source->porosity = {0.2, 0.25};
    // The two rows differ in their first factor, so the later check of row 1 also shows that the
    // inner arrays arrived in the right order.
    source->areaFactors = {{1, 1, 1, 1, 1, 1, 1, 1}, {0.5, 1, 1, 1, 1, 1, 1, 1}};
    source->endPoints[1] = {0.1, 0.15};
    // A NaN entry has to survive the copy as NaN. It never equals itself, which is why it is
    // checked with std::isnan further down and not by comparing vectors.
    source->rockCompressibilityByRegion = {std::nan(""), 4e-10};
    source->importPath = "model.grdecl";
    source->connectivity = watchedConnectivity(watch);
    zan::RefineSpec refine;
    refine.cells = {244, 144, 44};
    refine.rings = 3;
    refine.sectors = 4;
    refine.wellRadius = 0.1;
    source->refinements.push_back(refine);
    zan::AquiferSpec aquifer;
    aquifer.connection = zan::AquiferAttachment::Region;
    // The second number is i2, the one the test later overwrites in the copy and expects to be
    // still 1 in the source.
    aquifer.regions.push_back({0, 1, 0, 0, 0, 0, 0});
    aquifer.influenceTimes = {0, 1};
    aquifer.influencePressures = {0, 1.5};
    source->aquifers.push_back(aquifer);

    zan::GridSpec copy = *source;
    // Same address and a count of two: the source and the copy hold one object between them. The
    // weak watch is not counted.
    EXPECT_EQ(copy.connectivity.get(), source->connectivity.get());
    EXPECT_EQ(copy.connectivity.use_count(), 2);

    // The copy's vectors are its own.
    copy.porosity[0] = 0.3;
    copy.refinements[0].cells[0] = 1;
    copy.aquifers[0].regions[0].i2 = 5;
    EXPECT_EQ(source->porosity[0], 0.2);
    EXPECT_EQ(source->refinements[0].cells[0], 244);
    EXPECT_EQ(source->aquifers[0].regions[0].i2, 1);

    // From here on the copy must stand on its own memory. A member that still referred to the
    // source's storage would now dangle.
    source.reset();
    EXPECT_FALSE(watch.expired()) << "the copy keeps the connection data alive";
    EXPECT_EQ(copy.kind, zan::GridKind::Corner);
    // 0.3 is the change made to the copy above and 0.25 the value taken over from the source.
    EXPECT_EQ(copy.porosity, (std::vector<double>{0.3, 0.25}));
    EXPECT_EQ(copy.areaFactors[1][0], 0.5);
    EXPECT_EQ(copy.endPoints[1], (std::vector<double>{0.1, 0.15}));
    EXPECT_TRUE(std::isnan(copy.rockCompressibilityByRegion[0]));
    EXPECT_EQ(copy.importPath, "model.grdecl");
    // A fatal assertion, because the lines after it index element 0 and must not run on an empty
    // vector.
    ASSERT_EQ(copy.refinements.size(), 1u);
    EXPECT_EQ(copy.refinements[0].cells, (std::vector<std::int32_t>{1, 144, 44}));
    EXPECT_EQ(copy.refinements[0].wellRadius, 0.1);
    ASSERT_EQ(copy.aquifers.size(), 1u);
    EXPECT_EQ(copy.aquifers[0].influencePressures, (std::vector<double>{0, 1.5}));
    // The source's share went away with reset(), which leaves the copy as the single holder.
    EXPECT_EQ(copy.connectivity.use_count(), 1);

    // Assigning a new record drops the old pointer. If the watch were still alive afterwards,
    // something would have kept an extra reference.
    copy = zan::GridSpec{};
    EXPECT_TRUE(watch.expired()) << "the last holder releases the connection data";
}

TEST(InitSpec, CopyWithRegionsIsIndependentOfTheSource) {
    std::optional<zan::InitSpec> source(std::in_place);
    source->pressure = {2e7, 2.1e7};
    source->globalComposition = {{0.5, 0.5}, {0.5, 0.5}};
    source->regions.resize(2);
    // The region number goes into the values, so a copy that mixed up the regions would be
    // noticed: region 1 gets a reference pressure of 2e7 + 1 and a second depth of 1101.
    for (int r = 0; r < 2; ++r) {
        source->regions[r].refPressure = 2e7 + r;
        source->regions[r].rsvd.x = {1000.0, 1100.0 + r};
        source->regions[r].rsvd.y = {100.0, 90.0};
    }
    // A region's own region list stays empty; a nested list is still copied whole.
    source->regions[1].regions.resize(1);
    source->regions[1].regions[0].wocDepth = 1234.0;

    zan::InitSpec copy = *source;
    // Three kinds of change at different depths: overwriting an element, growing a vector and
    // writing into an inner array. The source must show none of them, so its rsvd.x still has two
    // entries while the copy's has three.
    copy.regions[0].rsvd.y[0] = -1.0;
    copy.regions[1].rsvd.x.push_back(1200.0);
    copy.globalComposition[1][0] = 0.9;
    EXPECT_EQ(source->regions[0].rsvd.y[0], 100.0);
    EXPECT_EQ(source->regions[1].rsvd.x.size(), 2u);
    EXPECT_EQ(source->globalComposition[1][0], 0.5);

    source.reset();
    ASSERT_EQ(copy.regions.size(), 2u);
    EXPECT_EQ(copy.regions[1].refPressure, 2e7 + 1);
    // 1101 comes from 1100 + r with r = 1, and 1200 is the entry appended to the copy alone.
    EXPECT_EQ(copy.regions[1].rsvd.x, (std::vector<double>{1000.0, 1101.0, 1200.0}));
    ASSERT_EQ(copy.regions[1].regions.size(), 1u);
    EXPECT_EQ(copy.regions[1].regions[0].wocDepth, 1234.0);
    EXPECT_EQ(copy.regions[0].gocDepth, -1e30) << "new region records start without contacts";
    EXPECT_EQ(copy.pressure, (std::vector<double>{2e7, 2.1e7}));
}

// A deck without *GEOMECH couples nothing; one that names no rock properties gets a plausible
// elastic rock held by rollers on every side.
TEST(CaseSpecGeomech, NewRecordIsOffWithAPlausibleRockOnRollers) {
    // Most defaults are tested as ranges, not as numbers, so a default may be retuned as long as
    // it stays physically usable.
    const zan::geomech::GeomechSpec g;
    EXPECT_FALSE(g.enabled);
    EXPECT_GT(g.poissonRatio, 0.0);
    // The bulk modulus is E / (3 (1 - 2 nu)). At nu = 0.25 that is E / 1.5; at 0.5 the divisor is
    // zero, so the upper bound is strict.
    EXPECT_LT(g.poissonRatio, 0.5) << "a Poisson ratio of 0.5 or more has no bulk modulus";
    EXPECT_GT(g.biotCoefficient, 0.0);
    EXPECT_LE(g.biotCoefficient, 1.0);
    EXPECT_GT(g.frictionAngle, 0.0);
    EXPECT_LT(g.frictionAngle, 90.0);
    EXPECT_GT(g.horizontalStressRatio, 0.0);
    EXPECT_GT(g.couplingTolerance, 0.0);
    EXPECT_GT(g.couplingMaxIterations, 0);
    // The three burden records have one type and are visited through pointers, which avoids
    // copying them. Their ratio and growth are checked even though the layer count is 0, so the
    // defaults are usable before any count is set.
    for (const auto* layers : {&g.overburden, &g.underburden, &g.sideburden}) {
        EXPECT_EQ(layers->count, 0) << "no burden layers unless the deck asks for them";
        EXPECT_GT(layers->poissonRatio, 0.0);
        EXPECT_LT(layers->poissonRatio, 0.5);
        EXPECT_GT(layers->growth, 0.0);
    }
    for (bool side : g.freeBoundary) EXPECT_FALSE(side) << "all sides are rollers";
}

TEST(CaseSpecHysteresis, OffByDefaultAndActiveWithEitherMode) {
    zan::HysteresisOptions h;
    EXPECT_FALSE(h.active());
    // Mode 0 switches the capillary-pressure part on, so 0 cannot double as the "off" value of
    // pcMode; the default has to be some other number.
    h.pcMode = 0;  // *HYSTERESIS *KR *NONE keeps Killough capillary-pressure hysteresis
    EXPECT_TRUE(h.active());
    // Resetting matters: with pcMode still 0 the next check would pass whatever mode did.
    h = {};
    h.mode = 4;
    EXPECT_TRUE(h.active());
}

// A deck with an empty body is a FIELD case with no option switched on and nothing given.
TEST(CaseSpec, EmptyDeckIsAFieldCaseWithNothingSwitchedOn) {
    const zan::CaseSpec c;
    // The expected factors come from the unit function itself, so the test demands that the
    // default record agrees with it exactly and repeats no conversion constants.
    const zan::UnitSystem field = zan::unitSystemOfKind(zan::UnitSystem::Field);
    EXPECT_EQ(c.units.kind, field.kind);
    EXPECT_EQ(c.units.fahrenheit, field.fahrenheit);
    expectAll({{"pressure", c.units.pressure, field.pressure},
               {"length", c.units.length, field.length},
               {"time", c.units.time, field.time},
               {"liquid volume", c.units.liquidVolume, field.liquidVolume},
               {"gas volume", c.units.gasVolume, field.gasVolume},
               {"density", c.units.density, field.density},
               {"viscosity", c.units.viscosity, field.viscosity},
               {"permeability", c.units.permeability, field.permeability},
               {"compressibility", c.units.compressibility, field.compressibility},
               {"energy", c.units.energy, field.energy}});
    EXPECT_FALSE(c.hysteresis.active());
    EXPECT_FALSE(c.geomech.enabled);
    EXPECT_FALSE(c.energyEquation);
    // The Given flags record whether the deck supplied a value; they must start false, because the
    // members they belong to hold defaults that look like any other number.
    EXPECT_FALSE(c.normTemperatureGiven || c.relaxRecoveryGiven || c.backtrackingGiven);
    EXPECT_FALSE(c.phaseConductivityGiven);
    EXPECT_LT(c.heatLossTemperature, 0.0) << "negative: no *HLOSST given";
    EXPECT_EQ(c.jFunctionPhases, zan::JFunctionPhases::Off) << "no J-function scaling";
    EXPECT_EQ(c.threads, 0) << "the machine's thread count";
    EXPECT_EQ(c.linearSolver, "cpr");
    EXPECT_TRUE(c.title.empty() && c.deckPath.empty());
    EXPECT_TRUE(c.satTables.empty() && c.rockEnthalpy.empty());
    EXPECT_TRUE(c.schedule.empty() && c.vfpTables.empty() && c.warnings.empty());
    EXPECT_EQ(c.grid.connectivity, nullptr);
    EXPECT_EQ(c.fluid.starsMechanisms, nullptr);
}

// The time-stepping and Newton controls of a deck that gives none must pass the checks a deck's own
// values pass, and the first step must lie within the step limits.
TEST(CaseSpec, DefaultControlsAreWithinTheirOwnLimits) {
    const zan::CaseSpec c;
    EXPECT_GT(c.minTimeStep, 0.0);
    // Together with the next check this orders the three steps as minimum, first, maximum.
    // Changing one default can break the chain through either neighbour.
    EXPECT_LE(c.minTimeStep, c.firstTimeStep);
    EXPECT_LE(c.firstTimeStep, c.maxTimeStep);
    EXPECT_EQ(c.firstTimeStep, kDay) << "the first step is one day";
    EXPECT_GT(c.maxSteps, 0);
    EXPECT_GE(c.minNewtonIterations, 0);
    EXPECT_LE(c.minNewtonIterations, c.maxNewtonIterations);
    // Bounds are strict on both sides: a tolerance of 0 could not in general be met in floating
    // point, and one of 1 or more would accept almost anything.
    for (double tolerance : {c.convergenceTolerance, c.materialBalanceTolerance, c.linearTolerance}) {
        EXPECT_GT(tolerance, 0.0);
        EXPECT_LT(tolerance, 1.0);
    }
    // Allows a few units in the last place, since the default may be formed by a different
    // multiplication from the one written here.
    EXPECT_DOUBLE_EQ(c.normPressure, 200 * kPsi)
        << "the pressure change norm is 200 psi in every unit system";
    EXPECT_GT(c.normSaturation, 0.0);
    EXPECT_LE(c.normSaturation, 1.0);
    EXPECT_GE(c.failGrowthFactor, 1.0);
    EXPECT_GE(c.failGrowthSteps, 0);
    // The start date is a calendar date: the deck's *DATE gives the year.
    EXPECT_GE(c.startMonth, 1);
    EXPECT_LE(c.startMonth, 12);
    EXPECT_GE(c.startDay, 1);
    EXPECT_LE(c.startDay, 31);
}

// A case with every kind of nested content, as the deck reader leaves it.
zan::CaseSpec filledCase(std::weak_ptr<int>& connectivityWatch, std::weak_ptr<int>& mechanismsWatch) {
    // Values are picked to be recognisable after copying, and where there are several records the
    // loop index is mixed in. The two watches let the caller see when the shared records are
    // released.
    zan::CaseSpec c;
    c.title = "waterflood";
    c.deckPath = "cases/wf.dat";
    c.units = zan::unitSystemForWord("METRIC");
    c.grid.ni = 3;
    c.grid.nj = 1;
    c.grid.nk = 1;
    c.grid.porosity = {0.2, 0.21, 0.22};
    c.grid.connectivity = watchedConnectivity(connectivityWatch);
    // The same aliasing trick as for the connectivity, with an owner of its own so that the two
    // lifetimes are watched separately. The local pointer ends with this function, leaving the
    // record as the sole holder.
    auto mechanisms = std::make_shared<int>(11);
    mechanismsWatch = mechanisms;
    c.fluid.starsMechanisms = std::shared_ptr<zan::chem::StarsMechanisms>(
        mechanisms, reinterpret_cast<zan::chem::StarsMechanisms*>(mechanisms.get()));
    c.fluid.pvtRegions.resize(2);
    // The second table ends at 0.4 + 1 = 1.4. The number only has to tell the tables apart.
    for (int r = 0; r < 2; ++r) {
        zan::SatTable t;
        t.krw.x = {0.2, 0.8};
        t.krw.y = {0.0, 0.4 + r};
        t.krTempT = {300.0, 350.0};
        t.krTempEnd[1] = {0.2, 0.25};
        c.satTables.push_back(t);
    }
    c.hysteresis.mode = 3;
    c.hysteresis.pcMode = 0;
    c.init.regions.resize(2);
    c.init.regions[1].rsvd.x = {1000.0, 1100.0};
    c.init.regions[1].rsvd.y = {80.0, 70.0};
    c.geomech.enabled = true;
    c.geomech.overburden.count = 5;
    c.geomech.elasticModulusCells = {1e9, 1e9, 2e9};
    c.rockEnthalpy.resize(2);
    c.rockEnthalpy[1].x = {300.0, 400.0};
    c.rockEnthalpy[1].y = {6e8, 8e8};
    // Step s ends after s + 1 days and holds one well named "P" plus s, one perforation with i = s
    // and one group, so each level of nesting carries its step number.
    for (int s = 0; s < 3; ++s) {
        zan::ReportStep step;
        step.time = kDay * (s + 1);
        zan::WellSpec well;
        well.name = "P" + std::to_string(s);
        zan::PerforationSpec perf;
        perf.i = s;
        well.perforations.push_back(perf);
        zan::WellConstraint bhp;
        bhp.value = 1e7;
        well.constraints.push_back(bhp);
        step.wells.push_back(well);
        zan::GroupSpec group;
        group.name = "FIELD";
        // The copy test repeats this expression literally, so both sides round alike and can be
        // compared exactly.
        group.oilRate = 0.01 * (s + 1);
        step.groups.push_back(group);
        c.schedule.push_back(step);
    }
    zan::VfpTable vfp;
    vfp.tableNumber = 4;
    vfp.liftType = "GRAT";
    vfp.flo = {0.001, 0.01};
    vfp.bhp = {1e7, 1.1e7};
    c.vfpTables.push_back(vfp);
    c.warnings = {"cases/wf.dat:3: first", "cases/wf.dat: second"};
    c.startYear = 2020;
    c.startMonth = 3;
    c.startDay = 15;
    return c;
}

TEST(CaseSpec, CopyOutlivesItsSourceAndSharesOnlySharedRecords) {
    std::weak_ptr<int> connectivityWatch;
    std::weak_ptr<int> mechanismsWatch;
    // Held by unique_ptr so that the source can be destroyed before the copy is examined.
    auto source = std::make_unique<zan::CaseSpec>(filledCase(connectivityWatch, mechanismsWatch));
    zan::CaseSpec copy = *source;

    EXPECT_EQ(copy.grid.connectivity.get(), source->grid.connectivity.get());
    EXPECT_EQ(copy.fluid.starsMechanisms.get(), source->fluid.starsMechanisms.get());
    // Reaches through three nested vectors; a shared one at any level would change the source's 1
    // to 9. The following lines do the same for the saturation, initialisation and lift tables.
    copy.schedule[1].wells[0].perforations[0].i = 9;
    copy.satTables[0].krw.y[1] = 0.9;
    copy.init.regions[1].rsvd.y[0] = 1.0;
    copy.vfpTables[0].bhp[0] = 0.0;
    EXPECT_EQ(source->schedule[1].wells[0].perforations[0].i, 1);
    EXPECT_EQ(source->satTables[0].krw.y[1], 0.4);
    EXPECT_EQ(source->init.regions[1].rsvd.y[0], 80.0);
    EXPECT_EQ(source->vfpTables[0].bhp[0], 1e7);

    // Destroys one of two holders, so both shared records must still be alive afterwards.
    source.reset();
    EXPECT_FALSE(connectivityWatch.expired());
    EXPECT_FALSE(mechanismsWatch.expired());
    EXPECT_EQ(copy.title, "waterflood");
    EXPECT_EQ(copy.deckPath, "cases/wf.dat");
    // Kind 3 and a pressure factor of 100000 are what the word METRIC selected in filledCase.
    EXPECT_EQ(copy.units.kind, 3);
    EXPECT_EQ(copy.units.pressure, 100000.0);
    EXPECT_EQ(copy.grid.porosity, (std::vector<double>{0.2, 0.21, 0.22}));
    EXPECT_EQ(copy.fluid.pvtRegions.size(), 2u);
    ASSERT_EQ(copy.satTables.size(), 2u);
    EXPECT_EQ(copy.satTables[1].krw.y, (std::vector<double>{0.0, 1.4}));
    EXPECT_EQ(copy.satTables[1].krTempEnd[1], (std::vector<double>{0.2, 0.25}));
    EXPECT_EQ(copy.hysteresis.mode, 3);
    EXPECT_EQ(copy.hysteresis.pcMode, 0);
    ASSERT_EQ(copy.init.regions.size(), 2u);
    EXPECT_EQ(copy.init.regions[1].rsvd.x, (std::vector<double>{1000.0, 1100.0}));
    EXPECT_TRUE(copy.geomech.enabled);
    EXPECT_EQ(copy.geomech.overburden.count, 5);
    EXPECT_EQ(copy.geomech.elasticModulusCells.size(), 3u);
    EXPECT_EQ(copy.rockEnthalpy[1].y, (std::vector<double>{6e8, 8e8}));
    ASSERT_EQ(copy.schedule.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        // Adds the step number to any failure message from the loop body.
        SCOPED_TRACE(s);
        const auto& step = copy.schedule[s];
        EXPECT_EQ(step.time, kDay * (s + 1));
        ASSERT_EQ(step.wells.size(), 1u);
        EXPECT_EQ(step.wells[0].name, "P" + std::to_string(s));
        ASSERT_EQ(step.wells[0].perforations.size(), 1u);
        // Step 1 shows the 9 written into the copy above; steps 0 and 2 keep their own index.
        EXPECT_EQ(step.wells[0].perforations[0].i, s == 1 ? 9 : s);
        ASSERT_EQ(step.wells[0].constraints.size(), 1u);
        EXPECT_EQ(step.wells[0].constraints[0].value, 1e7);
        ASSERT_EQ(step.groups.size(), 1u);
        EXPECT_EQ(step.groups[0].oilRate, 0.01 * (s + 1));
    }
    ASSERT_EQ(copy.vfpTables.size(), 1u);
    EXPECT_EQ(copy.vfpTables[0].tableNumber, 4);
    EXPECT_EQ(copy.vfpTables[0].liftType, "GRAT");
    EXPECT_EQ(copy.vfpTables[0].bhp, (std::vector<double>{0.0, 1.1e7}));
    EXPECT_EQ(copy.warnings, (std::vector<std::string>{"cases/wf.dat:3: first", "cases/wf.dat: second"}));
    EXPECT_EQ(copy.startYear, 2020);
    EXPECT_EQ(copy.startMonth, 3);
    EXPECT_EQ(copy.startDay, 15);

    // A moved-from copy hands its shared records over; the last holder releases them.
    zan::CaseSpec moved = std::move(copy);
    // A count of one shows that the move transferred the pointer; a plain copy would leave two
    // holders, since the moved-from record is still in scope.
    EXPECT_EQ(moved.grid.connectivity.use_count(), 1);
    // Both watches can expire here only if neither the moved-from record nor the replaced one
    // keeps a reference.
    moved = zan::CaseSpec{};
    EXPECT_TRUE(connectivityWatch.expired());
    EXPECT_TRUE(mechanismsWatch.expired());
}

}  // namespace
