#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "designer/builder_model.hpp"
#include "designer/units.hpp"

using studio::BuilderModel;
using studio::UnitFactors;
using studio::UnitPair;

namespace {

const UnitPair kFieldToMetric{UnitFactors::forSystem("FIELD"), UnitFactors::forSystem("METRIC")};

BuilderModel fieldModel() {
    BuilderModel m;
    m.units = studio::ModelUnits::Field;
    return m;
}

BuilderModel converted(BuilderModel m, const std::string& target, std::vector<std::string>* notes = nullptr) {
    std::vector<std::string> local;
    std::string error;
    EXPECT_TRUE(m.convertUnits(target, notes ? *notes : local, error)) << error;
    return m;
}

}  // namespace

TEST(UnitFactors, MatchNistSp811) {
    // NIST SP 811 appendix B: psi, bbl, ft3, lb/ft3, lb/bbl (from lb and bbl), Btu_IT/(ft3 F), lbf/in.
    const UnitFactors f = UnitFactors::forSystem("FIELD");
    const struct {
        double value, nist, rtol;
        const char* what;
    } cases[] = {
        {f.pressure, 6.894757e3, 1e-7, "psi in Pa"},
        {f.liquidVolume, 1.589873e-1, 1e-6, "bbl in m3"},
        {f.gasVolume, 2.831685e-2, 1e-6, "ft3 in m3"},
        {f.density, 1.601846e1, 1e-6, "lb/ft3 in kg/m3"},
        {f.compressibility, 1 / 6.894757e3, 1e-7, "1/psi in 1/Pa"},
        {f.interfacialTension, 1.751268e2, 1e-6, "lbf/in in N/m"},
        {f.specificHeat, 4.1868e3, 1e-12, "Btu_IT/(lb F) in J/(kg K)"},
        {f.volumetricHeat, 6.706611e4, 1e-6, "Btu_IT/(ft3 F) in J/(m3 K)"},
        {f.mass, 4.5359237e-1, 1e-15, "lb in kg"},
        {f.length, 3.048e-1, 1e-15, "ft in m"},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value / c.nist, 1.0, c.rtol) << c.what;
    // The values the designer's stored models depend on, digit for digit.
    EXPECT_EQ(f.pressure, 6894.757293168361);
    EXPECT_EQ(f.gasVolume, 0.028316846592000004);
    EXPECT_EQ(f.density, 16.018463373960138);
    EXPECT_EQ(f.concentration, 2.8530101742118243);
    EXPECT_EQ(f.thermalConductivity, 0.0721139444321413);
    EXPECT_EQ(f.molarEnergy, 2.326);

    for (const char* name : {"LAB", "metric", "", "METRIC"}) {
        const UnitFactors m = UnitFactors::forSystem(name);
        EXPECT_EQ(m.pressure, 1e5) << name;
        EXPECT_FALSE(m.fahrenheit) << name;
    }
    EXPECT_EQ(UnitFactors::forSystem("SI").pressure, 1000);
    EXPECT_EQ(UnitFactors::forSystem("SI").compressibility, 0.001);
}

TEST(UnitPair, Temperatures) {
    double t = 212;
    EXPECT_EQ(kFieldToMetric.temperature(t), 100.0);
    const UnitPair back{UnitFactors::forSystem("METRIC"), UnitFactors::forSystem("FIELD")};
    t = 100;
    EXPECT_EQ(back.temperature(t), 212.0);
    const UnitPair metricSi{UnitFactors::forSystem("METRIC"), UnitFactors::forSystem("SI")};
    t = 0.1;
    EXPECT_EQ(metricSi.temperature(t), 0.10000000000002274);
    t = 25;
    EXPECT_EQ(metricSi.temperature(t), 25.0);
    double p = 7;
    EXPECT_EQ(metricSi.pressure(p), 700.0);
    double r = 1000;
    EXPECT_NEAR(kFieldToMetric.gasLiquidRatio(r), 178.1076, 1e-3);
    EXPECT_NEAR(back.gasLiquidRatio(r), 1000, 1e-10);
}

// A control's target converts as what it holds: a tubing-head pressure as a pressure, not a rate.
TEST(ConvertUnits, ControlTargetsByTheirRateType) {
    const struct {
        studio::RateType type;
        double metric;
    } cases[] = {
        {studio::RateType::Sto, 79.493647464},   {studio::RateType::Stw, 79.493647464},
        {studio::RateType::Stg, 14.158423296},   {studio::RateType::Bhp, 34.47378646589},
        {studio::RateType::Thp, 34.47378646589}, {studio::RateType::Whp, 34.47378646589},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(studio::word(c.type));
        BuilderModel m = fieldModel();
        m.schedule.periods[0].ctl[1].rateType = c.type;
        m.schedule.periods[0].ctl[1].rate = 500;
        EXPECT_NEAR(converted(m, "METRIC").schedule.periods[0].ctl[1].rate, c.metric, 1e-7 * c.metric);
    }
}

TEST(ConvertUnits, FieldToMetricValues) {
    BuilderModel m = fieldModel();
    m.grid.topDepth = 1000;
    m.grid.prpor = 14.7;
    m.fluid.tres = 60;
    m.schedule.wells[0].perfMode = studio::PerfMode::Wi;
    m.schedule.wells[0].perfs = {{1, 1, 1, 1, 1.0}};
    m.schedule.periods[0].ctl[0].rateType = studio::RateType::Stg;
    m.schedule.periods[0].ctl[0].rate = 1000;
    m.schedule.periods[0].ctl[1].rateType = studio::RateType::Sto;
    m.schedule.periods[0].ctl[1].rate = 500;
    m.grid.cpor.reset();
    m.fluid.rhoG = 0;
    m.schedule.periods[0].ctl[1].poly.reset();
    m.schedule.periods[0].ctl[0].bhp.reset();
    m.fluid.kvComps = {BuilderModel::KvComponent{}};
    m.fluid.kvComps[0].kv5 = 123;  // kv1 and kv4 are 0: kv5 stays
    m.fluid.kvComps[0].hvr = 10;
    const BuilderModel c = converted(m, "METRIC");
    EXPECT_EQ(std::string(studio::word(c.units)), "METRIC");
    EXPECT_EQ(c.grid.topDepth, 304.8);
    EXPECT_EQ(c.grid.prpor, 1.0135293220957489);
    EXPECT_EQ(c.fluid.tres, 15.555555555555543);
    EXPECT_EQ(c.schedule.wells[0].perfs[0].value, 2.305915758420269);
    EXPECT_EQ(c.schedule.periods[0].ctl[0].rate, 28.316846592000005);
    EXPECT_EQ(c.schedule.periods[0].ctl[1].rate, 79.493647464);
    EXPECT_FALSE(c.schedule.wells[1].bhpDepth);
    EXPECT_FALSE(c.schedule.periods[0].ctl[0].tinj);
    EXPECT_FALSE(c.schedule.periods[0].ctl[0].bhp);
    EXPECT_FALSE(c.schedule.periods[0].ctl[1].poly);
    EXPECT_FALSE(c.grid.cpor);
    // Unset numbers stay unset: no value appears in the deck from a unit switch.
    EXPECT_FALSE(c.thermal.viscRefP);
    EXPECT_FALSE(c.thermal.viscRefRs);
    EXPECT_EQ(c.toDeck().find("*VISCREF"), std::string::npos);
    EXPECT_EQ(c.fluid.rhoG, 0);
    EXPECT_EQ(c.fluid.kvComps[0].kv5, 123);
    EXPECT_NEAR(c.fluid.kvComps[0].hvr, std::pow(1.8, 0.38) * 2.326 * 10, 1e-12);
}

TEST(ConvertUnits, MetricToSiScalesPressuresOnly) {
    BuilderModel m;
    m.initial.refPres = 200;
    m.fluid.cw = 4e-5;
    m.schedule.wells[0].perfMode = studio::PerfMode::Wi;
    m.schedule.wells[0].perfs[0].value = 3;
    m.grid.topDepth = 1234.5;
    m.fluid.rhoO = 850;
    const BuilderModel c = converted(m, "SI");
    EXPECT_EQ(c.initial.refPres, 20000);
    EXPECT_NEAR(c.fluid.cw, 4e-7, 1e-22);
    EXPECT_NEAR(c.schedule.wells[0].perfs[0].value, 0.03, 1e-16);
    EXPECT_EQ(c.grid.topDepth, 1234.5);
    EXPECT_EQ(c.fluid.rhoO, 850);
}

TEST(ConvertUnits, ThereAndBackReturnsEveryNumber) {
    BuilderModel m = fieldModel();
    m.fluid.pvt = {{14.7, 0.2, 1.05, 0.005, 1.2, 0.01}, {3000, 0.9, 1.3, 0.0009, 0.7, 0.02}};
    m.thermal.specheat = {{60, 0.5, 0.4}};
    m.thermal.specrock = {{60, 35}};
    m.fluid.surfst = {{1.5, 0.03}};
    m.fluid.gcSolutions = {{"SEA", 77, 8, 3000, ""}};
    m.fluid.gcPchem = 2000;
    m.fluid.kvComps = {BuilderModel::KvComponent{}};
    m.fluid.kvComps[0].kv1 = 1e5;
    m.fluid.kvComps[0].kv4 = -3000;
    m.fluid.kvComps[0].kv5 = -400;
    m.fluid.kvComps[0].avg = 1e-4;
    m.fluid.kvComps[0].bvg = 1.2;
    m.fluid.kvComps[0].ev = 0.4;
    m.fluid.kvComps[0].hvr = 5;
    m.rockFluid.sat[0].swt = {{0.2, 0, 1, 3.5}};
    m.initial.tempvd = {{5000, 150}};
    m.initial.initP = {studio::ArrayMode::Kvar, 3000, {3000, 3100}};
    m.schedule.wells[0].bhpDepth = 5000;
    m.schedule.periods[0].ctl[0].bhp = 4000;
    m.schedule.periods[0].ctl[0].tinj = 300;
    m.schedule.periods[0].ctl[0].poly = 1.5;
    m.thermal.watdentV = {520, 1e-4, 1e-7};
    m.initial.pb = 2500;
    m.numerical.normPress = 500;
    m.grid.sigma = 0.02;
    m.grid.di = {100, 200};
    m.thermal.viscRefRs = 500;
    m.grid.thconr = 24;
    m.extra[2] = "*PVT *BG 1\n14.7 0 1.05 0.005 1 0.01\n*DENSITY *OIL 50\n";

    for (const char* via : {"METRIC", "SI"}) {
        const BuilderModel back = converted(converted(m, via), "FIELD");
        ASSERT_EQ(std::string(studio::word(back.units)), "FIELD");
        // Every number of the JSON form within 1e-12 (relative).
        const std::string a = m.toJson(), b = back.toJson();
        std::vector<double> na, nb;
        auto numbers = [](const std::string& s, std::vector<double>& out) {
            const char* p = s.c_str();
            while (*p) {
                if ((*p >= '0' && *p <= '9') || *p == '-') {
                    char* end = nullptr;
                    const double v = std::strtod(p, &end);
                    if (end != p) {
                        out.push_back(v);
                        p = end;
                        continue;
                    }
                }
                ++p;
            }
        };
        numbers(a, na);
        numbers(b, nb);
        ASSERT_EQ(na.size(), nb.size()) << via;
        for (std::size_t i = 0; i < na.size(); ++i)
            EXPECT_NEAR(nb[i], na[i], 1e-12 * std::max(1.0, std::fabs(na[i]))) << via << " number " << i;
    }
}

TEST(ConvertUnits, RefusalsLeaveTheModelAsItWas) {
    BuilderModel m = fieldModel();
    m.grid.topDepth = 1000;
    m.raw[1] = "*GRID *CART 1 1 1\n";
    std::vector<std::string> notes{"kept"};
    std::string error;
    BuilderModel c = m;
    EXPECT_FALSE(c.convertUnits("METRIC", notes, error));
    EXPECT_EQ(error,
              "section Grid & Rock is kept as imported text and cannot be converted (use its forms first, or "
              "edit the "
              "text)");
    EXPECT_EQ(c, m);
    EXPECT_EQ(notes, std::vector<std::string>{"kept"});

    EXPECT_FALSE(c.convertUnits("metric", notes, error));
    EXPECT_EQ(error, "unit system metric not supported (METRIC, FIELD, SI)");
    EXPECT_EQ(c, m);

    // The same system: nothing to do, even with kept text.
    EXPECT_TRUE(c.convertUnits("FIELD", notes, error));
    EXPECT_EQ(c, m);
    EXPECT_EQ(notes.size(), 1u);
}

// Free text with values that keep their units after the pass would describe another case: the
// switch is refused, naming each keyword where it stands, and the model stays as it was.
TEST(ConvertUnits, RefusesFreeTextThatKeepsItsUnits) {
    BuilderModel m = fieldModel();
    m.extra[1] = "*PERMI *CON 100\n*PERMI *IVAR 1 2 3\n*OUTPRN *ALL\n";
    m.extra[2] = "*TRES 200\n*CW 3*1e-6\n*VISCTABLE\n";
    m.rockFluid.sat[0].extra = "*SLT\n";
    std::vector<std::string> notes{"kept"};
    std::string error;
    BuilderModel c = m;
    EXPECT_FALSE(c.convertUnits("METRIC", notes, error));
    EXPECT_EQ(error,
              "free keyword text has values with units that cannot be converted to METRIC - Fluids & "
              "Processes: *CW, *VISCTABLE; Rock-fluid region 1: *SLT (*CW: values that are not plain "
              "numbers, such as a repeat count of a one-value keyword or a box of cells). Remove them from "
              "the Additional keywords boxes (or move them into the forms), convert, then type them back in "
              "METRIC units");
    EXPECT_EQ(c, m);
    EXPECT_EQ(notes, std::vector<std::string>{"kept"});

    // A keyword that cannot be converted and does not start a line still refuses the switch.
    BuilderModel inner = fieldModel();
    inner.extra[2] = "*TRES 100 *CW 3*1e-6\n";
    EXPECT_FALSE(inner.convertUnits("SI", notes, error));
    EXPECT_NE(error.find("converted to SI - (*CW: values that are not plain numbers"), std::string::npos)
        << error;
    EXPECT_EQ(inner.units, studio::ModelUnits::Field);
}

// SPE1's free text as the designer keeps it from examples/spe1/spe1.dat: the depths of *DTOP (a
// repeat count), the depth table *RSVD and the tables of the fluid, each value checked by hand.
TEST(ConvertUnits, ConvertsTheFreeTextOfSpe1) {
    BuilderModel m = fieldModel();
    m.extra[1] = "*DTOP 100*8325\n";
    m.extra[2] = "*PVDG\n14.7 6.000024 0.0080\n";
    m.extra[4] = "*RSVD\n  8300 1270\n  8450 1270\n";
    m.extra[5] = "*DTMIN 0.01\n";
    std::vector<std::string> notes;
    const BuilderModel si = converted(m, "SI", &notes);
    EXPECT_EQ(notes,
              std::vector<std::string>{
                  "Free keyword text: the values of *DTMIN, *DTOP, *PVDG, *RSVD were converted to SI"});
    // 8325 ft = 2537.46 m; 8300 and 8450 ft = 2529.84 and 2575.56 m; 1270 scf/stb x 0.0283168 m3/scf
    // / 0.158987 m3/stb = 226.197 m3/m3; 14.7 psi = 101.353 kPa; days stay days.
    EXPECT_EQ(si.extra[1], "*DTOP 100*2537.46\n");
    EXPECT_EQ(si.extra[4], "*RSVD\n  2529.84 226.196660482375\n  2575.56 226.196660482375\n");
    EXPECT_EQ(si.extra[2].substr(0, 23), "*PVDG\n101.352932209575 ");
    EXPECT_EQ(si.extra[5], "*DTMIN 0.01\n");
    // And back: the numbers of the deck again (within the 15 digits written).
    const BuilderModel back = converted(si, "FIELD");
    EXPECT_EQ(back.extra[1], "*DTOP 100*8325\n");
    EXPECT_EQ(back.extra[4], "*RSVD\n  8300 1270\n  8450 1270\n");
}

TEST(FreeText, ConvertsTheEightKeywords) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"*PVT *BG 1\n14.7 0 1.05 0.005 1 0.01\n",
         "*PVT *BG 1\n1.01352932209575 0 1.05 0.0280729166666667 1 0.01\n"},
        {"*PVT 1\n14.7 0 1.05 0.005 1 0.01\n",
         "*PVT 1\n1.01352932209575 0 1.05 0.000890538033395176 1 0.01\n"},
        {"*PVTO\n500 14.7 1.2 0.9 3000 1.1 1.5 /\n100 14.7 1 1 /",
         "*PVTO\n89.0538033395176 1.01352932209575 1.2 0.9 206.842718795051 1.1 1.5 /\n17.8107606679035 "
         "1.01352932209575 1 1 /"},
        {"*TRES 200 300", "*TRES 93.3333333333333 300"},
        {"*DENSITY *OIL 50", "*DENSITY *OIL 800.923168698007"},
        {"*density 50", "*density 800.923168698007"},
        {"*CW 3*1e-6", "*CW 3*1e-6"},
        {"*CW 0", "*CW 0"},
        {"*CW 1e-5", "*CW 0.000145037737730209"},
        {"*CVW 2e-5", "*CVW 0.000290075475460418"},
        {"** *TRES 100\n*OUTPRN ** *TRES 100", "** *TRES 100\n*OUTPRN ** *TRES 100"},
        {"*PVDG\n14.7  1.2   0.01\n  3000\t0.9 0.02\n",
         "*PVDG\n1.01352932209575  0.213729128014842   0.01\n  "
         "206.842718795051\t0.160296846011132 0.02\n"},
        {"*PVT *BG\n14.7 0 / 1\n", "*PVT *BG\n14.7 0 / 1\n"},
        // Keywords of one quantity by their keyword row: cell-array words and a region number kept.
        {"*DTOP 2*1000 1000\n", "*DTOP 2*304.8 304.8\n"},
        {"*PRPOR 14.7 *REGION 2\n", "*PRPOR 1.01352932209575 *REGION 2\n"},
        {"*CPOR *MATRIX *CON 1e-5\n", "*CPOR *MATRIX *CON 0.000145037737730209\n"},
        {"*PERMI *CON 100\n", "*PERMI *CON 100\n"},
        {"*REFDEPTH 1000\n*DWOC 2000", "*REFDEPTH 304.8\n*DWOC 609.6"},
        // A box of cells holds cell numbers: the keyword is left as it stands.
        {"*DTOP *IJK 1 1 1000\n", "*DTOP *IJK 1 1 1000\n"},
        {"*RSVD\n1000 500 7\n", "*RSVD\n1000 500 7\n"},
        {"*PBVD\n1000 14.7\n", "*PBVD\n304.8 1.01352932209575\n"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        std::set<std::string> failed;
        studio::convertFreeText(text, kFieldToMetric, failed);
        EXPECT_EQ(text, c.out) << c.in;
    }
    const UnitPair metricSi{UnitFactors::forSystem("METRIC"), UnitFactors::forSystem("SI")};
    std::string refpw = "*REFPW 200";
    std::set<std::string> failed;
    EXPECT_EQ(studio::convertFreeText(refpw, metricSi, failed), std::set<std::string>{"REFPW"});
    EXPECT_EQ(refpw, "*REFPW 20000");
}

TEST(FreeText, ListsKeywordsToCheckByHand) {
    studio::FreeTextContext context{kFieldToMetric, {}, {}};
    std::string text =
        "*VISCTABLE\n12 13\n*OUTPRN *ALL\n*VISC 5\n  *cw 0\n*SWT\n*PERMI *IVAR 1 2 3\n*POR *CON 0.2\n";
    EXPECT_EQ(studio::unconvertedKeywords(context, text), "*VISCTABLE, *SWT");
    std::string empty;
    EXPECT_EQ(studio::unconvertedKeywords(context, empty), "");
    EXPECT_EQ(context.converted, (std::set<std::string>{"CW", "PERMI"}));
}

namespace {

// The number after `head` in the deck, NaN when the deck has no such line.
double numberAfter(const std::string& deck, const std::string& head, int skip) {
    const std::size_t at = deck.find(head);
    if (at == std::string::npos) return std::nan("");
    std::istringstream line(deck.substr(at + head.size(), deck.find('\n', at) - at - head.size()));
    std::string word;
    for (int i = 0; i <= skip; ++i) line >> word;
    return std::stod(word);
}

struct RockDensityCase {
    const char* name;
    const char* head;  // the statement and the words before the density
    int skip;
    double& (*density)(BuilderModel&);
    void (*write)(BuilderModel&);  // makes the deck write the statement
};

const RockDensityCase kRockDensityCases[] = {
    {"polymer", "*PLYROCK ", 2, [](BuilderModel& m) -> double& { return m.fluid.rockRho; },
     [](BuilderModel& m) { m.fluid.ipv = 0.1; }},
    {"surfactant", "*SURFROCK ", 1, [](BuilderModel& m) -> double& { return m.rockFluid.surfRockRho; },
     [](BuilderModel& m) { m.rockFluid.surfAdsIdx = 2; }},
};

// 2650 kg/m3 in lb/bbl from the NIST pound and barrel.
const double kDefaultLbPerBbl = 2650 * 0.158987294928 / 0.45359237;

}  // namespace

// A new model switched to FIELD (converted or relabelled) holds the default rock density as
// 2650 kg/m3 in lb/bbl: the deck leaves the statement out, and once another value of the statement
// is set it writes that density (it used to write 2650, i.e. 7560 kg/m3).
TEST(RockDensity, DefaultFollowsTheUnitSystem) {
    for (const RockDensityCase& c : kRockDensityCases)
        for (const bool relabel : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (relabel ? " relabelled" : " converted"));
            BuilderModel m;
            if (relabel)
                m.relabelUnits(studio::ModelUnits::Field);
            else
                m = converted(m, "FIELD");
            EXPECT_NEAR(c.density(m), kDefaultLbPerBbl, 1e-9 * kDefaultLbPerBbl);
            EXPECT_EQ(c.density(m), studio::defaultRockDensity(studio::ModelUnits::Field));
            EXPECT_EQ(m.toDeck().find(c.head), std::string::npos) << m.toDeck();
            c.write(m);
            const double written = numberAfter(m.toDeck(), c.head, c.skip);
            EXPECT_NEAR(written * 0.45359237 / 0.158987294928, 2650, 0.01) << m.toDeck();
            // Back to METRIC: the written density converts to 2650 kg/m3.
            const BuilderModel metric = converted(m, "METRIC");
            EXPECT_NEAR(numberAfter(metric.toDeck(), c.head, c.skip), 2650, 1e-6);
            // Unset again in FIELD, the statement stays out of the metric deck too.
            BuilderModel back = converted(converted(BuilderModel(), "FIELD"), "METRIC");
            EXPECT_EQ(c.density(back), 2650);
            EXPECT_EQ(back.toDeck().find(c.head), std::string::npos);
        }
}

// A density the user gave is kept by a relabel, and a FIELD model stored by earlier versions with
// the metric 2650 (never set by the user, not written) reads as the FIELD default; a FIELD deck
// without the statements opens with the default.
TEST(RockDensity, StoredModelsAndDecksInField) {
    for (const RockDensityCase& c : kRockDensityCases) {
        SCOPED_TRACE(c.name);
        BuilderModel given;
        c.density(given) = 2000;
        given.relabelUnits(studio::ModelUnits::Field);
        EXPECT_EQ(c.density(given), 2000);

        BuilderModel old = fieldModel();  // the metric 2650 as earlier versions stored it
        ASSERT_EQ(c.density(old), 2650);
        const std::string json = old.toJson();
        ASSERT_NE(json.find("Rho\":2650.0"), std::string::npos) << json;
        BuilderModel loaded;
        std::string error;
        ASSERT_TRUE(loaded.fromJson(json, error)) << error;
        EXPECT_EQ(c.density(loaded), studio::defaultRockDensity(studio::ModelUnits::Field));
        EXPECT_EQ(loaded.toDeck().find(c.head), std::string::npos);

        BuilderModel typed = fieldModel();
        c.density(typed) = 900;
        BuilderModel kept;
        ASSERT_TRUE(kept.fromJson(typed.toJson(), error)) << error;
        EXPECT_EQ(c.density(kept), 900);
        EXPECT_NEAR(numberAfter(kept.toDeck(), c.head, c.skip), 900, 1e-9);
    }
}
