#pragma once
// A text output file whose every write, flush and close is checked: the tables that grow during a
// run (summary, masses, well completions) report a full disk or a lost file at once instead of
// leaving a truncated table behind a run that ends as a success.
#include <cstdio>
#include <string>
#include <string_view>

namespace zan {

class CheckedTextFile {
  public:
    enum class Mode { Truncate, Append };

    // Opens `path` for writing: made anew in place of whatever stood there, a symbolic link included
    // (Truncate), or kept and extended, never through a symbolic link (Append).
    // Throws std::runtime_error "cannot write <path>: <reason>" when it cannot be opened.
    explicit CheckedTextFile(std::string path, Mode mode = Mode::Truncate);
    // Closes a file still open; a failure there cannot be reported, so callers close() first.
    ~CheckedTextFile();
    CheckedTextFile(const CheckedTextFile&) = delete;
    CheckedTextFile& operator=(const CheckedTextFile&) = delete;

    // Each throws "cannot write <path>: <reason>" on failure; the file is then closed and every
    // later call throws the same error.
    void write(std::string_view text);
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Hands the buffered text to the system, so that readers see every complete line.
    void flush();
    // Flushes and closes; nothing once closed.
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    const std::string& path() const { return path_; }

  private:
    [[noreturn]] void fail(int err);
    void requireOpen() const;

    std::string path_;
    std::FILE* stream_ = nullptr;
    int error_ = 0;  // errno of the first failure
};

}  // namespace zan
