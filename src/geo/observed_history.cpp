#include "geo/observed_history.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform.hpp"
#include "core/replacement_file.hpp"
#include "core/unit_factors.hpp"
#include "geo/schedule_model.hpp"

namespace zan::geo {

void ObservedColumns::set(const std::string& name, double value) {
    if (std::isnan(value)) return;
    auto it = columns.find(name);
    if (it == columns.end()) {
        names.push_back(name);
        it = columns.emplace(name, std::vector<double>(rows, fill)).first;
    }
    it->second[row] = value;
}

ObservedHistoryTable ScheduleModel::observedHistory(double liquidRateFactor, double gasRateFactor,
                                                    double pressureFactor) const {
    ObservedColumns store;
    store.rows = steps.size();
    for (store.row = 0; store.row < steps.size(); ++store.row) {
        for (const ScheduleWell& w : steps[store.row].wells) {
            if (!w.historyMode) continue;
            if (w.injector) {
                if (w.injectorType == "GAS")
                    store.set("WGR:" + w.name, w.observedInjectionRate / gasRateFactor);
                else
                    store.set("WWR:" + w.name, w.observedInjectionRate / liquidRateFactor);
            } else {
                store.set("WOR:" + w.name, w.observedOilRate / liquidRateFactor);
                store.set("WWR:" + w.name, w.observedWaterRate / liquidRateFactor);
                store.set("WGR:" + w.name, w.observedGasRate / gasRateFactor);
            }
            store.set("WBHP:" + w.name, w.observedBhp / pressureFactor);
        }
    }
    ObservedHistoryTable table;
    for (const ScheduleStep& s : steps) table.timesDays.push_back(s.time / kSecondsPerDay);
    table.series = store.names;
    for (const std::string& name : store.names) table.values.push_back(store.columns.at(name));
    return table;
}

std::size_t ScheduleModel::writeObservedHistory(const std::string& path, double liquidRateFactor,
                                                double gasRateFactor, double pressureFactor) const {
    ObservedHistoryTable table = observedHistory(liquidRateFactor, gasRateFactor, pressureFactor);
    table.path = path;
    writeObservedHistoryTable(table);
    return table.series.size();
}

void writeObservedHistoryTable(const ObservedHistoryTable& table) {
    // The history-match reader takes a field as a finite number or an empty gap; an infinite value
    // would give a file that it refuses, so it is refused here, before anything is written.
    for (std::size_t r = 0; r < table.timesDays.size(); ++r) {
        if (!std::isfinite(table.timesDays[r]))
            throw std::runtime_error("cannot write " + table.path + ": report time " + std::to_string(r + 1) +
                                     " is not a finite number");
        for (std::size_t c = 0; c < table.values.size() && c < table.series.size(); ++c)
            if (r < table.values[c].size() && std::isinf(table.values[c][r]))
                throw std::runtime_error("cannot write " + table.path + ": " + table.series[c] + " at " +
                                         platform::formatDouble(table.timesDays[r], "%.10g") +
                                         " days is not a finite number");
    }
    std::string text = "# observed history from WCONHIST / WCONINJH (Zan Suite geology import)\nTIME_DAYS";
    for (const std::string& name : table.series) text += "," + name;
    text += "\n";
    for (std::size_t r = 0; r < table.timesDays.size(); ++r) {
        text += platform::formatDouble(table.timesDays[r], "%.10g");
        for (const std::vector<double>& column : table.values) {
            text += ",";
            if (r < column.size() && !std::isnan(column[r]))
                text += platform::formatDouble(column[r], "%.10g");
        }
        text += "\n";
    }

    const std::string failure = "cannot write " + table.path;
    ReplacementFile file(table.path);
    if (!file.isOpen()) throw std::runtime_error(failure);
    file.write(text);
    if (!file.finish(false) || file.replaceTarget() != 0) throw std::runtime_error(failure);
}

}  // namespace zan::geo
