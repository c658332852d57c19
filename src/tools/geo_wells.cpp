// zangeo wells: the distinct well connections of a deck's SCHEDULE with the connection factors the
// simulator computes for them (with a WPIMULT multiplier in force where the connection first appears), and
// the observed history of its historical controls.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/trajectory.hpp"
#include "core/unit_factors.hpp"
#include "geo/ecl_binary.hpp"
#include "geo/schedule_model.hpp"
#include "grid/geo_model_grid.hpp"
#include "tools/geo_command.hpp"
#include "tools/text_file.hpp"

namespace zan::geo {

namespace {

// SI size of one millidarcy times one length unit, the kh unit of the deck's unit system.
constexpr double kMilliDarcy = kSquareMetresPerMilliDarcy;

double valueAt(const std::vector<double>* array, std::size_t g, double fallback) {
    return array != nullptr && g < array->size() ? (*array)[g] : fallback;
}

}  // namespace

void exportWellConnections(const std::string& modelPath, const std::string& csvPath,
                           const std::string& historyPath) {
    const GeoModel model = loadGeoModel(modelPath);
    Grid grid;
    buildGridFromModel(model, grid);
    const std::vector<CellCorners> corners = modelCorners(model);
    const ScheduleModel schedule = readEclipseSchedule(
        modelPath, model.ni, model.nj, model.nk,
        [&corners]() -> const std::vector<CellCorners>& { return corners; }, &model);
    for (const std::string& note : schedule.notes) std::printf("warning: %s\n", note.c_str());

    const double f = transmissibilityFactor(schedule.unitSystem);
    const double u = schedule.unitSystem == "FIELD" ? kMetresPerFoot
                     : schedule.unitSystem == "LAB" ? kMetresPerCentimetre
                                                    : 1.0;
    const double khUnit = u * kMilliDarcy;
    const std::vector<double>* permX = model.findArray("PERMX");
    const std::vector<double>* permY = model.findArray("PERMY");
    const std::vector<double>* permZ = model.findArray("PERMZ");
    const std::vector<double>* ntg = model.findArray("NTG");

    std::optional<tools::OutputFile> csv;
    if (!csvPath.empty()) {
        csv.emplace(csvPath);
        csv->stream() << "well,step,day,i,j,k,dir,open,traj,cf,kh,r0,md_in,md_out\n";
    }
    std::set<std::string> handled;
    int connections = 0, withoutFlow = 0;
    const std::size_t cells = std::size_t(model.ni) * std::size_t(model.nj) * std::size_t(model.nk);
    for (std::size_t s = 0; s < schedule.steps.size(); ++s) {
        const ScheduleStep& step = schedule.steps[s];
        for (const ScheduleWell& well : step.wells) {
            for (const ScheduleConnection& c : well.connections) {
                const std::string key = well.name + "|" + std::to_string(c.i) + "|" + std::to_string(c.j) +
                                        "|" + std::to_string(c.k);
                if (!handled.insert(key).second) continue;
                const std::size_t g =
                    std::size_t(c.i) +
                    std::size_t(model.ni) * (std::size_t(c.j) + std::size_t(model.nj) * std::size_t(c.k));
                const bool inGrid = c.i >= 0 && c.j >= 0 && c.k >= 0 && c.i < model.ni && c.j < model.nj &&
                                    c.k < model.nk && g < cells && g < corners.size();
                ConnectionFactor factor;
                if (inGrid) {
                    ConnectionFactorInput in;
                    in.kx = valueAt(permX, g, 0.0);
                    in.ky = valueAt(permY, g, 0.0);
                    in.kz = valueAt(permZ, g, 0.0);
                    in.netToGross = valueAt(ntg, g, 1.0);
                    in.rw = c.radius;
                    in.skin = c.skin;
                    in.givenCF = c.connectionFactor;
                    in.givenKh = c.kh;
                    in.givenR0 = c.r0;
                    in.direction = c.direction;
                    const Vec3 lengths{c.lengthX, c.lengthY, c.lengthZ};
                    if (c.fromTrajectory) in.axisLengths = &lengths;
                    factor = segmentConnectionFactor(corners[g], in);
                }
                const bool active = inGrid && g < grid.globalToActive.size() && grid.globalToActive[g] >= 0;
                const bool flows = active && factor.valid;
                ++connections;
                if (!flows) ++withoutFlow;
                if (csv) {
                    static const char* const kDirections[] = {"X", "Y", "Z"};
                    const char* dir = c.direction >= 0 && c.direction <= 2 ? kDirections[c.direction] : "Z";
                    csv->stream() << well.name << ',' << s << ',' << step.time / kSecondsPerDay << ','
                                  << c.i + 1 << ',' << c.j + 1 << ',' << c.k + 1 << ',' << dir << ','
                                  << (c.open ? 1 : 0) << ',' << (c.fromTrajectory ? 1 : 0) << ','
                                  << (flows ? c.multiplier * factor.cf / f : 0.0) << ',' << factor.kh / khUnit
                                  << ',' << factor.r0 / u << ',' << c.mdIn / u << ',' << c.mdOut / u << '\n';
                }
            }
        }
    }
    if (csv) csv->close();
    const ScheduleStep* last = schedule.steps.empty() ? nullptr : &schedule.steps.back();
    std::printf(
        "%s: %zu wells, %d connections (%d inactive or zero permeability), %zu report steps, start "
        "%04d-%02d-%02d, unit system %s\n",
        modelPath.c_str(), last == nullptr ? std::size_t(0) : last->wells.size(), connections, withoutFlow,
        schedule.steps.size(), schedule.startYear, schedule.startMonth, schedule.startDay,
        schedule.unitSystem.c_str());

    if (!historyPath.empty()) {
        tools::makeOutputFolder(historyPath);
        const bool field = schedule.unitSystem == "FIELD";
        const std::size_t series =
            field ? schedule.writeObservedHistory(historyPath, kCubicMetresPerBarrel / kSecondsPerDay,
                                                  kCubicMetresPerThousandCubicFeet / kSecondsPerDay,
                                                  kPascalsPerPsiPublished)
                  : schedule.writeObservedHistory(historyPath, 1.0 / kSecondsPerDay, 1.0 / kSecondsPerDay,
                                                  kPascalsPerBar);
        std::printf("history: %zu series written to %s\n", series, historyPath.c_str());
    }
}

}  // namespace zan::geo
