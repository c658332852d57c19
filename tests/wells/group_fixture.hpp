#pragma once
// Small builders for group-control tests: schedule entries with a group tree and well definitions,
// run-time wells with given rates, and a cell model stand-in that answers allocation's queries.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/report_step.hpp"
#include "wells/group_allocation.hpp"
#include "wells/group_control.hpp"
#include "wells/well.hpp"

namespace zan::grouptest {

inline GroupSpec group(const std::string& name, const std::string& parent = "FIELD") {
    GroupSpec g;
    g.name = name;
    g.parent = name == "FIELD" ? std::string() : parent;
    return g;
}

inline WellSpec wellSpec(const std::string& name, const std::string& groupName, double guide = -1.0,
                         double onTime = 1.0) {
    WellSpec w;
    w.name = name;
    w.group = groupName;
    w.guideRate = guide;
    w.onTimeFraction = onTime;
    w.typed = true;
    return w;
}

// A well with one own BHP constraint (index 0) and the given rates, open.
inline Well well(const std::string& name, bool injector = false) {
    Well w;
    w.name = name;
    w.open = true;
    w.injector = injector;
    WellControl bhp;
    bhp.type = WellControlType::Bhp;
    bhp.isMax = injector;
    bhp.target = injector ? 3e7 : 1e6;
    w.controls.push_back(bhp);
    w.ctl = 0;
    w.injection = injector ? std::vector<double>{1.0, 0.0, 0.0} : std::vector<double>{0.0, 0.0, 0.0};
    return w;
}

inline Well producer(const std::string& name, double qo, double qw = 0.0, double qg = 0.0,
                     double qres = 0.0) {
    Well w = well(name);
    w.qo = qo;
    w.qw = qw;
    w.qg = qg;
    w.qres = qres;
    return w;
}

inline Well waterInjector(const std::string& name, double qw) {
    Well w = well(name, true);
    w.qw = qw;
    return w;
}

inline Well gasInjector(const std::string& name, double qg) {
    Well w = well(name, true);
    w.injection = {0.0, 0.0, 1.0};
    w.qg = qg;
    return w;
}

// Cell-model stand-in: reservoir rates and reservoir-per-surface factors per well name.
class FakeModel final : public GroupAllocationModel {
  public:
    std::vector<Well> wells;
    double pressure = 2.0e7;
    double compressibility = 0.0;
    std::map<std::string, double> reservoirRate;  // absent: the well's qres
    std::map<std::string, double> volumeFactor;   // absent: 1
    std::vector<double> factorPressures;          // pressures the factors were asked at

    std::vector<Well>& allocationWells() override { return wells; }
    double averagePressure() override { return pressure; }
    double wellPhaseRates(const Well& w, double) override {
        if (!w.open) return 0.0;
        const auto it = reservoirRate.find(w.name);
        return it == reservoirRate.end() ? w.qres : it->second;
    }
    double groupWeightedRate(const Well& w, double p, int) override {
        factorPressures.push_back(p);
        const auto it = volumeFactor.find(w.name);
        return it == volumeFactor.end() ? 1.0 : it->second;
    }
    double groupVolumeTotals() override { return compressibility; }

    Well& get(const std::string& name) {
        for (Well& w : wells)
            if (w.name == name) return w;
        throw std::runtime_error("no well " + name);
    }
};

// Assigns the entry and gives every model well its group-control entries.
inline void setUp(GroupControls& gc, const ReportStep& entry, FakeModel& model) {
    gc.assign(entry);
    for (Well& w : model.wells) w.addGroupControls(gc);
}

}  // namespace zan::grouptest
