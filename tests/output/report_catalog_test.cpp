// The report-array list: its records name each array once per file, its unit labels per unit
// system, and the list that owners contribute to refuses records that the results file cannot hold.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/report_catalog.hpp"
#include "core/units.hpp"
#include "output/output_fixtures.hpp"
#include "output/report_arrays.hpp"

namespace zan {
namespace {

UnitSystem ofKind(std::int32_t kind) {
    UnitSystem u;
    u.kind = kind;
    return u;
}

// No two records share a name in one file, every record is carried by some file, and a family's
// names end with the separator its members follow.
TEST(ReportCatalog, EveryNameStandsOnceInItsFile) {
    std::map<std::string, std::set<std::string>> seen;
    for (const ReportArraySpec* s : report::kAll) {
        const std::pair<const char*, std::string_view> names[] = {{"results", s->name},
                                                                  {"vtk", s->cellName},
                                                                  {"table", s->columnName},
                                                                  {"eclipse", s->eclipseName}};
        bool carried = false;
        for (const auto& [file, name] : names) {
            if (name.empty()) continue;
            carried = true;
            EXPECT_TRUE(seen[file].insert(std::string(name)).second) << file << " name " << name << " twice";
            if (s->family && std::string_view(file) != "eclipse") {
                EXPECT_EQ(name.back(), '_') << name;
            }
        }
        EXPECT_TRUE(carried) << "a record that no file carries";
    }
    // The cell table names its gas density once although two fluids write it.
    EXPECT_EQ(seen["table"].count("rho_g"), 1u);
}

// The names each file has always used for the same quantity.
TEST(ReportCatalog, OneRecordNamesAQuantityInEveryFile) {
    struct Case {
        const ReportArraySpec* spec;
        const char* results;
        const char* vtk;
        const char* table;
        const char* eclipse;
    };
    const Case cases[] = {
        {&report::kWaterSaturation, "SWAT", "SW", "sw", "SWAT"},
        {&report::kOilSaturation, "SOIL", "SO", "so", "SOIL"},
        {&report::kGasSaturation, "SGAS", "SG", "sg", "SGAS"},
        {&report::kPressure, "PRESSURE", "PRESSURE", "pressure", "PRESSURE"},
        {&report::kSurfactant, "SURFACT", "SURFACTANT", "surfactant", ""},
        {&report::kGasDensity, "DENG", "", "", "GAS_DEN"},
        {&report::kGcTotal, "GC_TOT_", "GC_TOT_", "gc_tot_", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.spec->name, c.results);
        EXPECT_EQ(c.spec->cellName, c.vtk) << c.results;
        EXPECT_EQ(c.spec->columnName, c.table) << c.results;
        EXPECT_EQ(c.spec->eclipseName, c.eclipse) << c.results;
    }
    EXPECT_EQ(report::findByName("SWAT"), &report::kWaterSaturation);
    EXPECT_EQ(report::findByName("GC_TOT_Ca"), &report::kGcTotal);
    EXPECT_EQ(report::findByName("GC_TOT_"), nullptr);  // a prefix alone names no member
    EXPECT_EQ(report::findByName("NOSUCH"), nullptr);
    EXPECT_EQ(report::findByEclipseName("PCGW")->name, "PCAP");
    EXPECT_EQ(report::findByEclipseName("DENG"), nullptr);
}

// The labels of every dimension in the four unit systems (FIELD, SI, LAB, METRIC), as the results
// file and the cell files have always written them.
TEST(ReportCatalog, UnitLabelsFollowTheDeckUnitSystem) {
    using D = UnitDimension;
    struct Case {
        D dimension;
        const char* labels[4];  // Field, SI, Lab, Metric
    };
    const Case cases[] = {
        {D::None, {"", "", "", ""}},
        {D::Fraction, {"-", "-", "-", "-"}},
        {D::Length, {"ft", "m", "cm", "m"}},
        {D::Pressure, {"psia", "kPa", "kPa", "bar"}},
        {D::Temperature, {"F", "C", "C", "C"}},
        {D::Density, {"lb/ft3", "kg/m3", "g/cm3", "kg/m3"}},
        {D::Concentration, {"lb/bbl", "kg/m3", "kg/m3", "kg/m3"}},
        {D::ReservoirVolume, {"rb", "rm3", "rcm3", "rm3"}},
        {D::Permeability, {"mD", "mD", "mD", "mD"}},
        {D::GasOilRatio, {"", "", "", ""}},
        {D::Mass, {"kg", "kg", "kg", "kg"}},
        {D::MassConcentration, {"kg/m3", "kg/m3", "kg/m3", "kg/m3"}},
        {D::SurfaceTensionMilli, {"mN/m", "mN/m", "mN/m", "mN/m"}},
        {D::Molality, {"mol/kgw", "mol/kgw", "mol/kgw", "mol/kgw"}},
        {D::MolarConcentration, {"mol/m3", "mol/m3", "mol/m3", "mol/m3"}},
        {D::Unstated, {"", "", "", ""}},
    };
    const std::int32_t kinds[4] = {UnitSystem::Field, UnitSystem::SI, UnitSystem::Lab, UnitSystem::Metric};
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k)
            EXPECT_STREQ(unitLabel(c.dimension, ofKind(kinds[k])), c.labels[k])
                << "dimension " << static_cast<int>(c.dimension) << ", unit system " << kinds[k];
}

// An owner adds arrays by their records: the name (a family's prefix and member) and the label
// come from the record; records the results file does not carry, and families without a member,
// are refused.
TEST(ReportCatalog, TheListNamesAndLabelsWhatOwnersAdd) {
    const UnitSystem field = ofKind(UnitSystem::Field);
    ReportArrayList list(field, 2);
    list.add(report::kPressure, [](std::size_t c) { return 100.0 + static_cast<double>(c); });
    list.add(
        report::kGcTotal, [](std::size_t) { return 0.5; }, "Ca");
    list.addValues(report::kStressXX, {1.0, 2.0});
    const std::vector<ReportArray> arrays = list.take();
    ASSERT_EQ(arrays.size(), 3u);
    EXPECT_EQ(arrays[0].name, "PRESSURE");
    EXPECT_EQ(arrays[0].unit, "psia");
    EXPECT_EQ(arrays[0].values, (std::vector<double>{100.0, 101.0}));
    EXPECT_EQ(arrays[1].name, "GC_TOT_Ca");
    EXPECT_EQ(arrays[1].unit, "mol/kgw");
    EXPECT_EQ(arrays[2].name, "GMSXX");

    ReportArrayList refused(field, 1);
    EXPECT_THROW(refused.addValues(report::kMiscibility, {0.0}), std::logic_error);  // cell files only
    EXPECT_THROW(refused.addValues(report::kGcTotal, {0.0}), std::logic_error);      // no member
    EXPECT_THROW(refused.addValues(report::kPressure, {0.0}, "X"), std::logic_error);
}

// The model's arrays go to a list of the state's own size only.
TEST(ReportCatalog, TheModelArraysNeedAListOfTheStatesCells) {
    const UnitSystem field = ofKind(UnitSystem::Field);
    ReportArrayList list(field, 3);
    EXPECT_THROW(addReportArrays(testing::blackOilState(2), list), std::runtime_error);
    ReportArrayList fits(field, 2);
    addReportArrays(testing::blackOilState(2), fits);
    EXPECT_EQ(fits.take().size(), reportArrays(testing::blackOilState(2), field).size());
}

// A list large enough for the team takes every cell's value on the whole team, the same on teams
// of 1, 3 and 4 threads, and a failing value reports the first failing cell in cell order.
TEST(ReportCatalog, LargeListsTakeTheirValuesOnEveryTeam) {
    const UnitSystem metric = ofKind(UnitSystem::Metric);
    constexpr std::size_t n = 50001;
    const auto expected = [](std::size_t c) { return std::sqrt(static_cast<double>(c)) / 7.0; };
    const int threadsBefore = omp_get_max_threads();
    for (const int threads : {1, 3, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::vector<int> takenBy(n, -1);
        std::string failure;
        omp_set_num_threads(threads);
        ReportArrayList list(metric, n);
        list.add(report::kPressure, [&](std::size_t c) {
            takenBy[c] = omp_get_thread_num();
            return expected(c);
        });
        try {
            list.add(report::kWaterSaturation, [](std::size_t c) {
                if (c == 12345 || c == 45678) throw std::runtime_error("cell " + std::to_string(c));
                return 0.0;
            });
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
        omp_set_num_threads(threadsBefore);
        EXPECT_EQ(failure, "cell 12345");
        ASSERT_EQ(list.arrays().size(), 1u);
        const std::vector<double>& v = list.arrays()[0].values;
        ASSERT_EQ(v.size(), n);
        std::size_t wrong = 0;
        for (std::size_t c = 0; c < n; ++c) wrong += v[c] != expected(c);
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(std::set<int>(takenBy.begin(), takenBy.end()).size(), static_cast<std::size_t>(threads));
    }
}

}  // namespace
}  // namespace zan
