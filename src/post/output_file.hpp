#pragma once
// An output file written under a temporary name in its target's folder and renamed over the target
// by commit(): a link planted under the target's name is replaced, never written through, and a
// failed or interrupted write never leaves a partial file under the final name.
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/replacement_file.hpp"

namespace post {

class OutputFile {
  public:
    // Creates the temporary file; throws "cannot write <path>: <reason>".
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless it was committed.
    ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return file_.target(); }
    // A stream on the temporary file; its errors are reported by close().
    std::ostream& stream() { return file_.ostream(); }
    // Each throws "cannot write <path>: <reason>" on failure.
    void write(std::string_view text);
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Flushes and closes the temporary file; throws when any write failed.
    void close();
    // Renames the closed temporary file over the target; throws "cannot write <path>: <reason>".
    void rename();
    // close() and rename().
    void commit() {
        close();
        rename();
    }

  private:
    [[noreturn]] void fail(int err) const;

    zan::ReplacementFile file_;
};

// Writes `text` as the whole file `path` through an OutputFile.
void writeOutputFile(const std::string& path, std::string_view text);

// An output that would replace one of the command's own inputs: it ends the command, never only
// the item of a job that names it.
struct OutputOverInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws OutputOverInput "<output>: is an input of this command (<input>); choose another output"
// when writing `output` would replace one of `inputs` (the same file, or the same path).
void refuseOutputOverInputs(const std::string& output, const std::vector<std::string>& inputs);

// Creates the missing folders above the file `path`; throws "cannot write <path>: cannot create
// the folder <folder>: <reason>" when they cannot be made.
void makeOutputFolder(const std::string& path);

}  // namespace post
