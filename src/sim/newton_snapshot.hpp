#pragma once
// Copies of a Newton iterate: the cell unknowns, phase states and each well's active control,
// bottom-hole pressure and connection heads. The backtracking snapshot of the Newton loop keeps the iterate
// before each update and halves the update from it when the residual of the new iterate grew or is not
// finite.
#include <cstdint>
#include <vector>

#include "wells/well.hpp"

namespace zan {

// What a copy of an iterate reads and restores, and the update that moves the cells on from it.
class IterateHost {
  public:
    virtual const std::vector<double>& iterateUnknowns() const = 0;
    virtual const std::vector<std::uint8_t>& iteratePhaseStates() const = 0;
    virtual void restoreCells(const std::vector<double>& unknowns,
                              const std::vector<std::uint8_t>& states) = 0;
    virtual std::vector<Well>& iterateWells() = 0;
    virtual const std::vector<Well>& iterateWells() const = 0;
    virtual void applyCellUpdate(const std::vector<double>& update) = 0;

  protected:
    ~IterateHost() = default;
};

struct Iterate {
    std::vector<double> x;
    std::vector<std::uint8_t> state;
    std::vector<std::int32_t> control;
    std::vector<double> bhp;
    // Per well: the connection heads, the segment state and the last head change that go with the
    // iterate, so that a restored iterate carries its own heads.
    std::vector<std::vector<double>> heads;
    std::vector<std::vector<WellSegment>> segments;
    std::vector<double> headChange;
    // Per well: whether a zero group share held it shut at the iterate (its cells saw no flow).
    std::vector<std::uint8_t> zeroGroupTarget;
    std::int32_t iteration = -1;
    bool valid = false;
};

// Copies the host's iterate of Newton iteration k into `it`.
void takeIterate(const IterateHost& host, Iterate& it, std::int32_t k);
// Puts the cells and the wells (as many as both have) back to `it`.
void restoreIterate(IterateHost& host, const Iterate& it);

// When a backtracking step applies: the case's *BACKTRACK switch, the halvings allowed per time step
// and the residual growth that calls for one.
struct BacktrackLimits {
    bool enabled = false;
    std::int32_t maxBacktracks = 4;
    double growthFactor = 10.0;
};

class NewtonSnapshot {
  public:
    // A new time step: no snapshot, no backtracks, no residual measure yet.
    void startStep();
    // The iterate before an update.
    void save(const IterateHost& host);
    // Keeps the bottom-hole pressure changes the update after `save` applied: the well equations of
    // a rejected iterate do not hold at the snapshot, so the wells' share is halved with the cells'.
    void keepStep(const IterateHost& host);
    // When the residual measure of iteration k grew (infinity for a non-finite residual) against the
    // last iterate that was not backtracked: back to the snapshot, half of `update` (and of the wells'
    // steps) applied again; true when it did. Prints its line at verbosity 2 and above.
    bool backtrack(IterateHost& host, const BacktrackLimits& limits, std::int32_t k, double measure,
                   std::vector<double>& update, std::int32_t verbose);
    // The measure of the last iterate that was not backtracked.
    void setLastCnv(double cnv) { lastCnv_ = cnv; }

    bool valid() const { return iterate_.valid; }
    std::int32_t backtracks() const { return backtracks_; }
    double lastCnv() const { return lastCnv_; }
    const std::vector<double>& unknowns() const { return iterate_.x; }

  private:
    Iterate iterate_;
    std::vector<double> bhpStep_;
    std::int32_t backtracks_ = 0;
    double lastCnv_ = -1.0;
};

// The Newton driver's record: the iteration of the current call (read by the linear-system dump), the
// iterations of the last converged step (read by the step control) and the backtracking snapshot.
struct NewtonRecord {
    std::int32_t newtonIteration = 0;
    std::int32_t lastNewtonIts = 0;
    NewtonSnapshot snapshot;
};

}  // namespace zan
