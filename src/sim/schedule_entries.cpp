// Schedule entries at run time: the well definitions of an entry (with the gas-cycling composition
// of compositional models), the new wells merged with the running ones so that a continuing well
// keeps its dynamic state, the group controls, monitors and heaters of the entry, and the starting
// bottom-hole pressure of new and reopened wells; the driver's calls of its well rules.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "chem/geochem_runtime.hpp"
#include "core/case_spec.hpp"
#include "core/printf_text.hpp"
#include "core/unit_factors.hpp"
#include "grid/grid.hpp"
#include "model/model_base.hpp"
#include "sim/model_well_hooks.hpp"
#include "sim/schedule_entries.hpp"
#include "sim/simulator.hpp"
#include "sim/well_rules_ranks.hpp"
#include "wells/well_builder.hpp"

namespace zan {

std::vector<WellSpec> SimulatorBase::collectEntryWells(const ReportStep& entry) {
    std::vector<WellSpec> specs = wellRules.collectEntryWells(entry, *caseSpec);
    // Over ranks a well is built on the rank that owns its cells.
    keepRankWells(specs, ranked() ? &domain->wells : nullptr);
    return specs;
}

void SimulatorBase::initialWellBhp(Well& well) {
    ModelBase& m = *model;
    m.updateCellProperties();
    const auto nv = static_cast<std::size_t>(m.layout().n);

    double pressure = 0.0;
    double density = 0.0;
    std::size_t count = 0;
    for (const Perforation& p : well.perforations) {
        const auto c = static_cast<std::size_t>(p.cell);
        if (c >= m.cells.size()) continue;
        pressure += m.primaryVariables()[c * nv];
        if (c < m.evaluatedCells()) density += m.cellFluidDensity(c);
        ++count;
    }
    if (count > 0) {
        pressure /= static_cast<double>(count);
        well.density = density / static_cast<double>(count);
    } else {
        // Without perforated cells the well starts from the mean reservoir pressure.
        for (std::size_t c = 0; c < m.cells.size(); ++c) pressure += m.primaryVariables()[c * nv];
        if (!m.cells.empty()) pressure /= static_cast<double>(m.cells.size());
    }
    well.bhp = well.injector ? pressure + 1e5 : pressure - 1e5;

    const bool switching = schedule_detail::controlSwitchingOn(options.wswitch, caseSpec->fluid.modelKind);
    const auto nControls = static_cast<std::int32_t>(well.controls.size());
    if (well.ctl >= 0 && well.ctl < nControls) {
        const WellControl& c = well.controls[static_cast<std::size_t>(well.ctl)];
        if (c.type == WellControlType::Bhp) {
            well.bhp = c.target;
        } else {
            if (c.target < kNoLimitThreshold) {
                const double q0 = hookControlledRate(m, well, well.ctl, well.bhp);
                const double q1 = hookControlledRate(m, well, well.ctl, well.bhp + 1e5);
                const double slope = (q1 - q0) / 1e5;
                if (std::isfinite(slope) && slope != 0.0) well.bhp += (c.target - q0) / slope;
            }
            if (switching) {
                const double b = hookBhpForRate(m, well, well.ctl);
                if (std::isfinite(b)) well.bhp = b;
            }
        }
    }

    if (switching && nControls > 1) {
        std::int32_t best = -1;
        double bestBhp = 0.0;
        for (std::int32_t i = 0; i < nControls; ++i) {
            const WellControl& c = well.controls[static_cast<std::size_t>(i)];
            if (c.type == WellControlType::Thp) continue;
            const double b = c.type == WellControlType::Bhp ? c.target : hookBhpForRate(m, well, i);
            if (!std::isfinite(b)) continue;
            if (best < 0 || (well.injector ? b < bestBhp : b > bestBhp)) {
                best = i;
                bestBhp = b;
            }
        }
        if (best >= 0) {
            well.ctl = best;
            well.bhp = bestBhp;
            return;
        }
    }

    for (std::int32_t i = 0; i < nControls; ++i) {
        const WellControl& c = well.controls[static_cast<std::size_t>(i)];
        if (c.type != WellControlType::Bhp) continue;
        if (well.injector ? well.bhp > c.target : well.bhp < c.target) {
            well.ctl = i;
            well.bhp = c.target;
        }
    }
}

namespace {

// Water injectors of a geochemistry run carry the concentrations of their named solution.
GeochemStreamSource geochemStreams(const ModelBase& m) {
    GeochemStreamSource geochem;
    if (const std::shared_ptr<chem::GeochemRuntime> runtime = m.chem().geochem) {
        geochem.firstTransported = m.chem().geochemIndex;
        geochem.transportedCount = runtime->numComponents;
        geochem.kineticMinerals = runtime->numKinetic;
        geochem.solutionTotals = [runtime](const std::string& name) {
            return runtime->solution(name).concentrations;
        };
    }
    return geochem;
}

}  // namespace

void keepRankWells(std::vector<WellSpec>& wells, const std::vector<std::string>* rankWells) {
    if (rankWells == nullptr) return;
    std::erase_if(wells, [rankWells](const WellSpec& w) {
        return std::find(rankWells->begin(), rankWells->end(), w.name) == rankWells->end();
    });
}

void checkScheduleWells(const ModelBase& m, const CaseSpec& caseSpec, bool noCrossflow,
                        const std::vector<std::string>* rankWells) {
    const GeochemStreamSource geochem = geochemStreams(m);
    std::vector<Well> wells;
    std::vector<std::string> warnings;
    for (const ReportStep& entry : caseSpec.schedule) {
        std::vector<WellSpec> specs = entry.wells;
        keepRankWells(specs, rankWells);
        try {
            buildWells(wells, caseSpec, m.layout(), specs, m.grid, m.cells, warnings,
                       m.chem().geochem ? &geochem : nullptr, noCrossflow);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(
                printfText("schedule entry ending at day %.10g: ", entry.time / kSecondsPerDay) + e.what());
        }
    }
}

void SimulatorBase::applyScheduleEntry(const ReportStep& entry) {
    ModelBase& m = *model;
    const std::vector<WellSpec> specs = collectEntryWells(entry);

    std::vector<Well> wells;
    std::vector<std::string> warnings;
    const GeochemStreamSource geochem = geochemStreams(m);
    buildWells(wells, *caseSpec, m.layout(), specs, m.grid, m.cells, warnings,
               m.chem().geochem ? &geochem : nullptr, developer.wells.noCrossflow);
    for (const std::string& w : warnings) wellRules.event("  warning: " + w + "\n");
    printWellEvents();

    wellRules.groupControls.assign(entry);
    for (Well& w : wells) w.addGroupControls(wellRules.groupControls);
    if (udq.used(*caseSpec)) {
        std::vector<std::string> names;
        for (const Well& w : wells) names.push_back(w.name);
        // Over ranks the quantities' assignments take every rank's wells, as on one rank.
        if (ranked()) {
            names.clear();
            for (const WellSpec& w : entry.wells) names.push_back(w.name);
        }
        udq.startEntry(*caseSpec, static_cast<std::size_t>(&entry - caseSpec->schedule.data()), specs,
                       outputs.tables.groups(), names);
        udaRule(wells);
    }

    for (Well& w : wells) {
        bool reopened = false;
        for (const Well& old : m.wells) {
            if (old.name != w.name) continue;
            reopened = w.open && !old.open;
            w.bhp = old.bhp;
            w.cumOil = old.cumOil;
            w.cumWater = old.cumWater;
            w.cumGas = old.cumGas;
            w.cumMass = old.cumMass;
            w.cumSurfactant = old.cumSurfactant;
            w.cumAlkaline = old.cumAlkaline;
            w.cumPolymer = old.cumPolymer;
            w.qComp = old.qComp;
            w.sf = old.sf;
            w.density = old.density;
            w.thp = old.thp;
            w.wfr = old.wfr;
            w.gfr = old.gfr;
            w.topDensity = old.topDensity;
            if (w.wellbore.enabled && old.wellbore.enabled) w.wellboreStart = old.wellboreStart;
            bool sameCells = old.headsValid && old.perforations.size() == w.perforations.size();
            for (std::size_t p = 0; sameCells && p < w.perforations.size(); ++p)
                sameCells = old.perforations[p].cell == w.perforations[p].cell;
            if (sameCells) {
                for (std::size_t p = 0; p < w.perforations.size(); ++p)
                    w.perforations[p].dpHead = old.perforations[p].dpHead;
                w.headsValid = true;
            }
            if (old.controls.size() == w.controls.size() && old.ctl >= 0 &&
                static_cast<std::size_t>(old.ctl) < w.controls.size())
                w.ctl = old.ctl;
        }
        if (w.bhp == 0.0 || reopened) {
            initialWellBhp(w);
        } else if (w.open) {
            for (const WellControl& c : w.controls) {
                if (c.type != WellControlType::Bhp) continue;
                if (w.injector && c.isMax && c.target < w.bhp) w.bhp = c.target;
                if (!w.injector && !c.isMax && c.target > w.bhp) w.bhp = c.target;
            }
        }
    }

    wellRules.startEntry(specs, wells);

    m.wells = std::move(wells);

    std::vector<Heater> heaters;
    const Grid& grid = m.grid;
    for (const HeaterSpec& h : entry.heaters) {
        const std::int32_t a = grid.activeOf(h.cell);
        if (a < 0) continue;
        const Vec3& d = grid.extents[static_cast<std::size_t>(a)];
        const auto& f = h.faceCoefficients;
        Heater heater;
        heater.cell = a;
        heater.rate = h.rate;
        heater.transfer = h.coefficient + (f[0] + f[1]) * d[1] * d[2] + (f[2] + f[3]) * d[0] * d[2] +
                          (f[4] + f[5]) * d[0] * d[1];
        heater.setTemperature = h.setPoint;
        heater.autoHeater = h.autoHeater;
        heater.autoCooler = h.autoCooler;
        heaters.push_back(heater);
    }
    m.installHeaters(std::make_unique<HeaterAddOn>(std::move(heaters)));

    rebuildPattern();
    m.saveTimeLevel();
}

void SimulatorBase::udaRule(std::vector<Well>& wells) {
    if (udq.used(*caseSpec)) udq.applyToControls(*caseSpec, wells, wellRules.groupControls.groups);
}

void SimulatorBase::accumulateTotals(double dt) {
    hookComputeWellRates(*model);
    addWellTotals(dt);
}

void SimulatorBase::addWellTotals(double dt) {
    wellRules.addWellTotals(model->wells, dt, stats);
}

std::int32_t SimulatorBase::checkMonitors(double t) {
    return wellRules.checkMonitors(*this, model->wells, t);
}

// At the start of each step, on the state of the last accepted one (at time t).
// Tests of shut wells are judged at the end of the step about to be taken, as ECLIPSE and Flow time them.
void SimulatorBase::retestRule(double t, double dt) {
    if (!wellRules.retests.empty()) wellRules.retestRule(*this, model->wells, t, t + dt);
}

void SimulatorBase::injectivityRule() {
    if (!wellRules.injectivity.empty()) wellRules.injectivityRule(model->wells);
}

void SimulatorBase::thpRule(double t) {
    wellRules.thpRule(*this, model->wells, caseSpec->units.pressure, t);
    wellRules.bhpRule(*this, model->wells, caseSpec->units.pressure, t);
    // The step's start on every rank: the tests and shut-ins of its rules are printed here.
    printWellEvents();
}

void SimulatorBase::printWellEvents() {
    if (!ranked()) return;
    for (const std::string& line : gatherWellEvents(wellRules)) std::fputs(line.c_str(), stdout);
}

// A well that moves some phase in its own direction at its limit can flow. One that moves none can
// still stand at equilibrium with its cells (a pressure outlet at the initial pressure): it cannot
// flow only when its cells would push fluid back at 1 Pa beyond the limit in its favour.
bool SimulatorBase::canFlowAtBhpLimit(const Well& well, double limit) const {
    const std::array<double, 4> potentials = model->wellPotential(well);
    if (std::any_of(potentials.begin(), potentials.begin() + 3, [](double q) { return !(q <= 0.0); }))
        return true;
    Well probe = well;
    probe.controls.push_back(WellControl{WellControlType::Mass, false, 0.0, -1, 0});
    const double favoured = well.injector ? limit + 1.0 : limit - 1.0;
    return !(model->controlledRate(probe, static_cast<int>(probe.controls.size()) - 1, favoured) < 0.0);
}

// The well's potential with its BHP limit moved to `bhp`: the rates of its open perforations there.
std::array<double, 4> SimulatorBase::ratesAtBhp(const Well& well, double bhp) const {
    Well probe = well;
    probe.controls.assign(1, WellControl{WellControlType::Bhp, probe.injector, bhp, -1, 0});
    return model->wellPotential(probe);
}

std::array<double, 4> SimulatorBase::potentialRates(const Well& well) const {
    return model->wellPotential(well);
}

void SimulatorBase::reopenWell(Well& well) {
    initialWellBhp(well);
}

double SimulatorBase::hottestPerforation(const Well& well) const {
    double hottest = -1e300;
    for (const Perforation& p : well.perforations) {
        const auto c = static_cast<std::size_t>(p.cell);
        if (c < model->evaluatedCells()) hottest = std::max(hottest, model->cellTemperature(c));
    }
    return hottest;
}

}  // namespace zan
