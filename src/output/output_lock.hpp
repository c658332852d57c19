#pragma once
// One run per output prefix: an exclusive lock on "PREFIX.lock" held for the whole run, and the
// removal of the temporary files that a killed run left under the prefix.
#include <string>
#include <vector>

namespace zan {

class OutputLock {
  public:
    // Creates or opens "PREFIX.lock" (mode 0644, never through a symbolic link) and takes an
    // exclusive lock on it without waiting. Throws std::runtime_error "output prefix PREFIX is in
    // use by another run (PREFIX.lock)" while another run holds it, and "cannot lock output prefix
    // PREFIX: <reason>" when the lock file cannot be made.
    explicit OutputLock(const std::string& prefix);
    // Releases the lock; see release.
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Removes the lock file (when it is still the one this object locked) and releases the lock.
    // Nothing once released.
    void release();

    bool held() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

  private:
    std::string prefix_;
    std::string path_;
    int fd_ = -1;
};

// Whether a run holds the lock of `prefix` (PREFIX.lock) right now; looked at without creating the
// file or taking the lock.
bool outputPrefixInUse(const std::string& prefix);

// Takes and releases the prefix's lock at once: throws OutputLock's errors when a run could not
// lock the prefix now (another run holds it, or its folder is missing or not writable).
void checkOutputPrefix(const std::string& prefix);

// Removes the temporary files that an interrupted run left beside the outputs of `prefix`, as the
// writers name them: PREFIX.rst.tmp.XXXXXX, PREFIX_NNNN.rst.tmp.XXXXXX (four or more digits) and
// PREFIX.sres.h5.tmp.XXXXXX, with six letters or digits in place of XXXXXX. Only regular files are
// removed, never what a symbolic link points to. Call it while holding the prefix's OutputLock.
// Returns the paths removed, sorted; files that cannot be removed are left.
std::vector<std::string> removeStaleTempFiles(const std::string& prefix);

// Whether `name` (a file name without folder) is such a temporary file of the prefix file name `base`.
bool isStaleTempName(const std::string& base, const std::string& name);

}  // namespace zan
