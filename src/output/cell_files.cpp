#include "output/cell_files.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/platform.hpp"
#include "core/replacement_file.hpp"
#include "core/units.hpp"
#include "grid/grid.hpp"

namespace zan {

namespace {

// The file's corner order: the deeper face, then the shallower one, each in the cycle
// (i-, j-), (i+, j-), (i+, j+), (i-, j+).
constexpr int kVtkCornerOrder[8] = {4, 5, 7, 6, 0, 1, 3, 2};

// Text output to a replacement file, collected in blocks.
class TextFile {
  public:
    explicit TextFile(const std::string& path) : file_(path) {
        if (!file_.isOpen()) throw std::runtime_error("cannot write " + path);
        buffer_.reserve(kBlock + 4096);
    }
    TextFile& operator<<(const std::string& text) {
        buffer_ += text;
        if (buffer_.size() >= kBlock) drain();
        return *this;
    }
    TextFile& operator<<(const char* text) { return *this << std::string(text); }
    // One number in a printf format, independent of the user's locale.
    void number(double value, const char* format) { *this << platform::formatDouble(value, format); }
    void integer(long long value) { *this << std::to_string(value); }

    void close() {
        drain();
        if (!file_.finish(false)) throw std::runtime_error("error writing " + file_.target());
        if (const int err = file_.replaceTarget(); err != 0)
            throw std::runtime_error("cannot replace " + file_.target() + ": " + std::strerror(err));
    }

  private:
    static constexpr std::size_t kBlock = 1 << 16;
    void drain() {
        file_.write(buffer_);
        buffer_.clear();
    }
    ReplacementFile file_;
    std::string buffer_;
};

struct CellIjk {
    long long i, j, k;
};

CellIjk ijkOf(const Grid& grid, std::int32_t g) {
    const long long nx = grid.nx, ny = grid.ny;
    return {g % nx + 1, (g / nx) % ny + 1, g / (nx * ny) + 1};
}

template <class Allocator>
double at(const std::vector<double, Allocator>& v, std::size_t i) {
    return i < v.size() ? v[i] : 0.0;
}

std::string fourDigits(std::size_t number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04zu", number);
    return buf;
}

// Components listed in the composition columns: none with phase states, else every component but
// the water component (none when one of them has no molar mass).
std::vector<std::size_t> compositionList(const CellReportState& s) {
    if (s.usesPhaseStates) return {};
    return compositionComponents(s);
}

bool co2Brine(const CellReportState& s) {
    return s.usesPhaseStates && s.components.size() == 2 && s.components[0].name == "H2O" &&
           s.components[1].name == "CO2";
}

void checkGrid(const Grid& grid, std::size_t cells) {
    if (grid.activeCells.size() != cells || grid.centres.size() != cells)
        throw std::runtime_error("cell output: the grid has " + std::to_string(grid.activeCells.size()) +
                                 " active cells, the state " + std::to_string(cells));
    for (const std::int32_t g : grid.activeCells)
        if (g < 0 || static_cast<std::size_t>(g) >= grid.corners.size())
            throw std::runtime_error("cell output: active cell outside the grid");
}

}  // namespace

std::string cellFileStem(const std::string& outPrefix, std::size_t reportNumber) {
    return outPrefix + "_cells_" + fourDigits(reportNumber);
}

std::string geomechFilePath(const std::string& outPrefix, std::size_t reportNumber) {
    return outPrefix + "_geomech_" + fourDigits(reportNumber) + ".csv";
}

void writeCellsCsv(const std::string& path, double tDays, const Grid& grid, const CellReportState& s,
                   const UnitSystem& units) {
    const std::size_t n = s.cellCount();
    checkCellReportState(s, n);
    checkGrid(grid, n);
    TextFile out(path);

    const bool polymer = s.polymerVariable >= 0;
    const bool surfactant = s.surfactantVariable >= 0;
    const bool alkaline = s.alkalineVariable >= 0;
    const bool brine = co2Brine(s);
    const bool thermal = s.energyEquation;
    const std::vector<std::size_t> composition = compositionList(s);
    const bool geochem = s.hasGeochem;
    const GeochemReport& gc = s.geochem;
    const std::size_t nc = s.components.size();
    const double h = concentrationDivisor(units);

    namespace r = report;
    // A column of the table, and a family member's column.
    auto col = [](const ReportArraySpec& spec) { return std::string(",").append(spec.columnName); };
    auto member = [](const ReportArraySpec& spec, const std::string& name) {
        return std::string(",").append(spec.columnName) + name;
    };
    std::string extra;
    if (brine)
        extra += col(r::kCo2InWater) + col(r::kWaterInGas) + col(r::kVaporizedWater) +
                 col(r::kWaterDensitySi) + col(r::kGasDensitySi) + col(r::kWaterViscosity) +
                 col(r::kGasViscosity);
    if (thermal) extra += col(r::kTemperature);
    if (!composition.empty()) {
        for (const std::size_t k : composition) extra += member(r::kMoleFraction, s.components[k].name);
        extra +=
            col(r::kOilDensitySi) + col(r::kGasDensitySi) + col(r::kOilViscosity) + col(r::kGasViscosity);
    }
    if (geochem) {
        extra += col(r::kGcPh) + col(r::kGcIonicStrength) + col(r::kGcWaterMass);
        for (const auto& name : gc.componentNames) extra += member(r::kGcTotal, name);
        for (const auto& name : gc.speciesNames) extra += member(r::kGcMolality, name);
        for (const auto& name : gc.phaseNames)
            extra += member(r::kGcMineral, name) + member(r::kGcSaturationIndex, name);
        for (const auto& name : gc.exchangeNames) extra += member(r::kGcExchange, name);
        for (const auto& name : gc.kineticMinerals)
            extra += member(r::kGcKinetic, name) + member(r::kGcKineticRate, name);
        if (gc.wettabilityAlteration) extra += col(r::kGcWettability);
    }
    out << "# t_days=";
    out.number(tDays, "%.10g");
    out << "\ncell,i,j,k" + col(r::kCellX) + col(r::kCellY) + col(r::kDepth) + col(r::kPressure) +
               col(r::kWaterSaturation) + col(r::kOilSaturation) + col(r::kGasSaturation) +
               col(r::kGasOilRatio) + col(r::kPhaseState);
    if (polymer) out << col(r::kPolymer) + col(r::kPolymerAdsorbed);
    if (surfactant)
        out << col(r::kSurfactant) + col(r::kSurfactantAdsorbed) + col(r::kLog10CapillaryNumber) +
                   col(r::kInterfacialTension) + col(r::kMiscibility);
    if (alkaline)
        out << col(r::kAlkaline) + col(r::kAlkaliAdsorbed) + col(r::kAlkaliIftFactor) +
                   col(r::kAlkaliSurfactantFactor) + col(r::kAlkaliPolymerFactor);
    out << extra << "\n";

    auto f10 = [&](double v) {
        out << ",";
        out.number(v, "%.10g");
    };
    auto f12 = [&](double v) {
        out << ",";
        out.number(v, "%.12g");
    };
    for (std::size_t a = 0; a < n; ++a) {
        const ReportCellValues& v = s.cells[a];
        const CellIjk ijk = ijkOf(grid, grid.activeCells[a]);
        out.integer(static_cast<long long>(a));
        out << ",";
        out.integer(ijk.i);
        out << ",";
        out.integer(ijk.j);
        out << ",";
        out.integer(ijk.k);
        f10(grid.centres[a][0] / units.length);
        f10(grid.centres[a][1] / units.length);
        f10(grid.centres[a][2] / units.length);
        f10(v.pressure / units.pressure);
        f10(v.waterSaturation);
        f10(v.oilSaturation);
        f10(v.gasSaturation);
        f10(v.dissolvedGasOilRatio * units.liquidVolume / units.gasVolume);
        out << ",";
        out.integer(s.phaseState.empty() ? 0 : s.phaseState[a]);
        if (polymer) {
            f10(s.unknown(a, s.polymerVariable) / h);
            f10(v.adsorbedPolymer);
        }
        if (surfactant) {
            f10(s.unknown(a, s.surfactantVariable) / h);
            f10(v.adsorbedSurfactant);
            f10(log10CapillaryNumber(v.capillaryNumber));
            f10(v.interfacialTension);
            f10(v.miscibility);
        }
        if (alkaline) {
            f10(s.unknown(a, s.alkalineVariable) / h);
            f10(v.adsorbedAlkali);
            f10(v.alkaliIftFactor);
            f10(v.alkaliSurfactantAdsorptionFactor);
            f10(v.alkaliPolymerAdsorptionFactor);
        }
        if (brine) {
            f10(at(s.waterPhaseMassFractions, a * nc + 1));
            f10(at(s.gasPhaseMassFractions, a * nc + 0));
            f10(v.vaporizedWaterRatio);
            f10(v.waterDensity);
            f10(v.gasDensity);
            f10(v.waterViscosity / 0.001);
            f10(v.gasViscosity / 0.001);
        }
        if (thermal) f10(reportTemperature(units, v.temperature));
        if (!composition.empty()) {
            // Mass fractions from the unknowns: components 1.. are unknowns 1.., component 0 the rest.
            double rest = 1.0;
            for (std::size_t k = 1; k < nc; ++k) rest -= s.unknown(a, static_cast<std::int32_t>(k));
            auto massFraction = [&](std::size_t k) {
                return k == 0 ? rest : s.unknown(a, static_cast<std::int32_t>(k));
            };
            double total = 0.0;
            for (const std::size_t k : composition) total += massFraction(k) / s.components[k].molarMass;
            for (const std::size_t k : composition)
                f10(total > 0.0 ? massFraction(k) / s.components[k].molarMass / total : 0.0);
            f10(v.oilPresent ? v.oilDensity : 0.0);
            f10(v.gasPresent ? v.gasDensity : 0.0);
            f10(v.oilPresent ? v.oilViscosity / 0.001 : 0.0);
            f10(v.gasPresent ? v.gasViscosity / 0.001 : 0.0);
        }
        if (geochem) {
            const GeochemCellResult& r = gc.cells[a];
            f12(r.pH);
            f12(r.ionicStrength);
            f12(r.waterMass);
            for (std::size_t k = 0; k < gc.componentNames.size(); ++k) f12(at(r.totals, k));
            for (std::size_t k = 0; k < gc.speciesNames.size(); ++k) f12(at(r.molalities, k));
            for (std::size_t p = 0; p < gc.phaseNames.size(); ++p) {
                f12(at(r.phaseAmounts, p));
                f12(at(r.saturationIndices, p));
            }
            for (std::size_t e = 0; e < gc.exchangeNames.size(); ++e) f12(at(r.exchangeFractions, e));
            const std::size_t nk = gc.kineticMinerals.size();
            for (std::size_t k = 0; k < nk; ++k) {
                f12(s.unknown(a, gc.firstKineticVariable + static_cast<std::int32_t>(k)));
                f12(at(gc.kineticRates, a * nk + k));
            }
            if (gc.wettabilityAlteration) f12(gc.wettabilityWeight[a]);
        }
        out << "\n";
    }
    out.close();
}

void writeCellsVtk(const std::string& path, double tDays, const Grid& grid, const CellReportState& s,
                   const UnitSystem& units) {
    const std::size_t n = s.cellCount();
    checkCellReportState(s, n);
    checkGrid(grid, n);
    TextFile out(path);
    const long long cells = static_cast<long long>(n);

    out << "# vtk DataFile Version 3.0\nZan Suite t=";
    out.number(tDays, "%.6g");
    out << " days\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS ";
    out.integer(8 * cells);
    out << " double\n";
    const double lf = units.length;
    for (std::size_t a = 0; a < n; ++a) {
        const CellCorners& c = grid.corners[static_cast<std::size_t>(grid.activeCells[a])];
        for (const int m : kVtkCornerOrder) {
            out.number(c[m][0] / lf, "%.9g");
            out << " ";
            out.number(c[m][1] / lf, "%.9g");
            out << " ";
            out.number(-c[m][2] / lf, "%.9g");
            out << "\n";
        }
    }
    out << "CELLS ";
    out.integer(cells);
    out << " ";
    out.integer(9 * cells);
    out << "\n";
    for (long long a = 0; a < cells; ++a) {
        out << "8";
        for (long long p = 0; p < 8; ++p) {
            out << " ";
            out.integer(8 * a + p);
        }
        out << "\n";
    }
    out << "CELL_TYPES ";
    out.integer(cells);
    out << "\n";
    for (std::size_t a = 0; a < n; ++a) out << "12\n";
    out << "CELL_DATA ";
    out.integer(cells);
    out << "\n";

    auto scalars = [&](const std::string& name, const auto& value) {
        out << "SCALARS " + name + " double 1\nLOOKUP_TABLE default\n";
        for (std::size_t a = 0; a < n; ++a) {
            out.number(value(a), "%.8g");
            out << "\n";
        }
    };
    const auto& v = s.cells;
    const double h = concentrationDivisor(units);
    namespace r = report;
    auto name = [](const ReportArraySpec& spec) { return std::string(spec.cellName); };
    scalars(name(r::kPressure), [&](std::size_t a) { return v[a].pressure / units.pressure; });
    scalars(name(r::kWaterSaturation), [&](std::size_t a) { return v[a].waterSaturation; });
    scalars(name(r::kOilSaturation), [&](std::size_t a) { return v[a].oilSaturation; });
    scalars(name(r::kGasSaturation), [&](std::size_t a) { return v[a].gasSaturation; });
    scalars(name(r::kGasOilRatio),
            [&](std::size_t a) { return v[a].dissolvedGasOilRatio * units.liquidVolume / units.gasVolume; });
    scalars(name(r::kDepth), [&](std::size_t a) { return grid.centres[a][2] / lf; });
    if (s.polymerVariable >= 0)
        scalars(name(r::kPolymer), [&](std::size_t a) { return s.unknown(a, s.polymerVariable) / h; });
    if (s.surfactantVariable >= 0) {
        scalars(name(r::kSurfactant), [&](std::size_t a) { return s.unknown(a, s.surfactantVariable) / h; });
        scalars(name(r::kLog10CapillaryNumber),
                [&](std::size_t a) { return log10CapillaryNumber(v[a].capillaryNumber); });
        scalars(name(r::kMiscibility), [&](std::size_t a) { return v[a].miscibility; });
    }
    if (s.alkalineVariable >= 0)
        scalars(name(r::kAlkaline), [&](std::size_t a) { return s.unknown(a, s.alkalineVariable) / h; });
    if (s.hasGeochem) {
        const GeochemReport& gc = s.geochem;
        const auto& res = gc.cells;
        scalars(name(r::kGcPh), [&](std::size_t a) { return res[a].pH; });
        scalars(name(r::kGcIonicStrength), [&](std::size_t a) { return res[a].ionicStrength; });
        for (std::size_t k = 0; k < gc.componentNames.size(); ++k)
            scalars(name(r::kGcTotal) + gc.componentNames[k],
                    [&](std::size_t a) { return at(res[a].totals, k); });
        for (std::size_t p = 0; p < gc.phaseNames.size(); ++p) {
            scalars(name(r::kGcMineral) + gc.phaseNames[p],
                    [&](std::size_t a) { return at(res[a].phaseAmounts, p); });
            scalars(name(r::kGcSaturationIndex) + gc.phaseNames[p],
                    [&](std::size_t a) { return at(res[a].saturationIndices, p); });
        }
        for (std::size_t e = 0; e < gc.exchangeNames.size(); ++e)
            scalars(name(r::kGcExchange) + gc.exchangeNames[e],
                    [&](std::size_t a) { return at(res[a].exchangeFractions, e); });
    }
    out.close();
}

void writeGeomechCsv(const std::string& path, double tDays, const Grid& grid,
                     const std::vector<ReportArray>& fields) {
    const std::size_t n = grid.activeCells.size();
    for (const ReportArray& f : fields)
        if (f.values.size() != n)
            throw std::runtime_error("geomechanics field " + f.name + " holds " +
                                     std::to_string(f.values.size()) + " values for " + std::to_string(n) +
                                     " active cells");
    TextFile out(path);
    out << "# t_days=";
    out.number(tDays, "%.10g");
    out << "\ncell,i,j,k";
    for (const ReportArray& f : fields) out << "," + f.name;
    out << "\n";
    for (std::size_t a = 0; a < n; ++a) {
        const CellIjk ijk = ijkOf(grid, grid.activeCells[a]);
        out << std::to_string(a) + "," + std::to_string(ijk.i) + "," + std::to_string(ijk.j) + "," +
                   std::to_string(ijk.k);
        for (const ReportArray& f : fields) {
            out << ",";
            out.number(f.values[a], "%.8g");
        }
        out << "\n";
    }
    out.close();
}

void writeCellFiles(const std::string& outPrefix, const std::string& cellsFormat, std::size_t reportNumber,
                    double tDays, const Grid& grid, const CellReportState& state, const UnitSystem& units,
                    bool geomechCoupled, const std::vector<ReportArray>& geomechFields) {
    if (cellsFormat.empty()) return;
    const std::string stem = cellFileStem(outPrefix, reportNumber);
    if (cellsFormat == "csv" || cellsFormat == "both")
        writeCellsCsv(stem + ".csv", tDays, grid, state, units);
    if (cellsFormat == "vtk" || cellsFormat == "both")
        writeCellsVtk(stem + ".vtk", tDays, grid, state, units);
    if (geomechCoupled) writeGeomechCsv(geomechFilePath(outPrefix, reportNumber), tDays, grid, geomechFields);
}

}  // namespace zan
