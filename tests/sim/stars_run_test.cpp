// STARS-type component runs through zansim: the Buckley-Leverett waterflood against the oil-water
// run of the same case, a closed first-order reaction against its exponential decay, a linearly
// adsorbing tracer against its retardation factor, and the finite-difference Jacobian check.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/paths.hpp"

namespace {

namespace fs = std::filesystem;
using zan::testing::massBalanceErrors;
using zan::testing::runProgram;
using zan::testing::slurp;

// A comma-separated table read by column name.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;

    double at(std::size_t row, const std::string& name) const {
        for (std::size_t j = 0; j < header.size(); ++j)
            if (header[j] == name) return j < rows[row].size() ? rows[row][j] : 0.0;
        ADD_FAILURE() << "no column " << name;
        return 0.0;
    }
};

Csv readCsv(const std::string& path) {
    Csv table;
    std::stringstream in(slurp(path));
    std::string line;
    const auto split = [](const std::string& text) {
        std::vector<std::string> cells;
        std::stringstream s(text);
        std::string cell;
        while (std::getline(s, cell, ',')) cells.push_back(cell);
        return cells;
    };
    if (std::getline(in, line)) table.header = split(line);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<double> row;
        for (const std::string& cell : split(line)) row.push_back(cell.empty() ? 0.0 : std::stod(cell));
        table.rows.push_back(row);
    }
    return table;
}

// A scratch folder for one test's runs, removed afterwards.
class StarsRun : public ::testing::Test {
  public:
    void SetUp() override {
        char name[] = "/tmp/zan_stars_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    zan::testing::ProgramResult run(const std::string& deck, const std::string& label,
                                    std::vector<std::string> environment = {}) {
        environment.push_back("OMP_NUM_THREADS=1");
        return runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder / label).string(), "--threads", "1"},
                          environment);
    }
    // Writes `text` as a deck of the folder and runs it.
    zan::testing::ProgramResult runText(const std::string& text, const std::string& label,
                                        std::vector<std::string> environment = {}) {
        const fs::path deck = folder / (label + ".dat");
        std::ofstream(deck) << text;
        return run(deck.string(), label, std::move(environment));
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(StarsRun, BuckleyLeverettMatchesTheOilWaterRun) {
    const auto stars = run(zan::testing::sourcePath("tests/cases/stars/bl_stars.dat"), "stars");
    ASSERT_EQ(stars.exitCode, 0) << stars.out << stars.err;
    const auto oilWater = run(zan::testing::sourcePath("tests/cases/blackoil/buckley_leverett/bl.dat"), "bo");
    ASSERT_EQ(oilWater.exitCode, 0) << oilWater.out << oilWater.err;
    const Csv s = readCsv(path("stars_summary.csv"));
    const Csv b = readCsv(path("bo_summary.csv"));
    ASSERT_EQ(s.rows.size(), b.rows.size());

    // Water breaks through (1 % water cut) at the Welge tangent, 0.828 pore volumes.
    constexpr double kPoreVolume = 20000.0;
    const auto cut = [&](std::size_t i) {
        const double w = s.at(i, "WWR:PROD");
        const double liquid = w + s.at(i, "WOR:PROD");
        return liquid > 0.0 ? w / liquid : 0.0;
    };
    double breakthrough = -1.0;
    for (std::size_t i = 1; i < s.rows.size() && breakthrough < 0.0; ++i) {
        if (cut(i) <= 0.01) continue;
        const double w = (0.01 - cut(i - 1)) / (cut(i) - cut(i - 1));
        const double before = s.at(i - 1, "WWT:INJ") / kPoreVolume;
        breakthrough = before + w * (s.at(i, "WWT:INJ") / kPoreVolume - before);
    }
    EXPECT_NEAR(breakthrough, 0.83, 0.05);

    // Producer rates within 2 % of the injection rate of the oil-water run at every report.
    for (std::size_t i = 0; i < s.rows.size(); ++i)
        for (const char* column : {"WWR:PROD", "WOR:PROD", "WBHP:INJ"}) {
            const double reference = std::string(column) == "WBHP:INJ" ? b.at(i, column) : 20.0;
            EXPECT_NEAR(s.at(i, column), b.at(i, column), 0.02 * reference) << column << " row " << i;
        }

    const std::map<std::string, double> errors = massBalanceErrors(stars.out);
    ASSERT_EQ(errors.size(), 2u) << stars.out;
    for (const auto& [component, error] : errors) EXPECT_LT(std::abs(error), 1e-6) << component;
    EXPECT_NE(
        stars.out.find("STARS-type component model (2 components, isothermal): WATER 0 kg OIL 20000000 kg"),
        std::string::npos)
        << stars.out;
}

// A closed cell of oil A turning into B at 0.1 per day (first order in A's concentration): the mass
// of A follows exp(-0.1 t) to within backward-Euler error, which halves with the time step.
const char* const kDecay = R"(*INUNIT *SI
*GRID *CART 1 1 1
*DI *CON 10
*DJ *CON 10
*DK *CON 10
*DTOP 1000
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *CON 100
*PERMK *CON 100
*CPOR 1.0E-6
*PRPOR 10000
*MODEL *STARSCHEM 3 3 3 1
*COMPNAME 'W' 'A' 'B'
*CMM 0.018 0.1 0.1
*MOLDEN 55555.5 8000 8000
*AVISC 1 2 2
*STOREAC 0 1 0
*STOPROD 0 0 1
*RPHASE 0 2 0
*RORDER 0 1 0
*FREQFAC 0.1
*ROCKFLUID
*RPT 1
*SWT
0.0 0.0 1.0
1.0 1.0 0.0
*INITIAL
*USER_INPUT
*PRES *CON 10000
*SW *CON 0.0
*TEMPER 25
*NUMERICAL
*DTMAX @DT@
*RUN
*DATE 2024 1 1
*DTWELL @DT@
*TIME 10
*STOP
)";

// The mass of A after 10 days with time steps of dt days.
double decayedMass(StarsRun& test, const std::string& dt, const std::string& label) {
    std::string deck = kDecay;
    for (std::size_t at = deck.find("@DT@"); at != std::string::npos; at = deck.find("@DT@"))
        deck.replace(at, 4, dt);
    const auto r = test.runText(deck, label);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const Csv masses = readCsv(test.path(label + "_masses.csv"));
    EXPECT_EQ(masses.at(masses.rows.size() - 1, "TIME_DAYS"), 10.0);
    EXPECT_NEAR(masses.at(masses.rows.size() - 1, "M_A") + masses.at(masses.rows.size() - 1, "M_B"), 160000.0,
                1e-6);
    // The reacted masses count in the run's balance like inflows.
    const std::map<std::string, double> balance = massBalanceErrors(r.out);
    EXPECT_EQ(balance.size(), 3u) << r.out;
    for (const auto& [component, error] : balance)
        EXPECT_LT(std::fabs(error), 1e-6) << component << " in\n" << r.out;
    return masses.at(masses.rows.size() - 1, "M_A");
}

TEST_F(StarsRun, FirstOrderReactionFollowsTheExponentialDecay) {
    const double exact = 160000.0 * std::exp(-1.0);
    const double fine = decayedMass(*this, "0.05", "fine") - exact;
    const double coarse = decayedMass(*this, "0.1", "coarse") - exact;
    EXPECT_LT(std::fabs(fine) / 160000.0, 1e-3);
    EXPECT_NEAR(coarse / fine, 2.0, 0.05);
}

// A water-saturated core of 50 cells fed with water carrying a tracer that adsorbs linearly: the
// adsorbed amount per pore volume equals the dissolved one, so the front travels at half speed.
const char* const kAdsorbingCore = R"(*INUNIT *SI
*GRID *CART 50 1 1
*DI *CON 1
*DJ *CON 1
*DK *CON 1
*DTOP 50*1000
*POR *CON 0.2
*PERMI *CON 1000
*PERMJ *CON 1000
*PERMK *CON 1000
*CPOR 1.0E-6
*PRPOR 10000
*MODEL *STARSCHEM 3 3 3 2
*COMPNAME 'W' 'T' 'OIL'
*CMM 0.018 0.018 0.2
*MOLDEN 55555.5 55555.5 5000
*AVISC 1 1 1
*ROCKFLUID
*RPT 1
*SWT
0.0 0.0 1.0
1.0 1.0 0.0
*ADSCOMP 'T' WATER
*ADSTABLE
0.0 0.0
0.01 1.0
*ADMAXT 555.5555
*INITIAL
*USER_INPUT
*PRES *CON 10000
*SW *CON 1.0
*TEMPER 25
*NUMERICAL
*DTMAX 0.5
*RUN
*DATE 2024 1 1
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER 0.99 0.01 0.0
*OPERATE *MAX *STW 0.1
*OPERATE *MAX *BHP 60000
*GEOMETRY *K 0.1 0.249 1.0 0.0
*PERF *GEO 'INJ'
1 1 1 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 9000
*PERF *GEO 'PROD'
50 1 1 1.0
*TIME 4  *TIME 8  *TIME 12  *TIME 16  *TIME 20  *TIME 24  *TIME 28  *TIME 32  *TIME 36  *TIME 40  *TIME 44  *TIME 48
*TIME 52  *TIME 56  *TIME 60  *TIME 64  *TIME 68  *TIME 72  *TIME 76  *TIME 80  *TIME 84  *TIME 88  *TIME 92  *TIME 96
*TIME 100  *TIME 104  *TIME 108  *TIME 112  *TIME 116  *TIME 120  *TIME 124  *TIME 128  *TIME 132  *TIME 136  *TIME 140  *TIME 144
*TIME 148  *TIME 152  *TIME 156  *TIME 160  *TIME 164  *TIME 168  *TIME 172  *TIME 176  *TIME 180  *TIME 184  *TIME 188  *TIME 192
*TIME 196  *TIME 200  *TIME 204  *TIME 208  *TIME 212  *TIME 216  *TIME 220  *TIME 224  *TIME 228  *TIME 232  *TIME 236  *TIME 240
*TIME 244  *TIME 248  *TIME 252  *TIME 256  *TIME 260  *TIME 264  *TIME 268  *TIME 272  *TIME 276  *TIME 280  *TIME 284  *TIME 288
*TIME 292  *TIME 296  *TIME 300
*STOP
)";

// Days until the producer's tracer rate reaches half the injected one.
double halfBreakthrough(const Csv& wells) {
    double beforeTime = 0.0;
    double beforeRatio = 0.0;
    for (std::size_t i = 1; i < wells.rows.size(); ++i) {
        const double injected = wells.at(i, "T:INJ");
        const double ratio = injected > 0.0 ? -wells.at(i, "T:PROD") / injected : 0.0;
        const double time = wells.at(i, "TIME_DAYS");
        if (ratio >= 0.5 && beforeRatio < 0.5)
            return beforeTime + (0.5 - beforeRatio) / (ratio - beforeRatio) * (time - beforeTime);
        beforeTime = time;
        beforeRatio = ratio;
    }
    return -1.0;
}

TEST_F(StarsRun, LinearAdsorptionRetardsTheTracerByItsIsothermFactor) {
    std::string adsorbing = kAdsorbingCore;
    std::string plain = adsorbing;
    plain.replace(plain.find("*ADMAXT 555.5555"), 16, "*ADMAXT 0");
    const auto a = runText(adsorbing, "ads");
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    const auto t = runText(plain, "tracer");
    ASSERT_EQ(t.exitCode, 0) << t.out << t.err;
    const double retarded = halfBreakthrough(readCsv(path("ads_wellcomp.csv")));
    const double free = halfBreakthrough(readCsv(path("tracer_wellcomp.csv")));
    ASSERT_GT(free, 0.0);
    // Retardation 1 + (555.5555 / 0.01) / 55555.5 = 2.
    EXPECT_NEAR(retarded / free, 2.0, 0.06);
    for (const auto& [component, error] : massBalanceErrors(a.out))
        EXPECT_LT(std::abs(error), 1e-6) << component;
}

// A depletion of water, a dead oil and a light end that boils below 1600 kPa (K = 4000 kPa / p).
const char* const kGasForming = R"(*INUNIT *SI
*GRID *CART 12 1 1
*DI *CON 10
*DJ *CON 10
*DK *CON 5
*DTOP 12*1000
*POR *CON 0.25
*PERMI *CON 200
*PERMJ *CON 200
*PERMK *CON 200
*CPOR 1.0E-6
*PRPOR 10000
*MODEL *STARSCHEM 3 3 3 1
*COMPNAME 'W' 'OIL' 'LIGHT'
*CMM 0.018 0.25 0.05
*MOLDEN 55555.5 3200 12000
*CP 4.0E-7 1.0E-6 2.0E-6
*KV1 0 0 4000
*AVISC 0.5 5 0.5
*AVG 0 0 1.0E-5
*BVG 0 0 0
*ROCKFLUID
*RPT 1
*SWT
0.2 0.0 1.0
0.5 0.2 0.4
0.9 0.6 0.0
*SLT
0.2 0.8 0.0
0.6 0.2 0.3
1.0 0.0 1.0
*INITIAL
*USER_INPUT
*PRES *CON 6000
*SW *CON 0.3
*MFRAC_OIL 'OIL' *CON 0.6
*MFRAC_OIL 'LIGHT' *CON 0.4
*TEMPER 60
*NUMERICAL
*DTMAX 2
*RUN
*DATE 2024 1 1
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 800
*GEOMETRY *K 0.1 0.249 1.0 0.0
*PERF *GEO 'PROD'
12 1 1 1.0
*TIME 20
*TIME 40
*STOP
)";

// A core with a reacting, adsorbing tracer that blocks the water phase.
const char* const kReactingAdsorbing = R"(*INUNIT *SI
*GRID *CART 12 1 1
*DI *CON 2
*DJ *CON 1
*DK *CON 1
*DTOP 12*1000
*POR *CON 0.2
*PERMI *CON 500
*PERMJ *CON 500
*PERMK *CON 500
*CPOR 1.0E-6
*PRPOR 10000
*MODEL *STARSCHEM 3 3 3 2
*COMPNAME 'W' 'T' 'OIL'
*CMM 0.018 0.03 0.2
*MOLDEN 55555.5 40000 5000
*CP 4.0E-7 4.0E-7 1.0E-6
*AVISC 1 1.5 3
*STOREAC 0 1 0
*STOPROD 1.6666666666666667 0 0
*RPHASE 0 1 0
*RORDER 0 1 0
*FREQFAC 0.5
*EACT 20000
*ROCKFLUID
*RPT 1
*SWT
0.2 0.0 1.0
0.5 0.2 0.4
0.9 0.6 0.0
*ADSCOMP 'T' WATER
*ADSLANG 500 0 50
*ADMAXT 5
*RRFT 2
*ADSPHBLK W
*INITIAL
*USER_INPUT
*PRES *CON 10000
*SW *CON 0.6
*TEMPER 50
*NUMERICAL
*DTMAX 0.5
*RUN
*DATE 2024 1 1
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER 0.98 0.02 0.0
*OPERATE *MAX *STW 0.2
*OPERATE *MAX *BHP 30000
*GEOMETRY *K 0.1 0.249 1.0 0.0
*PERF *GEO 'INJ'
1 1 1 1.0
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MIN *BHP 9000
*PERF *GEO 'PROD'
12 1 1 1.0
*TIME 5
*TIME 10
*STOP
)";

// The surfactant line of the *IFTTABLE case (100 cells).
std::string iftCase() {
    return slurp(zan::testing::sourcePath("tests/cases/stars/ift_krintrp/case.dat"));
}

// The *IFTTABLE line started dry in water (Sw = 0).
std::string dryIftCase() {
    std::string deck = iftCase();
    const std::size_t at = deck.find("*SW *CON 0.1");
    if (at != std::string::npos) deck.replace(at, 12, "*SW *CON 0");
    return deck;
}

// Rows whose tracer or surfactant is absent from most cells (a component of no amount whose slopes
// were dropped from the phase viscosity): the *IFTTABLE line at Sw = 0.1, the adsorbing core and the
// STARS-type example; and the *IFTTABLE line, wet and dry, once the injector's cells are swept to a
// trace of oil below the rounding of Sw = 1 (the straight-line curves' end slopes and the flux of a
// phase whose mobility is 0 in value only were dropped). The dry line at step 12 holds, ahead of its
// fronts, cells with one rounding step of water (1.1e-16) beside a 4e-19 trace of surfactant and oil-only
// cells: their fraction columns step only into the range, are differenced again on the scale of the
// trace, or are reported as too small to difference.
TEST_F(StarsRun, AnalyticJacobianMatchesFiniteDifferences) {
    struct Case {
        std::string deck;
        const char* label;
        const char* trigger;
        const char* sampled;         // the verdict's cell and variable counts
        const char* phases;          // expected in the last cell's debug line, or null
        const char* note = nullptr;  // expected in the verdict, or null
    };
    const std::vector<Case> cases = {
        {kGasForming, "gas", "ZAN_FDJAC=10,1,12", "12 cells x 3 variables", "present 111"},
        {kReactingAdsorbing, "rxads", "ZAN_FDJAC=12,1,12", "12 cells x 3 variables", "present 110"},
        {iftCase(), "ift", "ZAN_FDJAC=10,1,100", "100 cells x 3 variables", nullptr},
        {kAdsorbingCore, "adscore", "ZAN_FDJAC=2,1,50", "50 cells x 3 variables", nullptr},
        {slurp(zan::testing::sourcePath("examples/stars_type/stars_type.dat")), "example", "ZAN_FDJAC=2,1,20",
         "20 cells x 3 variables", nullptr},
        {iftCase(), "swept", "ZAN_FDJAC=100,1,100", "100 cells x 3 variables", nullptr},
        {dryIftCase(), "dryswept", "ZAN_FDJAC=150,1,100", "100 cells x 3 variables", nullptr},
        {dryIftCase(), "drytrace", "ZAN_FDJAC=12,1,100", "100 cells x 3 variables", nullptr,
         " columns at a trace too small to difference (not compared),"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto r = runText(c.deck, c.label, {c.trigger, "ZAN_DEBUG_CELLS=11"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const std::size_t at = r.out.find("FDJAC ");
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string verdict = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_NE(verdict.find(c.sampled), std::string::npos) << verdict;
        EXPECT_NE(verdict.find(", 0 columns > 1e-5,"), std::string::npos) << r.out.substr(at, 1500);
        EXPECT_EQ(verdict.substr(verdict.size() - 8), " -> PASS") << verdict;
        if (c.note != nullptr) {
            EXPECT_NE(verdict.find(c.note), std::string::npos) << verdict;
        }
        if (c.phases == nullptr) continue;
        const std::size_t debug = r.out.rfind("dbg cell 11:", at);
        ASSERT_NE(debug, std::string::npos) << r.out;
        EXPECT_NE(r.out.substr(debug, 120).find(c.phases), std::string::npos) << r.out.substr(debug, 120);
    }
}

// *KRINTRP sets keyed by the oil mole fraction of the oil phase (always 1 here) through the deck: with
// keys above it the run is that of the first set's table, with keys below it that of the second's.
TEST_F(StarsRun, KrInterpolationReproducesEachSetAtTheEnds) {
    const std::string base = slurp(zan::testing::sourcePath("tests/cases/stars/bl_stars.dat"));
    const std::size_t from = base.find("*SWT");
    const std::size_t to = base.find("*INITIAL");
    ASSERT_NE(from, std::string::npos);
    const std::string corey = base.substr(from, to - from);
    const std::string linear = "*SWT\n0.0 0.0 1.0 0.0\n1.0 1.0 0.0 0.0\n\n";
    const auto withRock = [&](const std::string& rock) {
        return base.substr(0, from) + rock + base.substr(to);
    };
    const auto sets = [&](const char* low, const char* high) {
        return std::string("*INTCOMP 'OIL' OIL\n*KRINTRP 1\n*DTRAPW ") + low + "\n" + corey +
               "*KRINTRP 2\n*DTRAPW " + high + "\n" + linear;
    };
    struct Case {
        std::string interpolated;
        std::string plain;
        const char* label;
    };
    const std::vector<Case> cases = {
        {withRock(sets("1", "2")), withRock(corey), "first"},
        {withRock(sets("-1", "0")), withRock(linear), "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto a = runText(c.interpolated, std::string(c.label) + "_sets");
        ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
        const auto b = runText(c.plain, std::string(c.label) + "_plain");
        ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
        const Csv x = readCsv(path(std::string(c.label) + "_sets_summary.csv"));
        const Csv y = readCsv(path(std::string(c.label) + "_plain_summary.csv"));
        ASSERT_EQ(x.rows.size(), y.rows.size());
        for (std::size_t i = 0; i < x.rows.size(); ++i)
            for (const char* column : {"WWR:PROD", "WOR:PROD", "WBHP:INJ"})
                EXPECT_NEAR(x.at(i, column), y.at(i, column), 1e-10 * (1.0 + std::fabs(y.at(i, column))))
                    << column << " row " << i;
    }
}

// The water's viscosity comes from the liquid-water formula when its *AVISC is 0: a deck at 360 degC
// lies above that formula's range and is refused before its first step, naming the cell, its state
// and the range; with a water viscosity of its own the same deck runs.
TEST_F(StarsRun, WaterViscosityOutsideTheLiquidWaterFormulaIsRefused) {
    struct Case {
        const char* avisc;
        const char* temperature;
        int exitCode;
    };
    const std::vector<Case> cases = {{"1 2 2", "360", 0}, {"0 2 2", "25", 0}, {"0 2 2", "360", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.avisc) + " at " + c.temperature);
        std::string deck = kDecay;
        for (std::size_t at = deck.find("@DT@"); at != std::string::npos; at = deck.find("@DT@"))
            deck.replace(at, 4, "1");
        deck.replace(deck.find("*AVISC 1 2 2"), 12, std::string("*AVISC ") + c.avisc);
        deck.replace(deck.find("*TEMPER 25"), 10, std::string("*TEMPER ") + c.temperature);
        const auto r = runText(deck, std::string("visc") + c.avisc[0] + c.temperature);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (c.exitCode == 0) continue;
        EXPECT_EQ(r.err,
                  "ERROR: cell 1 (1,1,1) at the start: T = 633.15 K, p = 1e+07 Pa is outside the range of "
                  "the liquid-water formula (IAPWS-IF97 region 1: 273.15-623.15 K, up to 100 MPa; regions 3 "
                  "and 5 are not supported yet)\n");
    }
}

// The surfactant line of the *IFTTABLE case started dry in water (Sw = 0): the first update left a
// denormal surfactant fraction in oil-only cells, whose split then held no phase ("no fluid in
// place" in every attempt, "time step below DTMIN at t = 0.000000 d"). It runs to its end now.
TEST_F(StarsRun, SurfactantFloodStartingWithoutWaterRuns) {
    const std::string deck = dryIftCase();
    ASSERT_NE(deck.find("*SW *CON 0\n"), std::string::npos);
    const auto r = runText(deck, "dry");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("no fluid in place"), std::string::npos) << r.out;
    const std::map<std::string, double> balance = massBalanceErrors(r.out);
    EXPECT_EQ(balance.size(), 3u) << r.out;
    for (const auto& [component, error] : balance) EXPECT_LT(std::fabs(error), 1e-6) << component;
    const Csv summary = readCsv(path("dry_summary.csv"));
    EXPECT_EQ(summary.at(summary.rows.size() - 1, "TIME_DAYS"), 1200.0);
    EXPECT_GT(summary.at(summary.rows.size() - 1, "FOPT"), 0.0);
}

}  // namespace
