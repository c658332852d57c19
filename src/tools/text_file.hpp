#pragma once
// Output files of the console tools: every open, write and close is checked, so that a file that
// cannot be created or written is an error and never a silent loss. Each file is written under a
// temporary name next to it and renamed when whole, so a failure never leaves a partial file under
// the final name (nor writes through a link planted there).
#include <ostream>
#include <string>

#include "core/replacement_file.hpp"

namespace zan::tools {

// Makes the missing folder an output lies in, as a user who names reports/CASE.md expects (every
// output of the tools does this). Throws std::runtime_error "cannot write <path>: cannot create the
// folder <folder> (<reason>)".
void makeOutputFolder(const std::string& path);

// Writes `text` byte for byte to `path`, replacing the file. Throws std::runtime_error
// "cannot write <path>".
void writeTextFile(const std::string& path, const std::string& text);

// A file written line by line (CSV tables). Throws std::runtime_error "cannot write <path>" when it
// cannot be created and from close() when a write failed; the file appears under `path` only when
// close() succeeds.
class OutputFile {
  public:
    explicit OutputFile(const std::string& path);
    std::ostream& stream() { return file_.ostream(); }
    void close();

  private:
    ReplacementFile file_;  // a device or pipe (/dev/stdout, a FIFO) is written as it is
};

}  // namespace zan::tools
