// Saturation table sets: end points derived from *SWT / *SGT / *SLT columns, builder errors, *KRTEMP checks.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/sat_table.hpp"

namespace zan {
namespace sat_table_test {

using Col = std::vector<double>;

// Runs f and returns the message of the runtime error it throws ("" when it does not throw).
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

struct SwtCase {
    const char* name;
    Col sw, krw, krow, pcow;
    double swcon, swcrit, sorw, krocw, swmax, krwmax, krwLast;
};

TEST(SatTable, WaterOilEndPoints) {
    const std::vector<SwtCase> cases = {
        {"basic", {0.2, 0.5, 0.8}, {0, 0.1, 0.5}, {1, 0.4, 0}, {}, 0.2, 0.2, 0.2, 1.0, 0.8, 0.5, 0.5},
        {"two zero krw rows",
         {0.15, 0.3, 0.9},
         {0, 0, 0.7},
         {0.9, 0.5, 0},
         {},
         0.15,
         0.3,
         0.1,
         0.9,
         0.9,
         0.7,
         0.7},
        {"krow never zero",
         {0.1, 0.4, 0.7},
         {0, 0.2, 0.6},
         {0.8, 0.3, 0.05},
         {},
         0.1,
         0.1,
         0.3,
         0.8,
         0.7,
         0.6,
         0.6},
        {"krow zero at a middle row",
         {0.1, 0.6, 0.9},
         {0, 0.3, 0.7},
         {0.9, 0, 0},
         {},
         0.1,
         0.1,
         0.4,
         0.9,
         0.9,
         0.7,
         0.7},
        {"largest krw not last",
         {0.2, 0.6, 1.0},
         {0, 0.5, 0.4},
         {0.7, 0.1, 0},
         {3e4, 1e4, 0},
         0.2,
         0.2,
         0.0,
         0.7,
         1.0,
         0.5,
         0.4},
        {"krw below threshold counts as zero",
         {0.2, 0.3, 0.8},
         {0, 1e-12, 0.5},
         {1, 0.5, 0},
         {},
         0.2,
         0.3,
         0.2,
         1.0,
         0.8,
         0.5,
         0.5},
    };
    for (const SwtCase& c : cases) {
        SCOPED_TRACE(c.name);
        SatTable t;
        t.setSwt(c.sw, c.krw, c.krow, c.pcow);
        EXPECT_DOUBLE_EQ(t.swConnate, c.swcon);
        EXPECT_DOUBLE_EQ(t.swCritical, c.swcrit);
        EXPECT_NEAR(t.sorw, c.sorw, 1e-15);
        EXPECT_DOUBLE_EQ(t.krowConnate, c.krocw);
        EXPECT_DOUBLE_EQ(t.swMax, c.swmax);
        EXPECT_DOUBLE_EQ(t.krwMax, c.krwmax);
        EXPECT_DOUBLE_EQ(t.krowMax, c.krocw);
        EXPECT_DOUBLE_EQ(t.endPoint(kEpSwcon), c.swcon);
        EXPECT_DOUBLE_EQ(t.endPoint(kEpSwcrit), c.swcrit);
        EXPECT_NEAR(t.endPoint(kEpSorw), c.sorw, 1e-15);
        EXPECT_NEAR(t.endPoint(kEpSoirw), 1.0 - c.swmax, 1e-15);
        EXPECT_DOUBLE_EQ(t.endPoint(kEpKrwiro), c.krwLast);
        EXPECT_DOUBLE_EQ(t.endPoint(kEpKrocw), c.krocw);
        EXPECT_DOUBLE_EQ(t.endPoint(kEpPcwend), c.pcow.empty() ? 0.0 : c.pcow.front());
        EXPECT_EQ(t.krw.extrapolate, 0);
        EXPECT_FALSE(t.hasGasTable);
        for (std::uint32_t i = kEpSgcrit; i <= kEpPcgend + 1; ++i) EXPECT_EQ(t.endPoint(i), 0.0) << i;
    }
}

TEST(SatTable, ThreeColumnRowsGiveZeroCapillaryPressure) {
    SatTable t;
    t.setSwt({0.2, 0.8}, {0, 1}, {1, 0}, {});
    t.setSgt({0.0, 0.8}, {0, 1}, {1, 0}, {});
    EXPECT_EQ(t.pcow.y, Col({0.0, 0.0}));
    EXPECT_EQ(t.pcog.y, Col({0.0, 0.0}));
    EXPECT_EQ(t.pcow.x, t.krw.x);
    EXPECT_EQ(t.endPoint(kEpPcwend), 0.0);
    EXPECT_EQ(t.endPoint(kEpPcgend), 0.0);
}

TEST(SatTable, GasOilEndPoints) {
    SatTable t;
    t.setSwt({0.2, 0.5, 0.8}, {0, 0.2, 0.5}, {0.8, 0.3, 0}, {});
    t.setSgt({0.05, 0.1, 0.4, 0.7}, {0, 0, 0.3, 0.6}, {0.9, 0.5, 0, 0}, {0, 100, 2000, 5000});
    EXPECT_TRUE(t.hasGasTable);
    EXPECT_DOUBLE_EQ(t.sgFirst, 0.05);
    EXPECT_DOUBLE_EQ(t.sgMax, 0.7);
    EXPECT_DOUBLE_EQ(t.sgCritical, 0.1);
    EXPECT_DOUBLE_EQ(t.sgKrogZero, 0.4);
    EXPECT_DOUBLE_EQ(t.krgMax, 0.6);
    EXPECT_DOUBLE_EQ(t.krogMax, 0.9);
    EXPECT_DOUBLE_EQ(t.endPoint(kEpSgcrit), 0.1);
    EXPECT_DOUBLE_EQ(t.endPoint(kEpSgcon), 0.05);
    EXPECT_NEAR(t.endPoint(kEpSorg), 1.0 - 0.4 - 0.2, 1e-15);
    EXPECT_NEAR(t.endPoint(kEpSoirg), 1.0 - 0.7 - 0.2, 1e-15);
    EXPECT_DOUBLE_EQ(t.endPoint(kEpKrgcw), 0.6);
    EXPECT_DOUBLE_EQ(t.endPoint(kEpPcgend), 5000.0);
    EXPECT_DOUBLE_EQ(t.endPoint(99), 5000.0);  // any index above 12 reads as 12
}

TEST(SatTable, SltRowsBecomeGasSaturationsInReverseOrder) {
    SatTable t;
    t.setSwt({0.2, 0.5, 0.8}, {0, 0.2, 0.5}, {0.8, 0.3, 0}, {});
    t.setSlt({0.3, 0.6, 1.0}, {0.6, 0.2, 0}, {0, 0.3, 1}, {});
    ASSERT_EQ(t.krg.x.size(), 3u);
    EXPECT_NEAR(t.krg.x[0], 0.0, 1e-15);
    EXPECT_NEAR(t.krg.x[1], 0.4, 1e-15);
    EXPECT_NEAR(t.krg.x[2], 0.7, 1e-15);
    EXPECT_EQ(t.krg.y, Col({0, 0.2, 0.6}));
    EXPECT_EQ(t.krog.y, Col({1, 0.3, 0}));
    EXPECT_EQ(t.pcog.y, Col({0, 0, 0}));
    EXPECT_NEAR(t.endPoint(kEpSgcon), 0.0, 1e-15);
    EXPECT_NEAR(t.endPoint(kEpSgcrit), 0.0, 1e-15);
    EXPECT_NEAR(t.endPoint(kEpSorg), 1.0 - 0.7 - 0.2, 1e-15);
    EXPECT_NEAR(t.endPoint(kEpSoirg), 1.0 - 0.7 - 0.2, 1e-15);
    EXPECT_DOUBLE_EQ(t.endPoint(kEpKrgcw), 0.6);
    EXPECT_EQ(t.endPoint(kEpPcgend), 0.0);
}

TEST(SatTable, BuilderErrors) {
    struct Case {
        const char* name;
        void (*build)(SatTable&);
        const char* message;
    };
    const std::vector<Case> cases = {
        {"krow zero at connate",
         [](SatTable& t) {
             t.setSwt({0.2, 0.8}, {0, 1}, {0, 0}, {});
         },
         "SWT: krow at connate water must be > 0"},
        {"krow NaN at connate",
         [](SatTable& t) {
             t.setSwt({0.2, 0.8}, {0, 1}, {std::nan(""), 0}, {});
         },
         "SWT: krow at connate water must be > 0"},
        {"repeated water saturation",
         [](SatTable& t) {
             t.setSwt({0.1, 0.4, 0.4, 0.9}, {0, 0.1, 0.2, 1}, {1, 0.5, 0.4, 0}, {});
         },
         "table SWT krw: abscissa not strictly increasing at row 3"},
        {"short krow column",
         [](SatTable& t) {
             t.setSwt({0.2, 0.8}, {0, 1}, {1}, {});
         },
         "table SWT krow: empty or size mismatch"},
        {"short pcow column",
         [](SatTable& t) {
             t.setSwt({0.2, 0.8}, {0, 1}, {1, 0}, {5});
         },
         "table SWT pcow: empty or size mismatch"},
        {"empty water table", [](SatTable& t) { t.setSwt({}, {}, {}, {}); },
         "table SWT krw: empty or size mismatch"},
        {"decreasing gas saturation",
         [](SatTable& t) {
             t.setSgt({0.5, 0.2}, {0, 1}, {1, 0}, {});
         },
         "table SGT krg: abscissa not strictly increasing at row 2"},
        {"short krog column",
         [](SatTable& t) {
             t.setSgt({0.0, 0.5}, {0, 1}, {1, 0, 0}, {});
         },
         "table SGT krog: empty or size mismatch"},
        {"decreasing liquid saturation",
         [](SatTable& t) {
             t.setSlt({0.9, 0.3}, {0, 1}, {1, 0}, {});
         },
         "table SGT krg: abscissa not strictly increasing at row 2"},
        {"SLT column shorter than the saturations",
         [](SatTable& t) {
             t.setSlt({0.3, 0.6, 1.0}, {0.5, 0}, {0, 0.5, 1}, {});
         },
         "table SGT krg: empty or size mismatch"},
    };
    for (const Case& c : cases) {
        SatTable t;
        EXPECT_EQ(errorOf([&] { c.build(t); }), c.message) << c.name;
    }
}

TEST(SatTable, FailedBuildKeepsTheCurvesAlreadyReplaced) {
    SatTable t;
    t.setSwt({0.2, 0.8}, {0, 1}, {1, 0}, {});
    EXPECT_FALSE(errorOf([&] { t.setSwt({0.1, 0.9}, {0, 0.5}, {0.7}, {}); }).empty());
    EXPECT_EQ(t.krw.x, Col({0.1, 0.9}));   // replaced before the failure
    EXPECT_EQ(t.krow.x, Col({0.2, 0.8}));  // the failing curve keeps its old value
}

TEST(SatTable, SecondSwtReplacesCurvesAndEndPoints) {
    SatTable t;
    t.setSwt({0.2, 0.8}, {0, 1}, {1, 0}, {});
    t.setSwt({0.1, 0.5, 0.7}, {0, 0, 0.4}, {0.6, 0.2, 0}, {});
    EXPECT_DOUBLE_EQ(t.swConnate, 0.1);
    EXPECT_DOUBLE_EQ(t.swCritical, 0.5);
    EXPECT_DOUBLE_EQ(t.krowConnate, 0.6);
    EXPECT_NEAR(t.sorw, 0.3, 1e-15);
}

// A water-oil table with Swcon 0.2, Swcrit 0.2, Sorw 0.2, Soirw 0.2 and a gas-oil table.
SatTable krTempBase(bool gas) {
    SatTable t;
    t.setSwt({0.2, 0.5, 0.8}, {0, 0.2, 0.5}, {0.8, 0.3, 0}, {2e4, 1e4, 0});
    if (gas) t.setSgt({0.0, 0.3, 0.6}, {0, 0.2, 0.6}, {0.8, 0.2, 0}, {0, 1e3, 3e3});
    return t;
}

TEST(SatTable, KrTempChecks) {
    struct Case {
        const char* name;
        bool gas;
        std::vector<double> temps;
        std::vector<std::pair<std::uint32_t, Col>> columns;
        const char* message;  // "" when the rows pass
    };
    const std::vector<Case> cases = {
        {"no rows", true, {}, {}, ""},
        {"valid rows",
         true,
         {300, 350, 400},
         {{kEpSwcrit, {0.2, 0.25, 0.3}}, {kEpKrocw, {0.8, 0.7, 0.6}}},
         ""},
        {"repeated temperature",
         true,
         {300, 300},
         {{kEpSwcrit, {0.2, 0.25}}},
         "*KRTEMP: temperatures must increase"},
        {"no mobile water range",
         false,
         {300, 400},
         {{kEpSwcrit, {0.79, 0.2}}},
         "*KRTEMP: mobile range (1 - Swcrit - Soirw, 1 - Swcon - Sorw) must be at least 0.02"},
        {"zero KRWIRO",
         false,
         {300, 400},
         {{kEpKrwiro, {0.5, 0.0}}},
         "*KRTEMP: KRWIRO and KROCW must be > 0"},
        {"zero KROCW", false, {300}, {{kEpKrocw, {0.0}}}, "*KRTEMP: KRWIRO and KROCW must be > 0"},
        {"negative connate water",
         false,
         {300},
         {{kEpSwcon, {-0.1}}},
         "*KRTEMP: end-point saturations must lie in [0, 1]"},
        {"listed gas end point without gas table",
         false,
         {300},
         {{kEpSgcrit, {1.5}}},
         "*KRTEMP: end-point saturations must lie in [0, 1]"},
        {"no gas-liquid range",
         true,
         {300},
         {{kEpSgcon, {0.5}}, {kEpSorg, {0.3}}},
         "*KRTEMP: the gas-liquid mobile range (1 - Swcon - Sorg - Sgcon, 1 - Swcon - Soirg - Sgcrit) must "
         "be "
         "positive"},
        {"column shorter than the rows",
         true,
         {300, 400},
         {{kEpSwcrit, {0.2}}},
         "*KRTEMP: every listed end point needs one value per temperature row"},
    };
    for (const Case& c : cases) {
        SatTable t = krTempBase(c.gas);
        t.krTempT = c.temps;
        for (const auto& [index, values] : c.columns) t.krTempEnd[index] = values;
        EXPECT_EQ(errorOf([&] { t.checkKrTemp(); }), c.message) << c.name;
    }
}

TEST(SatTable, KrTempChecksTheTableItself) {
    SatTable t;
    t.setSwt({0.2, 0.5, 0.8}, {0, 0.2, 0.0}, {0.8, 0.3, 0}, {});
    t.krTempT = {300, 400};
    t.krTempEnd[kEpKrwiro] = {0.5, 0.6};
    EXPECT_EQ(errorOf([&] { t.checkKrTemp(); }),
              "*KRTEMP: the water-oil table needs krw > 0 at its last row and krow > 0 at its first");
}

}  // namespace sat_table_test
}  // namespace zan
