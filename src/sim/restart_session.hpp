#pragma once
// The run's hold on its files across restarts: the lock on the output prefix, taken at the start of a
// run and released at its end; the digest of the case's static data that restart files carry and are
// checked against; the open restart file of a resuming run; and the once-only refusal warning. On a
// run spread over ranks, the turn of each rank's restart records into those of a run of one rank
// (which rank 0 writes) and back into each rank's at any rank count.
#include <memory>
#include <string>
#include <vector>

#include "output/output_lock.hpp"
#include "output/restart_digest.hpp"
#include "output/restart_file.hpp"

namespace zan {

namespace parallel {
struct RankDomain;
}

struct RestartSession {
    // Takes the prefix's lock for the rest of the run and removes the temporary files that a killed
    // run left under the prefix; nothing without a prefix. Over ranks (collective) rank 0 takes it,
    // and its failure is thrown on every rank.
    void claim(const std::string& prefix);
    // Removes the lock file and releases the lock; nothing when none is held.
    void release();
    // Opens `path` as the file to resume from, held until the session ends; its validation errors
    // are thrown here. Over ranks (collective, `domain` given) rank 0 reads and checks the file and
    // each rank holds its own records of it (rankRestartBuffer); the faults are thrown on every rank.
    const RestartFile& open(const std::string& path, const parallel::RankDomain* domain = nullptr);
    // Whether the refusal warning is still to be printed; true once only.
    bool warnOnce();

    // Members holding files, in this order: the reader is released before the lock.
    std::unique_ptr<OutputLock> outputLock;
    CaseDigest runDigest;
    std::unique_ptr<RestartFile> restartReader;
    bool restartWarned = false;
};

// The records of a restart buffer that hold values per active cell, in cell order (their width per
// cell is their length over the cell count, which must divide it): the unknowns, phase states, fluid
// cache, hysteresis, rock and time-level histories and the add-ons' per-cell histories.
bool restartCellRecord(const std::string& name);

// Collective over the ranks of a run: each rank's restart records (of its local cells, own then
// ghosts, and of its wells) as the records a run of one rank writes, on rank 0 (empty on the others):
// the per-cell records of every rank's own cells in the whole grid's active order, "model.cells" the
// whole count, the wells of every rank in `wellOrder` (then the others in rank order) with their
// records renumbered and their perforated cells as the whole grid's active indices, the other records
// as rank 0 has them. Throws std::runtime_error on every rank for a buffer it cannot read or a
// per-cell record of another width on some rank.
RestartBuffer wholeRestartBuffer(const RestartBuffer& local, const parallel::RankDomain& domain,
                                 const std::vector<std::string>& wellOrder);

// Collective, the inverse at any rank count: rank 0's records of a run of one rank (the others pass
// an empty buffer) as each rank's own: the per-cell records of its local cells (own then ghosts),
// "model.cells" its local count, only the wells it holds (domain.wells), renumbered in the file's
// order, their perforated cells as local indices. Throws std::runtime_error on every rank for a
// buffer it cannot read or a well whose perforated cell is not on the rank that holds the well.
RestartBuffer rankRestartBuffer(const RestartBuffer& whole, const parallel::RankDomain& domain);

}  // namespace zan
