// RESTART in the schedule import: a restart deck without SKIPREST holds only the schedule after the
// restart, and the wells it continues come from the restart file.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/platform.hpp"
#include "core/unit_factors.hpp"
#include "geo/ecl_restart.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

ScheduleRestart readScheduleRestart(ScheduleImporter& im) {
    ScheduleImporter::Record items;
    im.readRecord("RESTART", items);
    ScheduleRestart r;
    r.root = im.itemText(items, 0, "");
    r.step = im.itemInt(items, 1, -1);
    if (r.root.empty() || r.step < 0) im.fail("RESTART: items 1 (root name) and 2 (report step) are needed");
    return r;
}

void startScheduleAtRestart(ScheduleImporter& im, const ScheduleRestart& r) {
    const std::filesystem::path root(r.root);
    const std::filesystem::path path =
        root.is_absolute() ? root : std::filesystem::path(im.deckPath).parent_path() / root;
    std::vector<EclRestartRecord> records;
    double day = 0.0;
    try {
        const EclRestartState state = readEclRestart(platform::pathToUtf8(path), r.step);
        records = eclRestartScheduleRecords(state, im.result.unitSystem);
        day = state.day;
    } catch (const EclRestartUnsupported& e) {
        im.fail(std::string("RESTART without SKIPREST: ") + e.what() + " is not supported yet");
    } catch (const std::runtime_error& e) {
        im.fail(std::string("RESTART: ") + e.what());
    }
    for (const EclRestartRecord& record : records) {
        if (record.keyword == "GRUPTREE")
            im.readGruptree(record.items);
        else if (record.keyword == "WELSPECS")
            im.readWelspecs(record.items);
        else if (record.keyword == "COMPDAT")
            im.readCompdat(record.items);
        else if (record.keyword == "WEFAC")
            im.readWefac(record.items);
        else if (record.keyword == "WCONPROD" || record.keyword == "WCONHIST")
            im.readProductionControl(record.keyword, record.keyword == "WCONHIST", record.items);
        else
            im.readInjectionControl(record.keyword, false, record.items);
    }
    im.currentTime = day * kSecondsPerDay;
}

}  // namespace zan::geo
