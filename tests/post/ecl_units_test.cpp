// ECLIPSE units and keywords of the cell arrays, read from the report-array list: the label of every
// keyword that ECLIPSE-format cases carry in each of their four unit systems, and the keywords the
// ECLIPSE writer gives the suite's arrays.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace post::ecl
