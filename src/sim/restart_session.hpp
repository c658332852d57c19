#pragma once
// The run's hold on its files across restarts: the lock on the output prefix, taken at the start of a
// run and released at its end; the digest of the case's static data that restart files carry and are
// checked against; the open restart file of a resuming run; and the once-only refusal warning.
#include <memory>
#include <string>

#include "output/output_lock.hpp"
#include "output/restart_digest.hpp"
#include "output/restart_file.hpp"

namespace zan {

struct RestartSession {
    // Takes the prefix's lock for the rest of the run and removes the temporary files that a killed
    // run left under the prefix; nothing without a prefix.
    void claim(const std::string& prefix);
    // Removes the lock file and releases the lock; nothing when none is held.
    void release();
    // Opens `path` as the file to resume from, held until the session ends; its validation errors
    // are thrown here.
    const RestartFile& open(const std::string& path);
    // Whether the refusal warning is still to be printed; true once only.
    bool warnOnce();

    // Members holding files, in this order: the reader is released before the lock.
    std::unique_ptr<OutputLock> outputLock;
    CaseDigest runDigest;
    std::unique_ptr<RestartFile> restartReader;
    bool restartWarned = false;
};

}  // namespace zan
