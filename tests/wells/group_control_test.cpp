// Group tree state: assignment, membership, on-time chains, guide rates, current rates and the
// group-control entries of the wells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "group_fixture.hpp"

namespace zan {
namespace group_control_test {

using namespace grouptest;

// FIELD(0) <- A(1) <- B(2); FIELD <- C(3); D(4) hangs under a parent nobody defined.
ReportStep treeEntry() {
    ReportStep e;
    e.groups = {group("FIELD"), group("A"), group("B", "A"), group("C"), group("D", "GHOST")};
    e.wells = {wellSpec("WB", "B"), wellSpec("WC", "C"), wellSpec("WD", "D"), wellSpec("WX", "NOPE"),
               wellSpec("WF", "FIELD")};
    e.nupcol = 4;
    return e;
}

TEST(GroupControlTree, AssignBuildsIndexWithFieldFirstAndLaterNamesWinning) {
    ReportStep e = treeEntry();
    e.groups.push_back(group("A", "C"));  // a repeated name takes the later position
    GroupControls gc;
    gc.potentials["OLD"] = {1.0, 2.0, 3.0, 4.0};
    gc.pmaintPressure[3] = 1.5e7;
    gc.pmaintTarget[3] = 0.25;
    gc.assign(e);

    EXPECT_EQ(gc.groups.size(), 6u);
    EXPECT_EQ(gc.groups.front().name, "FIELD");
    EXPECT_TRUE(gc.groups.front().parent.empty());
    EXPECT_EQ(gc.nupcol, 4);
    EXPECT_EQ(gc.groupIndex.at("FIELD"), 0);
    EXPECT_EQ(gc.groupIndex.at("A"), 5);
    EXPECT_EQ(gc.groupIndex.at("B"), 2);
    // B's parent "A" now resolves to the later group, which hangs under C.
    EXPECT_TRUE(gc.isInGroup("WB", 3));
    EXPECT_FALSE(gc.isInGroup("WB", 1));

    // Potentials and the pressure-maintenance memory outlive the entry.
    EXPECT_EQ(gc.potentials.count("OLD"), 1u);
    EXPECT_DOUBLE_EQ(gc.pmaintPressure.at(3), 1.5e7);
    EXPECT_DOUBLE_EQ(gc.pmaintTarget.at(3), 0.25);
}

TEST(GroupControlTree, AssignReplacesWellDataOfThePreviousEntry) {
    ReportStep first = treeEntry();
    first.wells[0].guideRate = 7.0;
    first.wells[0].onTimeFraction = 0.5;
    first.wells[0].availableForGroupControl = false;
    first.wells[0].groupControlled = true;
    GroupControls gc;
    gc.assign(first);
    EXPECT_EQ(gc.wellGroup.at("WB"), "B");
    EXPECT_DOUBLE_EQ(gc.wellGuideRate.at("WB"), 7.0);
    EXPECT_DOUBLE_EQ(gc.wellOnTime.at("WB"), 0.5);
    EXPECT_FALSE(gc.wellAvailable.at("WB"));
    EXPECT_TRUE(gc.wellStartsOnGroup.at("WB"));
    EXPECT_DOUBLE_EQ(gc.wellGuideRate.at("WC"), -1.0);
    // The entry's order, in which a run over ranks puts the wells it gathers.
    EXPECT_EQ(gc.wellPosition.at("WB"), 0);
    EXPECT_EQ(gc.wellPosition.at("WF"), 4);

    ReportStep second;
    second.groups = {group("FIELD")};
    second.wells = {wellSpec("WC", "FIELD")};
    gc.assign(second);
    EXPECT_EQ(gc.groups.size(), 1u);
    EXPECT_EQ(gc.nupcol, 3);
    EXPECT_EQ(gc.groupIndex.count("A"), 0u);
    for (const auto* m : {&gc.wellAvailable, &gc.wellStartsOnGroup}) EXPECT_EQ(m->count("WB"), 0u);
    EXPECT_EQ(gc.wellGroup.count("WB"), 0u);
    EXPECT_EQ(gc.wellOnTime.count("WB"), 0u);
    EXPECT_EQ(gc.wellGroup.at("WC"), "FIELD");
    EXPECT_EQ(gc.wellPosition.count("WB"), 0u);
    EXPECT_EQ(gc.wellPosition.at("WC"), 0);
    // WB has no definition any more, so it falls back to FIELD.
    EXPECT_TRUE(gc.isInGroup("WB", 0));
}

TEST(GroupControlTree, MembershipWalksUpTheParentChain) {
    GroupControls gc;
    gc.assign(treeEntry());
    struct Case {
        const char* well;
        std::int32_t group;
        bool inside;
    };
    const std::vector<Case> cases = {
        // clang-format off
        {"WB", 2, true}, {"WB", 1, true}, {"WB", 0, true}, {"WB", 3, false}, {"WB", 4, false},
        {"WC", 3, true}, {"WC", 1, false}, {"WC", 0, true},
        {"WD", 4, true}, {"WD", 0, false},  // an unknown parent ends the walk
        {"WX", 0, false},                   // a group name nobody defined
        {"WF", 0, true}, {"WF", 1, false},
        {"WU", 0, true}, {"WU", 1, false},  // no definition: FIELD only
        // clang-format on
        {"WB", -1, false},
        {"WB", 99, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gc.isInGroup(c.well, c.group), c.inside) << c.well << " in " << c.group;

    const std::vector<std::pair<std::int32_t, std::int32_t>> parents = {{0, -1}, {1, 0},   {2, 1}, {3, 0},
                                                                        {4, -1}, {-1, -1}, {5, -1}};
    for (const auto& [g, parent] : parents) EXPECT_EQ(gc.parentIndex(g), parent) << "group " << g;

    ReportStep noField;
    noField.groups = {group("A", "")};
    GroupControls bare;
    bare.assign(noField);
    EXPECT_FALSE(bare.isInGroup("WU", 0));  // without FIELD an undefined well belongs nowhere
}

TEST(GroupControlTree, ActiveNeedsAProductionModeOrAnInjectionMode) {
    struct Case {
        const char* production;
        const char* water;
        const char* gas;
        bool active;
    };
    const std::vector<Case> cases = {
        {"NONE", "NONE", "NONE", false}, {"FLD", "NONE", "NONE", false}, {"ORAT", "NONE", "NONE", true},
        {"NONE", "FLD", "NONE", true},   {"NONE", "NONE", "RATE", true}, {"NONE", "PMAINT", "NONE", true},
    };
    for (const Case& c : cases) {
        ReportStep e;
        e.groups = {group("FIELD"), group("A")};
        e.groups[1].productionMode = c.production;
        e.groups[1].waterInjection.mode = c.water;
        e.groups[1].gasInjection.mode = c.gas;
        GroupControls gc;
        gc.assign(e);
        EXPECT_EQ(gc.active(), c.active) << c.production << " " << c.water << " " << c.gas;
    }
    EXPECT_FALSE(GroupControls().active());
}

TEST(GroupControlTree, EfficiencyFactorMultipliesOnTimesBelowTheGroup) {
    ReportStep e = treeEntry();
    e.groups[0].onTimeFraction = 0.9;   // FIELD
    e.groups[1].onTimeFraction = 0.5;   // A
    e.groups[2].onTimeFraction = 0.25;  // B
    e.wells[0].onTimeFraction = 0.8;    // WB
    e.wells[3].onTimeFraction = 0.6;    // WX, in an unknown group
    GroupControls gc;
    gc.assign(e);
    struct Case {
        const char* well;
        std::int32_t group;
        double factor;
    };
    const std::vector<Case> cases = {
        {"WB", 0, 0.8 * 0.25 * 0.5},  // FIELD's own fraction is left out
        {"WB", 1, 0.8 * 0.25},       {"WB", 2, 0.8}, {"WX", 0, 0.6}, {"WU", 0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gc.efficiencyFactor(producer(c.well, 0.0), c.group), c.factor)
            << c.well << " for " << c.group;
}

TEST(GroupControlTree, GuideRateFromOwnValueElsePotentials) {
    GroupControls gc;
    ReportStep e;
    e.groups = {group("FIELD")};
    e.wells = {wellSpec("OWN", "FIELD", 5.0), wellSpec("POT", "FIELD"), wellSpec("NEG", "FIELD"),
               wellSpec("BARE", "FIELD", 0.0)};
    gc.assign(e);
    gc.potentials["OWN"] = {1.0, 1.0, 1.0, 1.0};
    gc.potentials["POT"] = {1.0, 2.0, 3.0, 4.0};
    gc.potentials["NEG"] = {-1.0, -2.0, 3.0, -4.0};
    struct Case {
        const char* well;
        std::int32_t phase;
        double guide;
    };
    const std::vector<Case> cases = {
        {"OWN", 0, 5.0},  {"OWN", 4, 5.0},  {"OWN", 11, 5.0}, {"POT", 0, 1.0},
        {"POT", 1, 2.0},  {"POT", 2, 3.0},  {"POT", 3, 3.0},  {"POT", 4, 4.0},
        {"POT", 10, 4.0}, {"NEG", 0, 0.0},  {"NEG", 3, 0.0},  {"NEG", 2, 3.0},
        {"NEG", 4, 0.0},  {"BARE", 0, 0.0}, {"BARE", 4, 0.0},  // no guide rate and no potentials
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(gc.guideRate(producer(c.well, 0.0), c.phase), c.guide) << c.well << " " << c.phase;
}

TEST(GroupControlTree, WellUnderGroupControlOnlyBelowTheGroup) {
    GroupControls gc;
    gc.assign(treeEntry());
    Well w = producer("WB", 1.0);
    WellControl entry;
    entry.type = WellControlType::Sto;
    entry.isMax = true;
    entry.group = 2;  // B
    w.controls.push_back(entry);
    struct Case {
        std::int32_t ctl;
        std::int32_t group;
        bool under;
    };
    const std::vector<Case> cases = {
        {1, 1, true},   {1, 0, true},  {1, 2, false}, {1, 3, false},  // entry of B is active
        {0, 0, false},                                                // own BHP control
        {-1, 0, false}, {2, 0, false},                                // no valid active control
    };
    for (const Case& c : cases) {
        w.ctl = c.ctl;
        EXPECT_EQ(gc.wellUnderGroupControl(w, c.group), c.under) << "ctl " << c.ctl << " group " << c.group;
    }
}

TEST(GroupControlTree, CurrentRateIsTheHeldTargetOrTheFlowingRate) {
    Well w = producer("W", 10.0, 20.0, 30.0, 40.0);
    WellControl oil{WellControlType::Sto, true, 12.0, 0, 0};
    WellControl openGroup{WellControlType::Stw, true, kNoControlTarget, 0, 1};
    WellControl water{WellControlType::Stw, true, 5.0, 0, 10};
    w.controls = {WellControl{}, oil, openGroup, water};
    struct Case {
        std::int32_t ctl;
        std::int32_t phase;
        double rate;
    };
    const std::vector<Case> cases = {
        {1, 0, 12.0},   {1, 1, 20.0},  {1, 3, 30.0},   // oil target held
        {2, 1, 20.0},                                  // placeholder target: flowing rate
        {3, 10, 5.0},   {3, 1, 5.0},   {3, 11, 30.0},  // water-rate target held
        {-1, 0, 10.0},  {-1, 2, 30.0}, {-1, 4, 40.0}, {-1, 10, 20.0},
        {-1, 11, 30.0}, {-1, 7, 40.0}, {0, 0, 10.0},  {9, 0, 10.0},
    };
    for (const Case& c : cases) {
        w.ctl = c.ctl;
        EXPECT_DOUBLE_EQ(w.currentRate(c.phase), c.rate) << "ctl " << c.ctl << " phase " << c.phase;
    }
}

// Expected group-control entry: control type, group index, phase code.
struct Entry {
    WellControlType type;
    std::int32_t group;
    std::int32_t phase;
};

TEST(GroupControlEntries, AppendedAfterOwnConstraintsUpTheChain) {
    struct Case {
        const char* title;
        void (*edit)(ReportStep&);
        Well well;
        std::vector<Entry> entries;
        std::int32_t ctl;
    };
    // A (oil 100, gas 0) under FIELD (liquid 500); WA in A.
    const auto base = [] {
        ReportStep e;
        e.groups = {group("FIELD"), group("A"), group("B")};
        e.groups[0].productionMode = "LRAT";
        e.groups[0].liquidRate = 500.0;
        e.groups[1].productionMode = "ORAT";
        e.groups[1].oilRate = 100.0;
        e.groups[1].gasRate = 0.0;
        e.wells = {wellSpec("WA", "A"), wellSpec("IA", "A"), wellSpec("GA", "A")};
        return e;
    };
    const std::vector<Case> cases = {
        {"producer: A oil, then FIELD liquid",
         [](ReportStep&) {},
         producer("WA", 1.0),
         {{WellControlType::Sto, 1, 0}, {WellControlType::Stl, 0, 3}},
         0},
        {"A's production outside its parent's control",
         [](ReportStep& e) { e.groups[1].availableForGroupControl = false; },
         producer("WA", 1.0),
         {{WellControlType::Sto, 1, 0}},
         0},
        {"all targets of A, in phase order",
         [](ReportStep& e) {
             e.groups[1].waterRate = 1.0;
             e.groups[1].gasRate = 2.0;
             e.groups[1].liquidRate = 3.0;
             e.groups[1].reservoirRate = 4.0;
         },
         producer("WA", 1.0),
         {{WellControlType::Sto, 1, 0},
          {WellControlType::Stw, 1, 1},
          {WellControlType::Stg, 1, 2},
          {WellControlType::Stl, 1, 3},
          {WellControlType::Bhf, 1, 4},
          {WellControlType::Stl, 0, 3}},
         0},
        {"FLD production of A passes to FIELD",
         [](ReportStep& e) { e.groups[1].productionMode = "FLD"; },
         producer("WA", 1.0),
         {{WellControlType::Stl, 0, 3}},
         0},
        {"well without a definition", [](ReportStep&) {}, producer("NODEF", 1.0), {}, 0},
        {"well not available for group control",
         [](ReportStep& e) { e.wells[0].availableForGroupControl = false; },
         producer("WA", 1.0),
         {},
         0},
        {"well in an unknown group",
         [](ReportStep& e) { e.wells[0].group = "ZZ"; },
         producer("WA", 1.0),
         {},
         0},
        {"starts on its first group entry",
         [](ReportStep& e) { e.wells[0].groupControlled = true; },
         producer("WA", 1.0),
         {{WellControlType::Sto, 1, 0}, {WellControlType::Stl, 0, 3}},
         1},
        {"no production mode anywhere",
         [](ReportStep& e) {
             e.groups[0].productionMode = "NONE";
             e.groups[1].productionMode = "FLD";
         },
         producer("WA", 1.0),
         {},
         0},
        {"water injector: RATE in A and FIELD",
         [](ReportStep& e) {
             e.groups[0].waterInjection.mode = "RATE";
             e.groups[1].waterInjection.mode = "RATE";
             e.groups[1].waterInjection.surfaceRate = -1.0;  // entry even without a positive target
         },
         waterInjector("IA", 1.0),
         {{WellControlType::Stw, 1, 10}, {WellControlType::Stw, 0, 10}},
         0},
        {"water injector: FLD in A leaves only FIELD",
         [](ReportStep& e) {
             e.groups[0].waterInjection.mode = "VREP";
             e.groups[1].waterInjection.mode = "FLD";
         },
         waterInjector("IA", 1.0),
         {{WellControlType::Stw, 0, 10}},
         0},
        {"water injector: A outside its parent's control",
         [](ReportStep& e) {
             e.groups[0].waterInjection.mode = "RATE";
             e.groups[1].waterInjection.mode = "REIN";
             e.groups[1].waterInjection.availableForGroupControl = false;
         },
         waterInjector("IA", 1.0),
         {{WellControlType::Stw, 1, 10}},
         0},
        {"gas injector uses the gas part",
         [](ReportStep& e) {
             e.groups[0].waterInjection.mode = "RATE";
             e.groups[1].gasInjection.mode = "PMAINT";
             e.wells[2].groupControlled = true;
         },
         gasInjector("GA", 1.0),
         {{WellControlType::Stg, 1, 11}},
         1},
        {"injector of neither water nor gas",
         [](ReportStep& e) { e.groups[1].waterInjection.mode = "RATE"; },
         [] {
             Well w = waterInjector("IA", 1.0);
             w.injection = {0.5, 0.5, 0.0};
             return w;
         }(),
         {},
         0},
        {"injector with an empty stream",
         [](ReportStep& e) { e.groups[1].waterInjection.mode = "RATE"; },
         [] {
             Well w = waterInjector("IA", 1.0);
             w.injection.clear();
             return w;
         }(),
         {},
         0},
    };
    for (const Case& c : cases) {
        ReportStep e = base();
        c.edit(e);
        GroupControls gc;
        gc.assign(e);
        Well w = c.well;
        w.addGroupControls(gc);
        ASSERT_EQ(w.controls.size(), 1 + c.entries.size()) << c.title;
        EXPECT_EQ(w.controls[0].group, -1) << c.title;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const WellControl& got = w.controls[i + 1];
            EXPECT_EQ(got.type, c.entries[i].type) << c.title << " entry " << i;
            EXPECT_EQ(got.group, c.entries[i].group) << c.title << " entry " << i;
            EXPECT_EQ(got.groupPhase, c.entries[i].phase) << c.title << " entry " << i;
            EXPECT_TRUE(got.isMax) << c.title;
            EXPECT_EQ(got.target, kNoControlTarget) << c.title;
        }
        EXPECT_EQ(w.ctl, c.ctl) << c.title;
    }
}

TEST(GroupControlTree, LoopedTreeEndsEveryWalk) {
    ReportStep e;
    e.groups = {group("FIELD"), group("A", "B"), group("B", "A")};
    e.groups[1].productionMode = "ORAT";
    e.groups[1].oilRate = 10.0;
    e.groups[2].onTimeFraction = 0.5;
    e.wells = {wellSpec("W", "A")};
    GroupControls gc;
    gc.assign(e);
    EXPECT_FALSE(gc.isInGroup("W", 0));
    EXPECT_TRUE(gc.isInGroup("W", 2));
    EXPECT_TRUE(std::isfinite(gc.efficiencyFactor(producer("W", 1.0), 0)));
    Well w = producer("W", 1.0);
    w.addGroupControls(gc);
    EXPECT_GE(w.controls.size(), 2u);
    EXPECT_LE(w.controls.size(), 1 + e.groups.size());
}

TEST(GroupControlTree, StorePotentialTracesWhenAsked) {
    GroupControls gc;
    ::testing::internal::CaptureStdout();
    gc.storePotential("P1", {0.5, 0.25, 2.0, 3.0});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_DOUBLE_EQ(gc.potentials.at("P1").reservoir, 3.0);

    gc.debug = true;
    gc.assign(ReportStep{});  // a new schedule entry keeps the switch
    ::testing::internal::CaptureStdout();
    gc.storePotential("P1", {0.5, 0.25, 2.0, 4.0});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "    potential P1: qo 0.5 qw 0.25 qg 2 [m3/s]\n");
    EXPECT_DOUBLE_EQ(gc.potentials.at("P1").reservoir, 4.0);
}

}  // namespace group_control_test
}  // namespace zan
