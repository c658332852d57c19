#pragma once
// Output files of the console tools: every open, write and close is checked, so that a file that
// cannot be created or written is an error and never a silent loss. Each file is written under a
// temporary name next to it and renamed when whole, so a failure never leaves a partial file under
// the final name (nor writes through a link planted there).
#include <fstream>
#include <string>

namespace zan::tools {

// Writes `text` byte for byte to `path`, replacing the file. Throws std::runtime_error
// "cannot write <path>".
void writeTextFile(const std::string& path, const std::string& text);

// A file written line by line (CSV tables). Throws std::runtime_error "cannot write <path>" when it
// cannot be created and from close() when a write failed; the file appears under `path` only when
// close() succeeds.
class OutputFile {
  public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    std::ofstream& stream() { return out_; }
    void close();

  private:
    std::string path_;
    std::string temporary_;  // "" once renamed
    std::ofstream out_;
};

}  // namespace zan::tools
