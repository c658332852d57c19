// ECLIPSE units and keywords of the cell arrays, read from the report-array list: the label of every
// keyword that ECLIPSE-format cases carry in each of their four unit systems, and the keywords the
// ECLIPSE writer gives the suite's arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "core/case_spec.hpp"
#include "core/report_catalog.hpp"
#include "core/units.hpp"
#include "output/summary_tables.hpp"
#include "post/ecl_units.hpp"
#include "post/ecl_writer.hpp"

namespace post::ecl {
namespace {

TEST(EclUnits, DefaultUnitsOfTheKeywordsEclipseCasesCarry) {
    struct Case {
        const char* keyword;
        const char* labels[4];  // METRIC, FIELD, LAB, PVT-M
    };
    const Case cases[] = {
        {"PRESSURE", {"bar", "psia", "atm", "atm"}},
        {"SWAT", {"-", "-", "-", "-"}},
        {"SGAS", {"-", "-", "-", "-"}},
        {"SOIL", {"-", "-", "-", "-"}},
        {"RS", {"sm3/sm3", "Mscf/stb", "scc/scc", "sm3/sm3"}},
        {"RV", {"sm3/sm3", "stb/Mscf", "scc/scc", "sm3/sm3"}},
        {"TEMP", {"C", "F", "C", "C"}},
        {"PORV", {"rm3", "rb", "rcc", "rm3"}},
        {"DEPTH", {"m", "ft", "cm", "m"}},
        {"DX", {"m", "ft", "cm", "m"}},
        {"DY", {"m", "ft", "cm", "m"}},
        {"DZ", {"m", "ft", "cm", "m"}},
        {"PERMX", {"mD", "mD", "mD", "mD"}},
        {"PERMY", {"mD", "mD", "mD", "mD"}},
        {"PERMZ", {"mD", "mD", "mD", "mD"}},
        {"PORO", {"-", "-", "-", "-"}},
        {"NTG", {"-", "-", "-", "-"}},
        {"TRANX", {"cP.rm3/d/bar", "cP.rb/d/psi", "cP.rcc/h/atm", "cP.rm3/d/atm"}},
        {"TRANY", {"cP.rm3/d/bar", "cP.rb/d/psi", "cP.rcc/h/atm", "cP.rm3/d/atm"}},
        {"TRANZ", {"cP.rm3/d/bar", "cP.rb/d/psi", "cP.rcc/h/atm", "cP.rm3/d/atm"}},
        {"PCGW", {"bar", "psi", "atm", "atm"}},
        {"PCOW", {"bar", "psi", "atm", "atm"}},
        {"WAT_DEN", {"kg/m3", "lb/ft3", "g/cc", "kg/m3"}},
        {"GAS_DEN", {"kg/m3", "lb/ft3", "g/cc", "kg/m3"}},
        {"WAT_VISC", {"cP", "cP", "cP", "cP"}},
        {"GAS_VISC", {"cP", "cP", "cP", "cP"}},
        {"XMF1", {"-", "-", "-", "-"}},
        {"YMF1", {"-", "-", "-", "-"}},
        // The suite's own names, and keywords the list does not know, have no ECLIPSE default.
        {"SATNUM", {"", "", "", ""}},
        {"DENG", {"", "", "", ""}},
        {"GMSXX", {"", "", "", ""}},
        {"SW", {"", "", "", ""}},
        {"NOSUCH", {"", "", "", ""}},
    };
    const UnitCode systems[4] = {UnitCode::Metric, UnitCode::Field, UnitCode::Lab, UnitCode::PvtM};
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(defaultUnit(c.keyword, systems[k]), c.labels[k]) << c.keyword << " in system " << k + 1;
}

TEST(EclUnits, KeywordsOfTheSuitesArrays) {
    const std::pair<const char*, const char*> cases[] = {
        {"TEMP", "TEMP"},          {"DENW", "WAT_DEN"},
        {"DENG", "GAS_DEN"},       {"PCAP", "PCGW"},
        {"SWAT", "SWAT"},          {"DENO", "DENO"},
        {"GC_TOT_Ca", "GC_TOT_C"}, {"MEOR_LOG10_NC", "MEOR_LOG"},
        {"PRESSURE", "PRESSURE"},  {"Z_C1", "Z_C1"},
    };
    for (const auto& [name, keyword] : cases) EXPECT_EQ(eclipseKeyword(name), keyword) << name;
}

// What one unit of each text the files can carry is in METRIC, worked out by hand from the
// definitions (1 ft = 0.3048 m, 1 psi = 6894.757293 Pa, 1 bbl = 0.158987294928 m3, 1 ft3 =
// 0.028316846592 m3, 1 lb = 0.45359237 kg, 1 atm = 101325 Pa).
struct Expected {
    double factor;
    const char* label;
    double offset = 0.0;
};
const std::map<std::string, Expected>& expectedUnits() {
    const double psi = 6894.757293168 / 1e5, bbl = 0.158987294928, ft3 = 0.028316846592, atm = 1.01325;
    static const std::map<std::string, Expected> table = {
        {"", {1, ""}},
        {"-", {1, "-"}},
        // Lengths, pressures and temperatures.
        {"ft", {0.3048, "M"}},
        {"cm", {0.01, "M"}},
        {"m", {1, "M"}},
        {"psia", {psi, "BARSA"}},
        {"psi", {psi, "BAR"}},
        {"kPa", {0.01, "BAR"}},
        {"bar", {1, "BAR"}},
        {"atm", {atm, "BAR"}},
        {"F", {5.0 / 9.0, "C", -160.0 / 9.0}},
        {"C", {1, "C"}},
        // Densities and concentrations.
        {"lb/ft3", {0.45359237 / ft3, "KG/M3"}},
        {"g/cm3", {1000, "KG/M3"}},
        {"g/cc", {1000, "KG/M3"}},
        {"kg/m3", {1, "KG/M3"}},
        {"lb/bbl", {0.45359237 / bbl, "KG/M3"}},
        // Reservoir volumes: the pore and bulk volumes of a LAB run are in rcm3.
        {"rb", {bbl, "RM3"}},
        {"rcm3", {1e-6, "RM3"}},
        {"rcc", {1e-6, "RM3"}},
        {"rm3", {1, "RM3"}},
        // Units that METRIC shares.
        {"mD", {1, "MD"}},
        {"cP", {1, "CP"}},
        {"kg", {1, "KG"}},
        {"kg/kg", {1, "KG/KG"}},
        {"N/m", {1, "N/M"}},
        {"mN/m", {1e-3, "N/M"}},
        {"mol/kgw", {1, "MOL/KGW"}},
        {"mol/m3", {1, "MOL/M3"}},
        // Ratios and transmissibilities of ECLIPSE cases.
        {"sm3/sm3", {1, "SM3/SM3"}},
        {"Mscf/stb", {1000 * ft3 / bbl, "SM3/SM3"}},
        {"stb/Mscf", {bbl / (1000 * ft3), "SM3/SM3"}},
        {"scc/scc", {1, "SM3/SM3"}},
        {"cP.rm3/d/bar", {1, "CP.RM3/DAY/BAR"}},
        {"cP.rb/d/psi", {bbl / psi, "CP.RM3/DAY/BAR"}},
        {"cP.rcc/h/atm", {1e-6 * 24 / atm, "CP.RM3/DAY/BAR"}},
        {"cP.rm3/d/atm", {1 / atm, "CP.RM3/DAY/BAR"}},
        // Summary vectors of the results file in each unit system (LAB rates are per minute).
        {"STB/DAY", {bbl, "SM3/DAY"}},
        {"SCF/DAY", {ft3, "SM3/DAY"}},
        {"STB", {bbl, "SM3"}},
        {"SCF", {ft3, "SM3"}},
        {"SM3/DAY", {1, "SM3/DAY"}},
        {"SM3", {1, "SM3"}},
        {"CM3/MIN", {1e-6 * 1440, "M3/DAY"}},
        {"CM3", {1e-6, "M3"}},
        {"LB/DAY", {0.45359237, "KG/DAY"}},
        {"LB", {0.45359237, "KG"}},
        {"KG/DAY", {1, "KG/DAY"}},
        {"KG/MIN", {1440, "KG/DAY"}},
        {"KG", {1, "KG"}},
        {"W", {1, "W"}},
        {"J", {1, "J"}},
        // Summary units of ECLIPSE-format runs of each system.
        {"DAYS", {1, "DAYS"}},
        {"HOURS", {1.0 / 24, "DAY"}},
        {"BARSA", {1, "BARSA"}},
        {"PSIA", {psi, "BARSA"}},
        {"ATMA", {atm, "BARSA"}},
        {"MSCF/DAY", {1000 * ft3, "SM3/DAY"}},
        {"RB/DAY", {bbl, "RM3/DAY"}},
        {"RM3/DAY", {1, "RM3/DAY"}},
        {"SCC/HR", {1e-6 * 24, "SM3/DAY"}},
        {"RCC/HR", {1e-6 * 24, "RM3/DAY"}},
        {"MSCF/STB", {1000 * ft3 / bbl, "SM3/SM3"}},
    };
    return table;
}

void expectConverted(const std::string& unit, const std::string& where) {
    const auto it = expectedUnits().find(unit);
    ASSERT_NE(it, expectedUnits().end()) << where << ": no expected METRIC value for '" << unit << "'";
    const MetricUnit m = metricUnit(unit);
    EXPECT_TRUE(m.known) << where << ": '" << unit << "'";
    EXPECT_NEAR(m.factor, it->second.factor, 1e-9 * it->second.factor) << where << ": '" << unit << "'";
    EXPECT_NEAR(m.offset, it->second.offset, 1e-9) << where << ": '" << unit << "'";
    EXPECT_EQ(m.unit, toUpper(it->second.label)) << where << ": '" << unit << "'";
}

// Every unit label a results file of each unit system carries (cell arrays and summary vectors),
// and every label of an ECLIPSE-format case of each system, converts to METRIC by the right factor.
TEST(EclUnits, EveryUnitOfEachUnitSystemConvertsToMetric) {
    using D = zan::UnitDimension;
    for (const std::int32_t kind :
         {zan::UnitSystem::Field, zan::UnitSystem::SI, zan::UnitSystem::Lab, zan::UnitSystem::Metric}) {
        const zan::UnitSystem units = zan::unitSystemOfKind(kind);
        const std::string system(zan::unitSystemName(kind));
        for (int d = static_cast<int>(D::None); d <= static_cast<int>(D::Saturation); ++d)
            expectConverted(zan::unitLabel(static_cast<D>(d), units),
                            system + " cell array of dimension " + std::to_string(d));
        zan::CaseSpec spec;
        spec.units = units;
        for (const char* column : {"FPR", "FOPR", "FGPR", "FWIR", "FOPT", "FGPT", "FOIP", "FGIP", "WBHP:P1",
                                   "WOR:P1", "WGT:P1", "FCIR", "FCIT", "WCR:P1", "FHLR", "FHLT"}) {
            std::string name = column, unit;
            zan::summaryColumnUnit(spec, name, unit);
            expectConverted(unit, system + " summary vector " + name);
        }
    }
    for (const UnitCode code : {UnitCode::Metric, UnitCode::Field, UnitCode::Lab, UnitCode::PvtM})
        for (int d = static_cast<int>(D::None); d <= static_cast<int>(D::Saturation); ++d)
            expectConverted(eclipseUnitLabel(static_cast<D>(d), code),
                            "ECLIPSE system " + std::to_string(static_cast<int>(code)) + " dimension " +
                                std::to_string(d));
    for (const char* unit : {"DAYS", "HOURS", "BARSA", "PSIA", "ATMA", "MSCF/DAY", "RB/DAY", "RM3/DAY",
                             "SCC/HR", "RCC/HR", "MSCF/STB", "STB/DAY", "SM3/DAY"})
        expectConverted(unit, "ECLIPSE summary");
}

}  // namespace
}  // namespace post::ecl
