// Speciation and local equilibrium of one water: the damped Newton, the unknown layout, mineral
// solubilities with the published and the suite's databases, seawater, Pitzer NaCl, the active set,
// the start paths, surface loading, the trace lines and the derivatives of the whole solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include "chem/chemical_system.hpp"
#include "chem/database.hpp"
#include "chem/equilibrium.hpp"
#include "chem/equilibrium_internal.hpp"
#include "chem/geochem_runtime.hpp"
#include "chem/pitzer_model.hpp"
#include "chem/solvent.hpp"

namespace zan::chem {
namespace equilibrium_test {

// Converts log10 quantities such as pH and saturation indices to the natural logarithms in which
// the solver keeps its unknowns.
constexpr double kLn10 = 2.302585092994046;

std::filesystem::path referenceFile(const char* name) {
    return std::filesystem::path(ZAN_SHARED_REFERENCE) / name;
}
std::filesystem::path suiteDatabase() {
    return std::filesystem::path(ZAN_BUILD_DATA_FOLDER) / "phreeqc.dat";
}

// A chemical system with its Pitzer model, kept together so the problem's pointers stay valid.
struct ChemSetup {
    Database db;
    ChemicalSystem system;
    PitzerModel pitzer;
    bool usePitzer = false;

    // The problem holds the addresses of this object's members, so it is valid only while the
    // setup lives at the same place. makeSetup returns a unique_ptr, and moving that leaves the
    // object where it is. The empty braces leave the diagnostics at their defaults.
    EquilibriumProblem problem() const { return {&system, usePitzer ? &pitzer : nullptr, {}}; }
    int component(const char* name) const { return system.componentIndex(name); }
    // Gives the index used for molality and lnGamma. An unknown name gives -1, which the tests use
    // as an index without checking, so the name must occur in the built system.
    int species(const char* name) const {
        for (std::size_t i = 0; i < system.species.size(); ++i)
            if (system.species[i].name == name) return static_cast<int>(i);
        return -1;
    }
    int phase(const char* name) const {
        for (std::size_t i = 0; i < system.phases.size(); ++i)
            if (system.phases[i].name == name) return static_cast<int>(i);
        return -1;
    }
    // One kilogram of pure water with every total at zero; the tests fill in totals by component
    // index, where 0 is H+. With fixedWaterMass set, the equation for the water only holds its
    // mass at the input value.
    EquilibriumInput water() const {
        EquilibriumInput in;
        in.totals.assign(system.components.size(), 0.0);
        in.fixedWaterMass = true;
        return in;
    }
};

std::unique_ptr<ChemSetup> makeSetup(Database db, const std::vector<std::string>& elements,
                                     const std::vector<std::string>& phases,
                                     const std::string& exchanger = "",
                                     const std::vector<std::string>& sites = {}) {
    // The order matters: the database moves in first, the system is built from the stored copy,
    // and the Pitzer model needs both. Building from the argument after the move would read a
    // moved-from database.
    auto s = std::make_unique<ChemSetup>();
    s->db = std::move(db);
    s->system = buildChemicalSystem(s->db, elements, phases, exchanger, sites);
    s->pitzer.build(s->db, s->system);
    // The Pitzer model is used only when it knows some species and the database holds Pitzer
    // records; otherwise problem() passes a null pointer and the solve runs without it.
    s->usePitzer = s->pitzer.speciesCount > 0 && !s->db.pitzer.empty();
    return s;
}

// ---- damped Newton ---------------------------------------------------------------------------

struct NewtonCase {
    const char* what;
    std::vector<double> start;
    // The residual receives dual numbers that carry a value and 40 derivative slots, so the one
    // function yields both the residuals and the Jacobian. It must set the size of its output
    // itself.
    std::function<void(const std::vector<AD<40>>&, std::vector<AD<40>>&)> f;
    // nLog is the number of leading unknowns whose step is limited; posIndex is the unknown that
    // must stay positive, or -1 for none.
    int nLog, posIndex;
    bool converged;
    int iterations;           // -1: not checked
    std::vector<double> end;  // empty: not checked
};

TEST(ChemDampedNewton, TableOfEndings) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The count goes up by one for each round that starts with a residual evaluation, so a start
    // that already solves the system, a NaN residual and a singular Jacobian all end at 1. The
    // limited unknown goes 0, 2, 4, 6, 8, 10 in five steps, and the sixth round finds it solved.
    // After both failures the start values must be unchanged.
    const std::vector<NewtonCase> cases = {
        {"no unknowns", {}, [](auto&, auto& r) { r.clear(); }, 0, -1, true, 1, {}},
        {"start already solved", {2.0}, [](auto& y, auto& r) { r = {y[0] - 2.0}; }, 0, -1, true, 1, {2.0}},
        {"NaN first residual", {1.0}, [nan](auto& y, auto& r) { r = {y[0] * nan}; }, 0, -1, false, 1, {1.0}},
        {"zero Jacobian column",
         {1.0, 1.0},
         [](auto& y, auto& r) {
             r = {y[0] - 3.0, 2.0 * y[0] - 5.0};
         },
         0,
         -1,
         false,
         1,
         {1.0, 1.0}},
        {"quadratic root",
         {3.0},
         [](auto& y, auto& r) { r = {y[0] * y[0] - 2.0}; },
         0,
         -1,
         true,
         -1,
         {std::sqrt(2.0)}},
        {"linear in a step-limited log unknown: 10 in steps of 2",
         {0.0},
         [](auto& y, auto& r) { r = {y[0] - 10.0}; },
         1,
         -1,
         true,
         6,
         {10.0}},
    };
    for (const NewtonCase& c : cases) {
        std::vector<double> y = c.start;
        int its = 0;
        double fmax = -1.0;
        auto f = c.f;
        const bool ok = dampedNewton(y, static_cast<int>(y.size()), f, its, c.nLog, fmax, c.posIndex, 0, 0);
        EXPECT_EQ(ok, c.converged) << c.what;
        if (c.iterations >= 0) {
            EXPECT_EQ(its, c.iterations) << c.what;
        }
        for (std::size_t i = 0; i < c.end.size(); ++i) EXPECT_NEAR(y[i], c.end[i], 1e-12) << c.what;
    }
}

TEST(ChemDampedNewton, StepScalingGuardAndLineSearch) {
    // A Newton step of 10 in a step-limited unknown gives sc = 5: every entry is divided by 5.
    {
        std::vector<double> y = {0.0, 0.0};
        int its = 0;
        double fmax = 0.0;
        int calls = 0;
        auto f = [&](const std::vector<AD<40>>& x, std::vector<AD<40>>& r) {
            ++calls;
            r = {x[0] - 10.0, x[1] - 1.0};
        };
        ::testing::internal::CaptureStderr();
        // The last argument turns on the trace, which goes to stderr and shows the scale, the line
        // search factor and the scaled step of an iteration. The test reads them from the text,
        // since the call itself hands back only the outcome, the unknowns, the count and the
        // largest residual.
        dampedNewton(y, 2, f, its, 1, fmax, -1, 0, 0, true);
        const std::string trace = ::testing::internal::GetCapturedStderr();
        // Dividing the whole step by one factor keeps its direction; the unlimited unknown pays
        // for it with 0.2 instead of 1.
        EXPECT_NE(trace.find("    it   0 fmax 1.000e+01 at 0  y: 0 0\n      sc 5 alpha 1 dy: 2 0.2\n"),
                  std::string::npos)
            << trace;
    }
    // Positivity guard: y = 1, dy = -4 gives sc = 4 / 0.9 and a full step lands at 0.1.
    {
        std::vector<double> y = {1.0};
        int its = 0;
        double fmax = 0.0;
        // The root is at -3, which the guard puts out of reach, so the return value is not
        // checked. A step may use up at most nine tenths of the unknown, which therefore shrinks
        // but does not reach zero.
        auto f = [](const std::vector<AD<40>>& x, std::vector<AD<40>>& r) { r = {x[0] + 3.0}; };
        ::testing::internal::CaptureStderr();
        dampedNewton(y, 1, f, its, 0, fmax, 0, 0, 0, true);
        const std::string trace = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(trace.find("      sc 4.44 alpha 1 dy: -0.9\n"), std::string::npos) << trace;
        EXPECT_GT(y[0], 0.0);
    }
    // No trial passes: the step is taken with alpha = 2^-12 all the same.
    {
        std::vector<double> y = {1.0};
        int its = 0;
        double fmax = 0.0;
        int calls = 0;
        auto f = [&](const std::vector<AD<40>>& x, std::vector<AD<40>>& r) {
            // The first call gives residual -1 with slope 1 and so a step of 1; every later call
            // returns a constant 5 without derivatives. Twelve halvings from 1 give 2^-12, printed
            // as 0.000244.
            r = {x[0] - 2.0};
            if (calls++ > 0) r[0] = AD<40>(5.0);  // every trial is worse than the start
        };
        ::testing::internal::CaptureStderr();
        dampedNewton(y, 1, f, its, 0, fmax, -1, 0, 0, true);
        const std::string trace = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(trace.find("      sc 1 alpha 0.000244 dy: 1\n"), std::string::npos) << trace;
    }
    // Below 1e-10 the full step is taken without comparing residuals (every trial here is worse).
    {
        std::vector<double> y = {1.0};
        int its = 0;
        double fmax = 0.0;
        auto f = [](const std::vector<AD<40>>& x, std::vector<AD<40>>& r) {
            // The Jacobian evaluation seeds the first unknown with derivative 1 and the trial
            // evaluations do not, which lets the residual answer them differently. Seeded at y = 1
            // it is 5e-11 with slope 5e-11, hence a step of -1; seeded at y = 0 it is zero, and
            // the second iteration ends. An unseeded trial sees 1.0, which a comparison of
            // residuals would refuse.
            const bool seeded = x[0].d[0] == 1.0;
            r = {seeded ? 5e-11 * (x[0] - 1.0) + 5e-11 : AD<40>(1.0)};
        };
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(dampedNewton(y, 1, f, its, 0, fmax, -1, 0, 0, true));
        const std::string trace = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(trace.find("      sc 1 alpha 1 dy: -1\n"), std::string::npos) << trace;
        EXPECT_EQ(its, 2);
        EXPECT_EQ(y[0], 0.0);
    }
    // The n = 0 trace line.
    {
        std::vector<double> y;
        // The counter is added to, not reset: 4 becomes 5. That lets a caller sum iterations over
        // several solves. fmax is overwritten, with 0 for an empty system.
        int its = 4;
        double fmax = 1.0;
        auto f = [](const std::vector<AD<40>>&, std::vector<AD<40>>& r) { r.clear(); };
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(dampedNewton(y, 0, f, its, 0, fmax, -1, 0, 0, true));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "    it   0 fmax 0.000e+00 at 0  y:\n");
        EXPECT_EQ(its, 5);
        EXPECT_EQ(fmax, 0.0);
    }
}

TEST(ChemStartValues, ExchangerAndSurfaceStarts) {
    // A system built by hand, small enough to solve on paper: one component, one exchange species
    // with two sites, one surface with one site. The zero stoichiometries take the solution out of
    // the sums, so the start values depend only on log K and the site totals.
    ChemicalSystem sys;
    sys.components = {"H+"};
    ExchangeSpecies x;
    x.stoichiometry = {0.0};
    x.sites = 2.0;
    ReactionData four;
    four.logK = std::log10(4.0);
    // With log K = log10(4) the exchange species fills exp(2u + ln 4) = 4 exp(2u) of the
    // exchanger. At u = 0 that is 4 with slope 8, so the first Newton step is -3/8 = -0.375; the
    // sum reaches 1 at exp(2u) = 1/4.
    appendLogKTerm(x.logK, 1.0, four);
    sys.exchangeSpecies.push_back(x);
    sys.surfaces = {"Sf"};
    sys.surfaceSites.push_back({"Sf", "SfOH", 0});
    SurfaceSpecies site;
    site.site = 0;
    site.stoichiometry = {0.0};
    sys.surfaceSpecies.push_back(site);
    const EquilibriumProblem p{&sys, nullptr, {}};
    // Seven unknowns: 1 component, 3 of the solution, 1 exchanger, 1 surface site and 1 surface
    // potential.
    std::vector<double> y(7, 0.0);
    // sum exp(2u + ln 4) = 1: u goes 0, -0.375, ... to -ln 2.
    EXPECT_NEAR(equilibrium_internal::exchangerStart(p, y, 298.15), -std::log(2.0), 1e-14);
    // One species of log K 0 on a site of 1e-3 mol: the free-site start is ln(1e-3); a site
    // without a total starts at -69.
    equilibrium_internal::surfaceStart(p, y, {1e-3}, 298.15);
    EXPECT_NEAR(y[5], std::log(1e-3), 1e-14);  // after 1 component, 3 solution and 1 exchanger unknowns
    EXPECT_EQ(y[6], 0.0);
    // exp(-69) is about 1e-30 mol, practically empty, yet the logarithm stays finite where ln 0
    // would not.
    equilibrium_internal::surfaceStart(p, y, {}, 298.15);
    EXPECT_EQ(y[5], -69.0);
}

TEST(ChemGeochemRuntime, FreshRecordSolutionLookupAndProblem) {
    auto runtime = std::make_shared<GeochemRuntime>();
    EXPECT_EQ(runtime->componentOffset, -1);
    EXPECT_EQ(runtime->lowSalinityRegion, -1);
    EXPECT_EQ(runtime->mieSpeciesIndex, -1);
    EXPECT_EQ(runtime->fixedPressure, -1.0);
    EXPECT_EQ(runtime->numComponents, 0);
    EXPECT_TRUE(runtime->warmStarts.empty() && runtime->cellResults.empty() && runtime->kineticRates.empty());
    EXPECT_TRUE(runtime->siteTotals.empty() && runtime->cellSiteScale.empty());
    EXPECT_EQ(runtime->problem, nullptr);

    // Names are looked up in upper case, so an entry must be stored under its upper-case name to
    // be found. The error repeats the name as the caller wrote it, Brine and not BRINE.
    runtime->solutions["SEA"].temperature = 290.0;
    EXPECT_EQ(runtime->solution("sea").temperature, 290.0);
    EXPECT_EQ(runtime->solution("SeA").temperature, 290.0);
    try {
        runtime->solution("Brine");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "geochemistry: solution 'Brine' not defined (*GCSOLUTION)");
    }
    // Without Pitzer species the problem carries no Pitzer model.
    runtime->makeProblem({true, false});
    ASSERT_NE(runtime->problem, nullptr);
    EXPECT_EQ(runtime->problem->system, &runtime->system);
    EXPECT_EQ(runtime->problem->pitzer, nullptr);
    EXPECT_TRUE(runtime->problem->diagnostics.trace);
    // A positive species count is enough to make makeProblem attach the model; calling it again
    // renews the problem.
    runtime->pitzer.speciesCount = 3;
    runtime->makeProblem({});
    EXPECT_EQ(runtime->problem->pitzer, &runtime->pitzer);
}

// ---- records and layout ----------------------------------------------------------------------

TEST(ChemEquilibriumRecords, DefaultsDescribePureWaterAndAnUnsolvedResult) {
    const EquilibriumInput in;
    EXPECT_EQ(in.waterMass, 1.0);
    EXPECT_EQ(in.temperature, 298.15);
    EXPECT_EQ(in.pressure, 1.0);
    EXPECT_EQ(in.cec, 0.0);
    EXPECT_FALSE(in.fixedWaterMass);
    EXPECT_TRUE(in.phaseAllowed.empty() && in.siteTotals.empty() && in.surfaceArea.empty());
    const EquilibriumResult r;
    // A result starts as not ok and with empty vectors, so a caller must look at ok before
    // indexing any of them.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pH, 7.0);
    EXPECT_EQ(r.waterActivity, 1.0);
    EXPECT_TRUE(r.molality.empty() && r.dDissolved.empty() && r.dLogActivity.empty());
    EXPECT_FALSE(r.guess.valid);
}

TEST(ChemEquilibriumLayout, ThirteenRowsOfFiveComponentsExchangerTwoSitesOneSurfaceAndAPhase) {
    const auto path = referenceFile("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto s =
        makeSetup(loadDatabase(path.string()), {"Na", "Cl", "Ca", "C"}, {"Calcite"}, "X", {"Hfo_w", "Hfo_s"});
    ASSERT_EQ(s->system.components.size(), 5u);
    // Rows and unknowns share one order: 0 to 4 the logarithms for H+ and the four other masters,
    // 5 the logarithm of the water mass, 6 and 7 the other solution unknowns, 8 the exchanger, 9
    // and 10 the sites, 11 the surface potential, 12 the amount of the active phase. That is 5 + 3
    // + 1 + 2 + 1 + 1 = 13.
    const EquilibriumProblem p = s->problem();
    ASSERT_EQ(s->system.unknownCount(nullptr, 1), 13);
    std::vector<double> y(13, 0.0);
    for (int k = 0; k < 5; ++k) y[k] = std::log(1e-3);
    y[6] = 0.01;
    y[9] = -3.0;
    y[10] = -4.0;
    y[11] = 0.25;
    y[12] = 0.5;
    EquilibriumInput in = s->water();
    in.cec = 0.1;
    std::vector<AD<40>> ay(y.begin(), y.end()), totals(5, AD<40>(1e-3)), r;
    // The last argument pins ln a(H+); NaN means not pinned, so row 0 is the proton balance.
    speciationResidual(p, ay, {0}, in, totals, AD<40>(1.0), AD<40>(298.15), r,
                       std::numeric_limits<double>::quiet_NaN());
    ASSERT_EQ(r.size(), 13u);
    EquilibriumResult sp;
    // Evaluates the same state in plain doubles, which gives the fractions, activities and
    // saturation index the residual rows must agree with.
    p.speciate(y, {0}, in, 1.0, 298.15, sp);
    double sumBeta = 0.0;
    for (double b : sp.exchangeFraction) sumBeta += b;
    EXPECT_NEAR(r[5].value, 0.0, 1e-15);            // fixed water mass: ln W - ln 1
    EXPECT_NEAR(r[8].value, sumBeta - 1.0, 1e-12);  // exchanger
    // No site totals were given, so the two rows only pull the site unknowns to -69: -3 - (-69) =
    // 66 and -4 - (-69) = 65.
    EXPECT_NEAR(r[9].value, -3.0 + 69.0, 1e-12);    // site without a total is pinned
    EXPECT_NEAR(r[10].value, -4.0 + 69.0, 1e-12);
    EXPECT_NEAR(r[11].value, 0.25, 1e-15);                           // surface without area: its potential
    EXPECT_NEAR(r[12].value, sp.saturationIndex[0] * kLn10, 1e-12);  // the phase: ln(IAP/K)
    EXPECT_EQ(sp.phaseAmount[0], 0.5);
    // The balances are only bounded, since the state is arbitrary and does not solve them.
    for (int k = 0; k < 5; ++k) EXPECT_LE(std::fabs(r[k].value), 1.0);
    // Pinned ln a(H+) replaces the proton balance.
    speciationResidual(p, ay, {0}, in, totals, AD<40>(1.0), AD<40>(298.15), r, -8.0 * kLn10);
    EXPECT_NEAR(r[0].value, sp.logActivity[0] + 8.0 * kLn10, 1e-12);
}

// ---- published solubilities --------------------------------------------------------------------

struct Solubility {
    const char* mineral;
    std::vector<std::string> elements;
    double pH, pHTolerance;  // pHTolerance 0: not checked
    // Expected calcium in mol/kg and its relative tolerance: 1.2e-4 with 0.10 accepts 1.08e-4 to
    // 1.32e-4.
    double calcium, relative;
};

TEST(ChemLocalEquilibrium, MineralsInPureWaterWithBothDatabases) {
    const std::vector<Solubility> rows = {
        {"Calcite", {"Ca", "C"}, 9.9, 0.05, 1.2e-4, 0.10},
        {"Gypsum", {"Ca", "S(6)"}, 0.0, 0.0, 15.3e-3, 0.05},
    };
    int databases = 0;
    for (const auto& path : {referenceFile("phreeqc.dat"), suiteDatabase()}) {
        // Either database may be absent; the test is skipped only if neither was found.
        if (!std::filesystem::exists(path)) continue;
        ++databases;
        for (const Solubility& row : rows) {
            auto s = makeSetup(loadDatabase(path.string()), row.elements, {row.mineral});
            EquilibriumInput in = s->water();
            in.totals[1] = 1.0;  // 1 mol of the mineral in 1 kg of water, closed
            in.totals[2] = 1.0;
            const EquilibriumResult r = solveEquilibrium(s->problem(), in, nullptr, false);
            ASSERT_TRUE(r.ok) << row.mineral << " " << path;
            if (row.pHTolerance > 0) {
                EXPECT_NEAR(r.pH, row.pH, row.pHTolerance) << row.mineral << " " << path;
            }
            EXPECT_NEAR(r.dissolved[1], row.calcium, row.relative * row.calcium)
                << row.mineral << " " << path;
            // One mole went in, so what is not dissolved must be solid. The mineral must also be
            // at saturation, because some of it is still present.
            EXPECT_NEAR(r.phaseAmount[0], 1.0 - r.dissolved[1], 1e-9);
            EXPECT_NEAR(r.saturationIndex[0], 0.0, 1e-10);
        }
    }
    if (databases == 0) GTEST_SKIP() << "no database";
}

// ---- seawater of the PHREEQC manual's example 1 -------------------------------------------------

double jsonNumber(const std::string& text, const std::string& key) {
    // A plain text search, not a parser: it returns the number after the first colon that follows
    // the first occurrence of the quoted key. The quotes keep C from matching Ca. Keys repeat
    // across sections, so callers first cut the text to begin at the right section. A missing key
    // gives NaN, which makes an EXPECT_NEAR on it fail.
    const std::size_t at = text.find("\"" + key + "\"");
    if (at == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    return std::stod(text.substr(text.find(':', at) + 1));
}

TEST(ChemSpeciation, SeawaterOfExampleOne) {
    const auto path = referenceFile("phreeqc.dat");
    const auto facts = referenceFile("phreeqc_example1_seawater.json");
    if (!std::filesystem::exists(path) || !std::filesystem::exists(facts)) GTEST_SKIP() << "no reference";
    std::ifstream file(facts);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string json = buffer.str();
    const std::string output = json.substr(json.find("\"output\""));
    const std::vector<std::string> minerals = {"Calcite", "Aragonite", "Dolomite",
                                               "Gypsum",  "Anhydrite", "Halite"};
    auto s =
        makeSetup(loadDatabase(path.string()), {"Ca", "Mg", "Na", "K", "Si", "Cl", "C", "S(6)"}, minerals);

    // ppm of solution to molality: the kilograms of water in a kilogram of solution.
    struct Element {
        const char* key;
        const char* master;
        double gfw;
    };
    const std::vector<Element> elements = {
        {"Ca", "Ca+2", 40.08},     {"Mg", "Mg+2", 24.312}, {"Na", "Na+", 22.9898},    {"K", "K+", 39.102},
        {"Si", "H4SiO4", 28.0843}, {"Cl", "Cl-", 35.453},  {"S(6)", "SO4-2", 96.0616}};
    // Alkalinity, given as HCO3, counts toward the dissolved mass although it is not in the
    // element table. If everything added up to 35000 ppm, a kilogram of solution would hold 0.965
    // kg of water.
    double dissolvedPpm = jsonNumber(json, "Alkalinity_as_HCO3");
    for (const Element& e : elements) dissolvedPpm += jsonNumber(json, e.key);
    const double kgWater = 1.0 - dissolvedPpm * 1e-6;
    std::vector<double> totals(s->system.components.size(), 0.0);
    // ppm is mg per kg of solution: 1e-3 makes grams, gfw makes moles and kgWater refers them to
    // the water. The gfw must fit the form the ppm are given in; S(6) uses the mass of SO4, not of
    // sulfur.
    for (const Element& e : elements)
        totals[s->component(e.master)] = jsonNumber(json, e.key) * 1e-3 / e.gfw / kgWater;
    // Total carbon is taken from the published output, as the input states alkalinity instead.
    totals[s->component("CO3-2")] = jsonNumber(output, "total_carbon_mol_per_kg");

    // The pH is an input here and must come back unchanged, unlike in solveEquilibrium, where it
    // results from the totals.
    const EquilibriumResult r = speciateSolution(s->problem(), totals, jsonNumber(json, "pH"), 298.15, 1.0);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.pH, 8.22, 1e-9);
    EXPECT_NEAR(r.ionicStrength, jsonNumber(output, "ionic_strength_mol_per_kgw"), 0.01 * 0.6747);
    EXPECT_NEAR(r.waterActivity, jsonNumber(output, "activity_of_water"), 0.002);
    // Element totals as the example reports them.
    for (const auto& [key, master] : std::vector<std::pair<const char*, const char*>>{
             {"Ca", "Ca+2"}, {"Cl", "Cl-"}, {"K", "K+"}, {"Mg", "Mg+2"}, {"Na", "Na+"}, {"S(6)", "SO4-2"}}) {
        const double published = jsonNumber(output.substr(output.find("\"molality\"")), key);
        EXPECT_NEAR(r.totalMolality[s->component(master)], published, 0.005 * published) << key;
    }
    // The free ions whose activity model and complexes the stored database shares with the
    // example's output: within 1 %; log gamma within 0.01.
    for (const char* name : {"Na+", "Cl-", "K+"}) {
        const double published = jsonNumber(output.substr(output.find("species_molality")), name);
        EXPECT_NEAR(r.molality[s->species(name)], published, 0.01 * published) << name;
    }
    for (const char* name : {"Ca+2", "Na+", "Cl-", "SO4-2"}) {
        const double published = jsonNumber(output.substr(output.find("log_gamma")), name);
        // lnGamma is a natural logarithm and the published values are log10, hence the division.
        EXPECT_NEAR(r.lnGamma[s->species(name)] / kLn10, published, 0.01) << name;
    }
    // Saturation indices: the stored database's calcite, aragonite and gypsum constants differ
    // from those behind the published output (see docs/decisions/chem.md), so 0.1 here.
    for (std::size_t p = 0; p < minerals.size(); ++p) {
        const double published = jsonNumber(output.substr(output.find("saturation_index")), minerals[p]);
        EXPECT_NEAR(r.saturationIndex[p], published, 0.1) << minerals[p];
    }
    EXPECT_NEAR(r.saturationIndex[s->phase("Anhydrite")], -0.93, 0.02);
    EXPECT_NEAR(r.saturationIndex[s->phase("Halite")], -2.48, 0.02);
    EXPECT_NEAR(r.saturationIndex[s->phase("Calcite")], 0.75, 0.02);
}

// ---- Pitzer ------------------------------------------------------------------------------------

// Harvie, Moller & Weare (1984) NaCl parameters and halite.
constexpr const char* kHmwNaCl = R"(SOLUTION_MASTER_SPECIES
H        H+       -1.0     H        1.008
E        e-        0.0     0.0      0.0
O        H2O       0.0     O        16.0
Na       Na+       0.0     Na       22.9898
Cl       Cl-       0.0     Cl       35.453
SOLUTION_SPECIES
H+ = H+
e- = e-
H2O = H2O
Na+ = Na+
Cl- = Cl-
H2O = OH- + H+
    log_k -14.0
PHASES
Halite
    NaCl = Na+ + Cl-
    log_k 1.570
PITZER
-B0
  Na+ Cl- 0.0765
-B1
  Na+ Cl- 0.2664
-C0
  Na+ Cl- 0.00127
END
)";

TEST(ChemPitzer, SodiumChlorideActivityOsmoticCoefficientAndHaliteSolubility) {
    auto s = makeSetup(loadDatabaseText(kHmwNaCl, "hmw"), {"Na", "Cl"}, {"Halite"});
    ASSERT_TRUE(s->usePitzer);
    const PitzerModel& model = s->pitzer;
    // This call takes Celsius, 25.0, while activityCoefficients below takes the same temperature
    // in kelvin, 298.15.
    const SolventProperties<1> solvent = solventProperties<1>(AD<1>(25.0), AD<1>(1.0), AD<1>(1.0));
    const double aphi = 0.7675283643313486 * solvent.debyeA.value;
    struct Row {
        double m, gamma, phi;
    };
    for (const Row& row : {Row{1.0, 0.657, 0.936}, Row{6.0, 0.986, 1.271}}) {
        std::vector<double> m(s->system.species.size(), 1e-12);
        m[s->species("Na+")] = row.m;
        m[s->species("Cl-")] = row.m;
        std::vector<double> lnGamma;
        double lnAw = 0.0;
        model.activityCoefficients(m, row.m, 298.15, 1.0, aphi, lnGamma, lnAw);
        // Single-ion coefficients cannot be measured; for a 1:1 salt the mean coefficient is the
        // geometric mean of the two, so their logarithms are averaged.
        const double gamma = std::exp(0.5 * (lnGamma[s->species("Na+")] + lnGamma[s->species("Cl-")]));
        double sum = 0.0;
        for (double x : m) sum += x;
        // Osmotic coefficient from the water activity: phi = -ln(aw) * 55.50837 / sum of
        // molalities. At 1 mol/kg the sum is 2, so phi = 0.936 corresponds to ln(aw) = -0.0337.
        const double phi = -lnAw * 55.50837 / sum;
        EXPECT_NEAR(gamma, row.gamma, 0.01 * row.gamma) << row.m;
        EXPECT_NEAR(phi, row.phi, 0.01 * row.phi) << row.m;
    }
    std::vector<std::unique_ptr<ChemSetup>> setups;
    // The setup itself stays in place, so model still refers to a live object; s is null from here
    // on.
    setups.push_back(std::move(s));
    const auto pitzerDat = referenceFile("pitzer.dat");
    if (std::filesystem::exists(pitzerDat))
        setups.push_back(makeSetup(loadDatabase(pitzerDat.string()), {"Na", "Cl"}, {"Halite"}));
    for (const auto& setup : setups) {
        ASSERT_TRUE(setup->usePitzer);
        EquilibriumInput in = setup->water();
        // 10 mol in 1 kg is beyond the solubility of about 6.1, so halite stays in contact with
        // the water and fixes the sodium content.
        in.totals[setup->component("Na+")] = 10.0;
        in.totals[setup->component("Cl-")] = 10.0;
        const EquilibriumResult r = solveEquilibrium(setup->problem(), in, nullptr, false);
        ASSERT_TRUE(r.ok) << setup->db.source;
        EXPECT_NEAR(r.dissolved[setup->component("Na+")], 6.1, 0.1) << setup->db.source;
        EXPECT_NEAR(r.saturationIndex[0], 0.0, 1e-10);
    }
}

// ---- derivatives of the whole solve ------------------------------------------------------------

// The activity-vector entries of a result: ln a of the masters, ln aw, exchange fractions, I.
std::vector<double> activityVector(const EquilibriumResult& r) {
    // The order must match the rows of dLogActivity, since the derivative test compares the two
    // entry by entry. logActivity already ends with the water activity, one entry past the
    // components.
    std::vector<double> v = r.logActivity;
    v.insert(v.end(), r.exchangeFraction.begin(), r.exchangeFraction.end());
    v.push_back(r.ionicStrength);
    return v;
}

struct DerivativeCase {
    const char* what;
    // Setup and input are functions, so listing the cases loads no database before the check for
    // the file.
    std::function<std::unique_ptr<ChemSetup>()> setup;
    std::function<void(const ChemSetup&, EquilibriumInput&)> input;
    int activePhases;
};

TEST(ChemLocalEquilibrium, DerivativesEqualCentralDifferencesOfTheWholeSolve) {
    const auto path = referenceFile("phreeqc.dat");
    auto usgs = [&](std::vector<std::string> phases, std::string exchanger, std::vector<std::string> sites) {
        // Copies everything it captures, because phases, exchanger and sites are parameters that
        // are gone by the time the case runs.
        return [=] {
            return makeSetup(loadDatabase(path.string()), {"Na", "Cl", "Ca", "C"}, phases, exchanger, sites);
        };
    };
    auto brine = [](const ChemSetup& s, EquilibriumInput& in) {
        in.totals[s.component("Na+")] = 0.1;
        in.totals[s.component("Cl-")] = 0.1;
        in.totals[s.component("Ca+2")] = 2e-3;
        in.totals[s.component("CO3-2")] = 3e-3;
        in.totals[0] = 1e-3;
        // The state lies away from the defaults, with 1.05 kg of water that is not held fixed, 320
        // K and pressure 80, so a term that vanishes at 1 kg or at 298.15 K still shows.
        in.waterMass = 1.05;
        in.fixedWaterMass = false;
        in.temperature = 320.0;
        in.pressure = 80.0;
    };
    const std::vector<DerivativeCase> cases = {
        {"Davies / Debye-Hueckel only", usgs({}, "", {}), brine, 0},
        {"with exchanger", usgs({}, "X", {}),
         [&](const ChemSetup& s, EquilibriumInput& in) {
             brine(s, in);
             in.cec = 0.05;
         },
         0},
        {"surface with area", usgs({}, "", {"Hfo_w", "Hfo_s"}),
         [&](const ChemSetup& s, EquilibriumInput& in) {
             brine(s, in);
             in.siteTotals = {2e-4, 5e-6};
             in.surfaceArea = {600.0};
         },
         0},
        {"surface without area", usgs({}, "", {"Hfo_w", "Hfo_s"}),
         [&](const ChemSetup& s, EquilibriumInput& in) {
             brine(s, in);
             // Without an area the surface row only holds the potential at zero.
             in.siteTotals = {2e-4, 5e-6};
         },
         0},
        {"active calcite", usgs({"Calcite"}, "", {}),
         [&](const ChemSetup& s, EquilibriumInput& in) {
             brine(s, in);
             // brine must run first: it writes its own Ca and C totals, which are raised here
             // until calcite precipitates.
             in.totals[s.component("Ca+2")] = 0.02;
             in.totals[s.component("CO3-2")] = 0.02;
         },
         1},
        {"Pitzer",
         [] {
             return makeSetup(loadDatabaseText(kHmwNaCl, "hmw"), {"Na", "Cl"}, {"Halite"});
         },
         [](const ChemSetup& s, EquilibriumInput& in) {
             in.totals[s.component("Na+")] = 3.0;
             in.totals[s.component("Cl-")] = 3.0;
             in.totals[0] = 1e-4;
             in.fixedWaterMass = false;
             in.waterMass = 1.2;
             in.temperature = 310.0;
             in.pressure = 50.0;
         },
         0},
        {"Pitzer with halite",
         [] {
             return makeSetup(loadDatabaseText(kHmwNaCl, "hmw"), {"Na", "Cl"}, {"Halite"});
         },
         [](const ChemSetup& s, EquilibriumInput& in) {
             // 8 mol exceeds the solubility of halite, where 3 did not; that makes this the Pitzer
             // case with an active phase.
             in.totals[s.component("Na+")] = 8.0;
             in.totals[s.component("Cl-")] = 8.0;
             in.totals[0] = 1e-4;
             in.temperature = 310.0;
             in.pressure = 50.0;
         },
         1},
    };
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    for (const DerivativeCase& c : cases) {
        const auto s = c.setup();
        const EquilibriumProblem p = s->problem();
        EquilibriumInput in = s->water();
        c.input(*s, in);
        const EquilibriumResult r = solveEquilibrium(p, in, nullptr, true);
        ASSERT_TRUE(r.ok) << c.what;
        // Guards the case itself: with the wrong number of active phases it would test a different
        // system than its name says.
        ASSERT_EQ(static_cast<int>(r.guess.active.size()), c.activePhases) << c.what;
        const int nC = static_cast<int>(s->system.components.size());
        ASSERT_EQ(r.dDissolved.size(), static_cast<std::size_t>(nC));
        // Rows are the components, ln aw and ionic strength, hence nC + 2, plus the exchange
        // fractions. Columns are the nC totals, then water mass, temperature and pressure.
        ASSERT_EQ(r.dLogActivity.size(), static_cast<std::size_t>(nC + 2) + s->system.exchangeSpecies.size());
        for (int j = 0; j < nC + 3; ++j) {
            auto perturbed = [&](double sign) {
                EquilibriumInput q = in;
                double* x = j < nC ? &q.totals[j]
                                   : (j == nC ? &q.waterMass : (j == nC + 1 ? &q.temperature : &q.pressure));
                // The step is 1e-4 of the value with a floor: a total of 0.1 gives 1e-5, a zero
                // total 1e-6, and 320 K gives 0.032. It is taken from the value before the shift,
                // so all four solves of a column use the same h, and a sign of 2 means 2h.
                const double h = 1e-4 * std::max(std::fabs(*x), j < nC ? 1e-2 : 1.0);
                *x += sign * h;
                // Starts from the solved state, which keeps the solve short and begins with the
                // same active phases; a phase change between the points would spoil the
                // difference.
                EquilibriumResult e = solveEquilibrium(p, q, &r.guess, false);
                EXPECT_TRUE(e.ok) << c.what;
                return std::make_pair(e, h);
            };
            // Fourth-order central differences: (8 (f(h) - f(-h)) - (f(2h) - f(-2h))) / 12 h.
            const auto [p1, h] = perturbed(1.0);
            const auto [m1, h1] = perturbed(-1.0);
            const auto [p2, h2] = perturbed(2.0);
            const auto [m2, h3] = perturbed(-2.0);
            auto check = [&, &m1 = m1, &m2 = m2, &p1 = p1, &p2 = p2, h = h](
                             auto values, const std::vector<std::vector<double>>& table, const char* name) {
                const std::vector<double> a = values(p1), b = values(m1), c2 = values(p2), d = values(m2);
                for (std::size_t i = 0; i < table.size(); ++i) {
                    const double fd = (8.0 * (a[i] - b[i]) - (c2[i] - d[i])) / (12.0 * h);
                    // Relative to the larger of the entry and a thousandth of its row; the last
                    // term is the rounding of the solved values divided by the step.
                    double scale = std::fabs(fd);
                    for (double v : table[i]) scale = std::max(scale, 1e-3 * std::fabs(v));
                    EXPECT_NEAR(table[i][j], fd,
                                1e-6 * scale + 2e-15 * (std::fabs(a[i]) + std::fabs(c2[i])) / h)
                        << c.what << " " << name << " row " << i << " column " << j;
                }
            };
            check([](const EquilibriumResult& e) { return e.dissolved; }, r.dDissolved, "dDissolved");
            check(activityVector, r.dLogActivity, "dLogActivity");
        }
    }
}

// ---- the active set ----------------------------------------------------------------------------

// Calcite and a copy of it in a closed water with the given Ca and C totals.
std::unique_ptr<ChemSetup> carbonate(const std::filesystem::path& path, std::vector<std::string> phases) {
    // The caller chooses the phases and each test sets its own totals: index 1 is calcium, index 2
    // carbon, and 0 stays the proton total.
    return makeSetup(loadDatabase(path.string()), {"Ca", "C"}, phases);
}

TEST(ChemLocalEquilibrium, ActiveSetCases) {
    const auto path = referenceFile("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto s = makeSetup(loadDatabase(path.string()), {"Ca", "C", "S(6)"}, {"Calcite", "Gypsum"});
    const EquilibriumProblem p = s->problem();
    EquilibriumInput in = s->water();
    in.totals[1] = 0.01;
    in.totals[2] = 0.01;
    in.totals[3] = 1e-3;

    // Empty phaseAllowed: every phase may enter; the cold start makes both active, and gypsum
    // (undersaturated) leaves.
    EquilibriumResult all;
    solveLocalEquilibrium(all, p, in, nullptr, 0);
    ASSERT_TRUE(all.ok);
    // The active list holds phase indices in the order given to makeSetup, so 0 is calcite.
    EXPECT_EQ(all.guess.active, std::vector<int>{0});
    EXPECT_EQ(all.phaseAmount[1], 0.0);
    EXPECT_LT(all.saturationIndex[1], 0.0);
    // Gypsum is gone, so calcite alone holds the calcium that is not dissolved.
    EXPECT_NEAR(all.phaseAmount[0], 0.01 - all.dissolved[1], 1e-12);

    // A zero byte keeps a phase out however supersaturated: nothing precipitates.
    EquilibriumInput none = in;
    none.phaseAllowed = {0, 1};
    EquilibriumResult dissolvedOnly;
    solveLocalEquilibrium(dissolvedOnly, p, none, nullptr, 0);
    ASSERT_TRUE(dissolvedOnly.ok);
    EXPECT_TRUE(dissolvedOnly.guess.active.empty());
    EXPECT_GT(dissolvedOnly.saturationIndex[0], 1.0);
    EXPECT_NEAR(dissolvedOnly.dissolved[1], 0.01, 1e-12);

    // Zero amount: undersaturated water with both allowed keeps neither.
    EquilibriumInput dilute = in;
    dilute.totals[1] = 1e-5;
    dilute.totals[2] = 1e-5;
    EquilibriumResult under;
    solveLocalEquilibrium(under, p, dilute, nullptr, 0);
    ASSERT_TRUE(under.ok);
    EXPECT_TRUE(under.guess.active.empty());
    EXPECT_EQ(under.phaseAmount, (std::vector<double>{0.0, 0.0}));
    EXPECT_NEAR(under.dissolved[1], 1e-5, 1e-15);

    // Stale warm start: a valid guess whose length does not fit its active list is ignored.
    EquilibriumGuess stale = all.guess;
    stale.logUnknowns.push_back(0.0);
    EquilibriumResult fromStale;
    solveLocalEquilibrium(fromStale, p, in, &stale, 0);
    ASSERT_TRUE(fromStale.ok);
    // Equal iterations and identical results show that the solve took the cold path.
    EXPECT_EQ(fromStale.iterations, all.iterations);
    EXPECT_EQ(fromStale.dissolved, all.dissolved);

    // Tie: two equal calcites, equally supersaturated from a warm start without phases; the one
    // with the lower index enters and the other stays out at saturation.
    auto twins = carbonate(path, {"Calcite", "Calcite"});
    EquilibriumInput twin = twins->water();
    twin.totals[1] = 0.01;
    twin.totals[2] = 0.01;
    EquilibriumInput closed = twin;
    // Barring both copies gives a solution that is supersaturated in each by the same amount, a
    // start from which only the tie rule can decide.
    closed.phaseAllowed = {0, 0};
    EquilibriumResult aqueous, tie;
    solveLocalEquilibrium(aqueous, twins->problem(), closed, nullptr, 0);
    solveLocalEquilibrium(tie, twins->problem(), twin, &aqueous.guess, 0);
    ASSERT_TRUE(tie.ok);
    EXPECT_EQ(tie.guess.active, std::vector<int>{0});
    EXPECT_EQ(tie.phaseAmount[1], 0.0);
    EquilibriumInput first = twin;
    first.phaseAllowed = {1, 0};
    EquilibriumResult single;
    solveLocalEquilibrium(single, twins->problem(), first, nullptr, 0);
    // The tie must end at the same water as a system in which the second copy is barred.
    EXPECT_NEAR(tie.dissolved[1], single.dissolved[1], 1e-10 * single.dissolved[1]);
}

TEST(ChemLocalEquilibrium, ColdStartWithPolymorphsAndHydrates) {
    const auto path = referenceFile("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    struct Row {
        std::vector<std::string> elements, phases;
        const char* stable;
    };
    // Two phases of one composition cannot both be active; the cold start takes the first and
    // the active set settles on the stable one.
    for (const Row& row : {Row{{"Ca", "C"}, {"Aragonite", "Calcite"}, "Calcite"},
                           Row{{"Ca", "S(6)"}, {"Anhydrite", "Gypsum"}, "Gypsum"}}) {
        auto s = makeSetup(loadDatabase(path.string()), row.elements, row.phases);
        EquilibriumInput in = s->water();
        in.totals[1] = 1.0;
        in.totals[2] = 1.0;
        const EquilibriumResult r = solveEquilibrium(s->problem(), in, nullptr, false);
        ASSERT_TRUE(r.ok) << row.stable;
        // The unstable phase is listed first in both rows, so the cold start picks the wrong one
        // and the solver has to exchange it.
        EXPECT_EQ(r.guess.active, std::vector<int>{s->phase(row.stable)}) << row.stable;
        EXPECT_NEAR(r.saturationIndex[s->phase(row.stable)], 0.0, 1e-10);
        // With two phases, 1 - index is the other one; it must be undersaturated, as the stable
        // phase sets the water.
        EXPECT_LT(r.saturationIndex[1 - s->phase(row.stable)], 0.0);
    }
}

TEST(ChemLocalEquilibrium, SpentPassBudgetIsOkOnlyAtASolvedState) {
    const auto path = referenceFile("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto s = carbonate(path, {"Calcite"});
    const EquilibriumProblem p = s->problem();
    struct Row {
        const char* what;
        double total;
        bool warmWithoutPhases;
    };
    // One pass that adds calcite (supersaturated, warm start without phases) and one that removes
    // it (undersaturated, cold start with calcite provisionally precipitated): the budget of one
    // pass is spent on the change and the final state must still satisfy the equations.
    for (const Row& row :
         {Row{"added in the last pass", 0.01, true}, Row{"removed in the last pass", 1e-5, false}}) {
        EquilibriumInput in = s->water();
        in.totals[1] = row.total;
        in.totals[2] = row.total;
        EquilibriumResult full;
        solveLocalEquilibrium(full, p, in, nullptr, 0);
        ASSERT_TRUE(full.ok) << row.what;
        EquilibriumGuess start;
        if (row.warmWithoutPhases) {
            EquilibriumInput none = in;
            // Solving with calcite barred gives a warm start whose active list is empty, so the
            // next solve has to add the phase.
            none.phaseAllowed = {0};
            EquilibriumResult aqueous;
            solveLocalEquilibrium(aqueous, p, none, nullptr, 0);
            start = aqueous.guess;
        }
        EquilibriumResult spent;
        // The inner entry takes the pass budget as an argument; one pass here, with derivatives
        // asked for.
        detail::solveLocalEquilibrium(spent, p, in, row.warmWithoutPhases ? &start : nullptr, 1, 1);
        ASSERT_TRUE(spent.ok) << row.what;
        // Dissolved plus solid must give back the total; this would fail if the phase list changed
        // and the unknowns were not solved again.
        EXPECT_NEAR(spent.dissolved[1] + spent.phaseAmount[0], row.total, 1e-12 * row.total) << row.what;
        EXPECT_NEAR(spent.dissolved[1], full.dissolved[1], 1e-10 * full.dissolved[1]) << row.what;
        EXPECT_EQ(spent.dDissolved.size(), 3u);
    }
}

// ---- start paths of the per-cell entry ---------------------------------------------------------

TEST(ChemPerCellEquilibrium, WarmThenColdAndTheIterationCount) {
    const auto path = referenceFile("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto s = carbonate(path, {"Calcite"});
    const EquilibriumProblem p = s->problem();
    EquilibriumInput in = s->water();
    in.totals[1] = 0.01;
    in.totals[2] = 0.01;
    const EquilibriumResult cold = solveEquilibrium(p, in, nullptr, false);
    ASSERT_TRUE(cold.ok);
    // A valid warm start from the solution converges at once.
    const EquilibriumResult warm = solveEquilibrium(p, in, &cold.guess, true);
    ASSERT_TRUE(warm.ok);
    EXPECT_LT(warm.iterations, cold.iterations);
    EXPECT_EQ(warm.dDissolved.size(), 3u);
    // A warm start that fails (NaN unknowns: one evaluation) falls back to the cold solve and
    // reports both counts.
    EquilibriumGuess broken = cold.guess;
    // The guess keeps its valid flag and its length, so it is accepted as a warm start and fails
    // only in the Newton solve.
    broken.logUnknowns[0] = std::numeric_limits<double>::quiet_NaN();
    const EquilibriumResult retried = solveEquilibrium(p, in, &broken, false);
    ASSERT_TRUE(retried.ok);
    // The failed attempt is charged too: one evaluation plus the whole cold solve.
    EXPECT_EQ(retried.iterations, cold.iterations + 1);
    // An invalid warm start is no warm start.
    broken.valid = false;
    EXPECT_EQ(solveEquilibrium(p, in, &broken, false).iterations, cold.iterations);
}

// A Pitzer database of nCation monovalent cations with chloride and one phase per cation.
std::string manyCations(int nCation, int nPhase) {
    std::string masters =
        "SOLUTION_MASTER_SPECIES\nH H+ -1 H 1.008\nE e- 0 0 0\nO H2O 0 O 16\nCl Cl- 0 Cl 35.453\n";
    std::string species =
        "SOLUTION_SPECIES\nH+ = H+\ne- = e-\nH2O = H2O\nCl- = Cl-\nH2O = OH- + H+\n log_k -14\n";
    std::string phases = "PHASES\n";
    for (int i = 0; i < nCation; ++i) {
        // Names run Aa, Ab and so on, which gives letters for up to 26 cations. The first nPhase
        // cations also get a chloride phase.
        const std::string name = std::string("A") + static_cast<char>('a' + i);
        masters += name + " " + name + "+ 0 " + name + " 10\n";
        species += name + "+ = " + name + "+\n";
        if (i < nPhase) phases += name + "Cl\n " + name + "Cl = " + name + "+ + Cl-\n log_k 3\n";
    }
    return masters + species + phases + "PITZER\n-B0\n Aa+ Cl- 0.1\nEND\n";
}

TEST(ChemPerCellEquilibrium, PitzerStartsAndTheSizeLimits) {
    struct Row {
        int cations, phases;
        // 19 cations make 21 components: c = 21 + 3 + 16 = 40 is accepted and 41 is refused. The
        // row with 20 cations also has c = 22 + 3 + 15 = 40, yet it is refused, so its refusal
        // comes from a limit other than the one on c.
        bool refused;
    };
    // Components are H+, Cl- and the cations; c = components + 3 + phases.
    for (const Row& row : {Row{19, 16, false}, Row{20, 15, true}, Row{19, 17, true}}) {
        std::vector<std::string> elements = {"Cl"}, phases;
        for (int i = 0; i < row.cations; ++i)
            elements.push_back(std::string("A") + static_cast<char>('a' + i));
        for (int i = 0; i < row.phases; ++i)
            phases.push_back(std::string("A") + static_cast<char>('a' + i) + "Cl");
        auto s = makeSetup(loadDatabaseText(manyCations(row.cations, row.phases), "many"), elements, phases);
        ASSERT_TRUE(s->usePitzer);
        EquilibriumInput in = s->water();
        for (int k = 1; k < static_cast<int>(in.totals.size()); ++k) in.totals[k] = 1e-3;
        in.totals[s->component("Cl-")] = 1e-3 * row.cations;
        // Every phase is barred, yet the row with 17 phases is refused: size counts the phases of
        // the system, not those allowed.
        in.phaseAllowed.assign(s->system.phases.size(), 0);
        const EquilibriumProblem p = s->problem();
        if (row.refused) {
            try {
                solveEquilibrium(p, in, nullptr, false);
                ADD_FAILURE() << row.cations << " cations, " << row.phases << " phases";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "geochem: chemical system too large (raise MAXY/MAXD)");
            }
            continue;
        }
        // Two stages: without the Pitzer model first, its molalities start the Pitzer solve.
        const EquilibriumResult r = solveEquilibrium(p, in, nullptr, true);
        ASSERT_TRUE(r.ok);
        EquilibriumResult direct;
        solveLocalEquilibrium(direct, p, in, nullptr, 0);
        ASSERT_TRUE(direct.ok);
        for (std::size_t k = 0; k < r.dissolved.size(); ++k)
            EXPECT_NEAR(r.dissolved[k], direct.dissolved[k], 1e-12);
        // The returned guess is that of the Pitzer stage, so its length is counted with the Pitzer
        // model and no active phase.
        EXPECT_EQ(r.guess.logUnknowns.size(),
                  static_cast<std::size_t>(s->system.unknownCount(&s->pitzer, 0)));
    }
}

// ---- surfaces and trace lines ------------------------------------------------------------------

TEST(ChemSurface, LoadingInEquilibriumWithASolution) {
    const auto path = referenceFile("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto s = makeSetup(loadDatabase(path.string()), {"Na", "Cl", "Ca", "C"}, {}, "X", {"Hfo_w", "Hfo_s"});
    const EquilibriumProblem p = s->problem();
    std::vector<double> totals(s->system.components.size(), 0.0);
    totals[s->component("Na+")] = 0.01;
    totals[s->component("Cl-")] = 0.01;
    totals[s->component("Ca+2")] = 1e-3;
    totals[s->component("CO3-2")] = 2e-3;
    SpeciatedSolution solution;
    solution.result = speciateSolution(p, totals, 7.0, 298.15, 1.0);
    ASSERT_TRUE(solution.result.ok);
    EquilibriumInput surfaceInput = s->water();
    surfaceInput.totals = totals;
    const std::vector<double> sites = {2e-4, 5e-6};
    // The two calls differ only in area: 0 leaves out the surface potential and 600 brings in the
    // double layer.
    const std::vector<double> plain = equilibrateSurface(p, solution, surfaceInput, sites, {0.0});
    const std::vector<double> charged = equilibrateSurface(p, solution, surfaceInput, sites, {600.0});
    ASSERT_EQ(plain.size(), s->system.surfaceSpecies.size());
    for (const auto* amounts : {&plain, &charged}) {
        std::vector<double> perSite(2, 0.0);
        for (std::size_t i = 0; i < amounts->size(); ++i)
            perSite[s->system.surfaceSpecies[i].site] += (*amounts)[i];
        EXPECT_NEAR(perSite[0], 2e-4, 1e-14);
        EXPECT_NEAR(perSite[1], 5e-6, 1e-16);
    }
    // The exchanger keeps the solution's composition: the surfaces are loaded from a fixed water.
    EXPECT_EQ(
        solution.result.guess.logUnknowns[s->system.components.size() + 3],
        speciateSolution(p, totals, 7.0, 298.15, 1.0).guess.logUnknowns[s->system.components.size() + 3]);
    // The double layer changes the loading; a missing site total pins that site near zero.
    EXPECT_GT(std::fabs(plain[0] - charged[0]), 1e-3 * plain[0]);
    // The list is one entry short for two sites, and no area is given at all; neither is an error.
    const std::vector<double> oneSite = equilibrateSurface(p, solution, surfaceInput, {2e-4}, {});
    double second = 0.0;
    for (std::size_t i = 0; i < oneSite.size(); ++i)
        if (s->system.surfaceSpecies[i].site == 1) second += oneSite[i];
    EXPECT_LT(second, 1e-25);
    // Without surfaces there is nothing to load.
    auto bare = makeSetup(loadDatabase(path.string()), {"Na", "Cl"}, {});
    SpeciatedSolution water;
    water.result = speciateSolution(bare->problem(), {0.0, 0.01, 0.01}, 7.0, 298.15, 1.0);
    EXPECT_TRUE(equilibrateSurface(bare->problem(), water, bare->water(), {1e-3}, {1.0}).empty());
}

TEST(ChemDiagnostics, TraceAndDebugLines) {
    const auto path = referenceFile("phreeqc.dat");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    auto s = carbonate(path, {"Calcite"});
    EquilibriumProblem p = s->problem();
    p.diagnostics.debug = true;
    EquilibriumInput in = s->water();
    in.totals[1] = 1.0;
    in.totals[2] = 1.0;
    ::testing::internal::CaptureStderr();
    EquilibriumResult r;
    solveLocalEquilibrium(r, p, in, nullptr, 0);
    const std::string debug = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok);
    char tail[96];
    // Built from the result with the same format, so the line must report this very solve.
    std::snprintf(tail, sizeof tail, " its %d I %.4g\n", r.iterations, r.ionicStrength);
    EXPECT_EQ(debug.rfind("  newton active=[ Calcite ] ok 1 fmax ", 0), 0u) << debug;
    EXPECT_EQ(debug.substr(debug.size() - std::strlen(tail)), tail) << debug;
    // One line for one Newton solve: calcite starts active and stays, so there is no second pass.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), '\n'), 1);

    p.diagnostics = {true, false};
    ::testing::internal::CaptureStderr();
    solveLocalEquilibrium(r, p, in, &r.guess, 0);
    const std::string trace = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(trace.rfind("    it   0 fmax ", 0), 0u) << trace;
    EXPECT_NE(trace.find(" at "), std::string::npos);
}

}  // namespace equilibrium_test
}  // namespace zan::chem
