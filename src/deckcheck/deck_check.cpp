#include "deckcheck/deck_check.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "core/case_spec.hpp"
#include "core/developer_options.hpp"
#include "core/platform.hpp"
#include "core/printf_text.hpp"
#include "core/units.hpp"
#include "core/unknown_layout.hpp"
#include "grid/build_grid.hpp"
#include "grid/cell_static.hpp"
#include "grid/grid.hpp"
#include "load/case_loader.hpp"
#include "output/sres_writer.hpp"
#include "wells/well_builder.hpp"

namespace studio {

namespace {

constexpr double kMilliDarcy = zan::kSquareMetresPerMilliDarcy;

// Every preview file of the process is written under this one lock.
std::mutex& previewLock() {
    static std::mutex lock;
    return lock;
}

const char* unitName(int kind) {
    switch (kind) {
        case zan::UnitSystem::Field:
            return "FIELD";
        case zan::UnitSystem::SI:
            return "SI";
        case zan::UnitSystem::Lab:
            return "LAB";
        case zan::UnitSystem::Metric:
            return "METRIC";
        default:
            return "?";
    }
}

std::string fluidLine(const zan::CaseSpec& c) {
    std::string processes;
    const std::pair<bool, const char*> switches[] = {
        {c.energyEquation, " thermal"},
        {c.fluid.polymer.enabled, " polymer"},
        {c.fluid.surfactant.enabled, " surfactant"},
        {c.fluid.alkaline.enabled, " alkaline"},
        {c.fluid.geochem.enabled, " geochemistry"},
        {c.fluid.geochem.wettabilityTable, " wettability-alteration"},
        {c.fluid.polymer.saltDependent, " polymer-salinity"}};
    for (const auto& [on, name] : switches)
        if (on) processes += name;
    if (c.grid.dualMode == zan::DualMode::DualPerm)
        processes += " dual-permeability";
    else if (c.grid.dualMode != zan::DualMode::Single)
        processes += " dual-porosity";
    std::string line = std::string("Fluid model: ") + zan::modelTraits(c.fluid.modelKind).description;
    if (!processes.empty()) line += ";" + processes;
    return line;
}

}  // namespace

std::vector<std::string> deckSummary(const zan::CaseSpec& c, const zan::Grid& grid,
                                     const std::vector<zan::CellStatic>& cells) {
    std::vector<std::string> lines;
    const zan::UnitSystem& units = c.units;
    const bool field = units.kind == zan::UnitSystem::Field;
    lines.push_back("Title: " + c.title + "  (" + unitName(units.kind) + " units)");
    lines.push_back(fluidLine(c));
    lines.push_back(
        zan::printfText("Grid: %.0f x %.0f x %.0f cells", double(grid.nx), double(grid.ny), double(grid.nz)) +
        zan::printfText(", %.0f active", double(grid.activeCells.size())));

    double poreVolume = 0, phiMin = 1e300, phiMax = -1e300, zMin = 1e300, zMax = -1e300;
    for (const zan::CellStatic& cell : cells) {
        poreVolume += cell.poreVolume;
        phiMin = std::min(phiMin, cell.porosity);
        phiMax = std::max(phiMax, cell.porosity);
    }
    for (const zan::Vec3& centre : grid.centres) {
        zMin = std::min(zMin, centre[2]);
        zMax = std::max(zMax, centre[2]);
    }
    lines.push_back(zan::printfText("Depth range %.4g - %.4g ", zMin / units.length, zMax / units.length) +
                    (field ? "ft" : "m") +
                    zan::printfText(", pore volume %.5g ", poreVolume / units.liquidVolume) +
                    (field ? "rb" : "rm3"));

    // The permeability range covers the active cells of a per-cell PERMI array only.
    const std::size_t total = static_cast<std::size_t>(grid.nx) * grid.ny * grid.nz;
    double kMin = 1e300, kMax = 0;
    bool anyPerm = false;
    if (c.grid.permI.size() == total && grid.globalToActive.size() == total) {
        for (std::size_t g = 0; g < total; ++g) {
            if (grid.globalToActive[g] < 0) continue;
            const double md = c.grid.permI[g] / kMilliDarcy;
            kMin = std::min(kMin, md);
            kMax = std::max(kMax, md);
            anyPerm = true;
        }
    }
    lines.push_back(
        zan::printfText("Porosity %.3g - %.3g, ", phiMin, phiMax) +
        (anyPerm ? zan::printfText("PERMI %.4g - %.4g mD", kMin, kMax) : std::string("PERMI n/a")));
    lines.push_back(zan::printfText("Relative-permeability regions: %.0f", double(c.satTables.size())));

    // Each typed well once, described by its last definition in schedule order.
    std::map<std::string, const zan::WellSpec*> wells;
    for (const zan::ReportStep& entry : c.schedule)
        for (const zan::WellSpec& w : entry.wells)
            if (w.typed) wells[w.name] = &w;
    for (const auto& [name, w] : wells) {
        const std::string kind =
            w->injector ? " (injector, " + w->injectedFluid + ")" : std::string(" (producer)");
        lines.push_back("Well " + name + kind +
                        zan::printfText(": %.0f perforation(s), %.0f constraint(s)",
                                        double(w->perforations.size()), double(w->constraints.size())));
    }
    const double end = c.schedule.empty() ? 0.0 : c.schedule.back().time / zan::kSecondsPerDay;
    lines.push_back(
        zan::printfText("Schedule: %.0f stage(s), end at %.6g days", double(c.schedule.size()), end));
    return lines;
}

namespace {

// The wells of every schedule entry, built as the simulator builds them: their errors (a perforation
// outside the grid, an unknown well) are the run's errors.
std::vector<std::vector<zan::Well>> buildScheduleWells(const zan::CaseSpec& c, const zan::Grid& grid,
                                                       const std::vector<zan::CellStatic>& cells) {
    const zan::UnknownLayout layout = zan::buildUnknownLayout(c);
    std::vector<std::vector<zan::Well>> all;
    std::vector<std::string> scratch;
    for (const zan::ReportStep& entry : c.schedule) {
        all.emplace_back();
        zan::buildWells(all.back(), c, layout, entry.wells, grid, cells, scratch);
    }
    return all;
}

// Grid, static arrays (those of a results file, with ACTNUM) and one track per well: the
// perforations of the first entry in which the well has any.
void writePreview(const std::string& path, const zan::CaseSpec& c, const zan::Grid& grid,
                  const std::vector<zan::CellStatic>& cells,
                  const std::vector<std::vector<zan::Well>>& wells) {
    const std::lock_guard<std::mutex> hold(previewLock());
    zan::SresWriter writer;
    zan::writeSresStatic(writer, path, c, grid, cells);
    std::vector<double> actnum(grid.globalToActive.size(), 0.0);
    for (std::size_t g = 0; g < actnum.size(); ++g) actnum[g] = grid.globalToActive[g] >= 0 ? 1.0 : 0.0;
    writer.writeStatic("ACTNUM", "", actnum);
    writer.writeLgrStatic("ACTNUM", "", std::vector<double>(writer.lgrCells().size(), 1.0));
    std::set<std::string> written;
    for (const std::vector<zan::Well>& entry : wells)
        for (const zan::Well& w : entry) {
            if (w.perforations.empty() || !written.insert(w.name).second) continue;
            zan::SresWell track{w.name, w.injector, {}};
            for (const zan::Perforation& p : w.perforations) track.perforationCells.push_back(p.cell);
            writer.writeWellTracks(track, grid, c.units);
        }
}

}  // namespace

std::string displayName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string rewriteDeckMessage(const std::string& message, const std::string& deckPath,
                               const std::string& title, int& line) {
    line = 0;
    const std::size_t n = deckPath.size();
    if (message.compare(0, n, deckPath) != 0 || message.size() <= n || message[n] != ':') return message;
    std::size_t end = n + 1;
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
    if (end == n + 1 || end >= message.size() || message[end] != ':') return message;
    const std::string digits = message.substr(n + 1, end - n - 1);
    try {
        line = std::stoi(digits);
    } catch (const std::exception&) {
        line = 0;  // beyond int: the text is still located, without a line to go to
    }
    std::size_t rest = end + 1;
    while (rest < message.size() && message[rest] == ' ') ++rest;
    return title + ", line " + digits + ": " + message.substr(rest);
}

DeckCheck checkDeck(const std::string& deckPath, const std::string& previewPath, const std::string& title) {
    DeckCheck result;
    const std::string name = title.empty() ? displayName(deckPath) : title;
    try {
        const zan::CaseSpec c = zan::deckread::readDeck(
            deckPath, zan::readDeveloperOptions(zan::platform::environment).dataFolder);
        zan::Grid grid{};
        zan::buildGrid(c, grid);
        const std::vector<zan::CellStatic> cells = zan::buildCellStatic(c, grid);
        for (const std::string& w : c.warnings) {
            int line = 0;
            result.warnings.push_back(rewriteDeckMessage(w, deckPath, name, line));
            result.warningLines.push_back(line);
        }
        result.summary = deckSummary(c, grid, cells);
        const std::vector<std::vector<zan::Well>> wells = buildScheduleWells(c, grid, cells);
        if (!previewPath.empty()) writePreview(previewPath, c, grid, cells, wells);
        result.ok = true;
    } catch (const std::exception& e) {
        result.ok = false;
        result.error = rewriteDeckMessage(e.what(), deckPath, name, result.errorLine);
    }
    return result;
}

}  // namespace studio
