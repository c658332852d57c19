#pragma once
// An output file written under a temporary name in its target's folder and renamed over the target
// by commit(): a link planted under the target's name is replaced, never written through, and a
// failed or interrupted write never leaves a partial file under the final name.
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "output/replacement_file.hpp"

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
    std::ostream& stream() { return stream_; }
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
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(std::FILE* file) : file_(file) {}

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

      private:
        std::FILE* file_;
    };

    [[noreturn]] void fail(int err) const;

    zan::ReplacementFile file_;
    Buffer buffer_;
    std::ostream stream_;
};

// Writes `text` as the whole file `path` through an OutputFile.
void writeOutputFile(const std::string& path, std::string_view text);

}  // namespace post
