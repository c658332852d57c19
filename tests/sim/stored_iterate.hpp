#pragma once
// An iterate held in plain vectors for the fakes of the Newton tests: cell unknowns, phase states
// and wells, read and restored as the iterate copies of the Newton loop do. `Host` is the interface
// the fake implements (IterateHost or a system derived from it); the update stays the fake's own.
#include <cstdint>
#include <vector>

#include "sim/newton_snapshot.hpp"
#include "wells/well.hpp"

namespace zan::newtontest {

template <class Host>
struct StoredIterate : Host {
    std::vector<double> x;
    std::vector<std::uint8_t> states;
    std::vector<Well> wells;

    const std::vector<double>& iterateUnknowns() const override { return x; }
    const std::vector<std::uint8_t>& iteratePhaseStates() const override { return states; }
    void restoreCells(const std::vector<double>& unknowns, const std::vector<std::uint8_t>& s) override {
        x = unknowns;
        states = s;
    }
    std::vector<Well>& iterateWells() override { return wells; }
    const std::vector<Well>& iterateWells() const override { return wells; }
};

}  // namespace zan::newtontest
