// The backtracking snapshot over a scripted iterate: when a backtrack applies, the cells and wells go
// back to the snapshot and take half of the last update (the wells half of the pressure step they
// were given, whatever their equations at the rejected iterate would say), up to the limit per step.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "sim/newton_snapshot.hpp"
#include "sim/stored_iterate.hpp"
#include "wells/well.hpp"

namespace zan {
namespace {

// Unknowns and phase states of a few cells, and wells whose bottom-hole pressure the update moves by
// ten times the first unknown's change (as the model's well corrections would).
struct ScriptedIterate : newtontest::StoredIterate<IterateHost> {
    ScriptedIterate() {
        x = {100.0, 0.2, 50.0, 0.4};
        states = {1, 2};
        wells.resize(2);
        wells[0].bhp = 1000.0;
        wells[1].bhp = 2000.0;
    }
    void applyCellUpdate(const std::vector<double>& update) override {
        for (std::size_t i = 0; i < x.size(); ++i) x[i] -= update[i];
        for (Well& w : wells) w.bhp -= 10.0 * update[0] + 7.0;
        states[0] = 9;
    }
};

constexpr double kNonFinite = std::numeric_limits<double>::infinity();

TEST(NewtonSnapshot, BacktracksHalveTheUpdateFromTheSnapshotUpToTheLimit) {
    ScriptedIterate host;
    NewtonSnapshot snapshot;
    snapshot.startStep();
    const BacktrackLimits limits{true, 2, 10.0};
    std::vector<double> update = {-8.0, 0.1, -4.0, 0.2};

    snapshot.save(host);
    host.wells[0].ctl = 3;  // a control switch after the snapshot
    host.applyCellUpdate(update);
    snapshot.keepStep(host);
    const double step = 80.0 - 7.0;  // every well's pressure step
    snapshot.setLastCnv(0.5);

    struct Step {
        double measure;
        bool taken;
        double fraction;  // of the update over the snapshot
    };
    // Growth below the factor, or below 1, is no reason; a non-finite residual always is; the third
    // halving is beyond the limit.
    const Step steps[] = {
        {4.0, false, 1.0}, {6.0, true, 0.5}, {kNonFinite, true, 0.25}, {kNonFinite, false, 0.25}};
    for (const Step& s : steps) {
        EXPECT_EQ(snapshot.backtrack(host, limits, 3, s.measure, update, 0), s.taken) << s.measure;
        EXPECT_DOUBLE_EQ(host.x[0], 100.0 + 8.0 * s.fraction) << s.measure;
        EXPECT_DOUBLE_EQ(host.x[1], 0.2 - 0.1 * s.fraction) << s.measure;
        EXPECT_DOUBLE_EQ(host.wells[0].bhp, 1000.0 + step * s.fraction) << s.measure;
        EXPECT_DOUBLE_EQ(host.wells[1].bhp, 2000.0 + step * s.fraction) << s.measure;
        if (s.taken) {
            EXPECT_EQ(host.wells[0].ctl, 0) << s.measure;  // the snapshot's control
        }
    }
    EXPECT_EQ(snapshot.backtracks(), 2);

    // A new step forgets the snapshot and the count.
    snapshot.startStep();
    EXPECT_FALSE(snapshot.valid());
    EXPECT_EQ(snapshot.backtracks(), 0);
    EXPECT_FALSE(snapshot.backtrack(host, limits, 3, kNonFinite, update, 0));
}

TEST(NewtonSnapshot, NoBacktrackWithoutItsConditions) {
    struct Case {
        const char* what;
        bool enabled, saved;
        std::int32_t k;
        double lastCnv;
    };
    const Case cases[] = {
        {"switched off", false, true, 3, 0.5},
        {"no snapshot", true, false, 3, 0.5},
        {"first iteration", true, true, 0, 0.5},
        {"no measure of an earlier iterate", true, true, 3, -1.0},
    };
    for (const Case& c : cases) {
        ScriptedIterate host;
        NewtonSnapshot snapshot;
        snapshot.startStep();
        if (c.saved) snapshot.save(host);
        snapshot.setLastCnv(c.lastCnv);
        std::vector<double> update(4, 1.0);
        EXPECT_FALSE(snapshot.backtrack(host, {c.enabled, 4, 10.0}, c.k, kNonFinite, update, 0)) << c.what;
        EXPECT_EQ(update, std::vector<double>(4, 1.0)) << c.what;
    }
}

TEST(NewtonSnapshot, RestoreCoversTheWellsBothHave) {
    ScriptedIterate host;
    Iterate it;
    takeIterate(host, it, 5);
    EXPECT_TRUE(it.valid);
    EXPECT_EQ(it.iteration, 5);
    host.x.assign(4, 0.0);
    host.wells[0].bhp = 1.0;
    host.wells.emplace_back();  // a well added since the copy keeps its state
    host.wells[2].bhp = 3.0;
    restoreIterate(host, it);
    EXPECT_EQ(host.x, (std::vector<double>{100.0, 0.2, 50.0, 0.4}));
    EXPECT_EQ(host.wells[0].bhp, 1000.0);
    EXPECT_EQ(host.wells[2].bhp, 3.0);
}

}  // namespace
}  // namespace zan
