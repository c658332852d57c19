#pragma once
// The time-stepping driver with the state and operations the driver tests set up and inspect made
// public; the run itself is the driver's own.
#include "sim/simulator.hpp"

namespace zan {

template <int N>
class SimulatorProbe : public Simulator<N> {
  public:
    using Simulator<N>::Simulator;

    // Operations called one at a time.
    using SimulatorBase::addWellTotals;
    using SimulatorBase::applyScheduleEntry;
    using SimulatorBase::backtrack;
    using SimulatorBase::checkMonitors;
    using SimulatorBase::closeTables;
    using SimulatorBase::cornersNeededLater;
    using SimulatorBase::keepBacktrackStep;
    using SimulatorBase::linearSolve;
    using SimulatorBase::newton;
    using SimulatorBase::openSummary;
    using SimulatorBase::saveIterate;
    using SimulatorBase::thpRule;
    using SimulatorBase::writeTableRows;

    // Developer options and the Newton and linear-solve state.
    using SimulatorBase::developer;
    using SimulatorBase::ladder;
    using SimulatorBase::newtonSolver;
    using SimulatorBase::options;
    using SimulatorBase::residual;
    using SimulatorBase::stats;
    using SimulatorBase::stepLength;
    using SimulatorBase::stepMeasures;
    using SimulatorBase::update;

    // Well bookkeeping and group controls.
    using SimulatorBase::wellRules;
};

}  // namespace zan
