#pragma once
// A file written under a unique temporary name in its target's folder and then renamed over the
// target, so readers never see a half-written file and a failed write leaves the old file intact.
#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace zan {

class ReplacementFile {
  public:
    // What a target that is a device or pipe (/dev/stdout, a FIFO) gets: a temporary file renamed
    // over it like over any file, or the device written as it is (it holds no file that a failure
    // could leave half written). A symbolic link is replaced either way, never written through.
    enum class Devices { Replace, WriteInPlace };

    // Creates the temporary file (the target's name followed by ".tmp." and six random characters)
    // with the permissions of a newly created file; check isOpen().
    explicit ReplacementFile(std::string target, Devices devices = Devices::Replace);
    // Closes the temporary file and removes it, unless it was renamed or kept.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return stream_ != nullptr; }
    const std::string& target() const { return target_; }
    // The temporary file's name; the creation template when the file could not be created, and the
    // target itself when a device is written in place.
    const std::string& tempPath() const { return tempPath_; }
    // Buffered output on the temporary file; null when it is not open.
    std::FILE* stream() { return stream_; }
    // The same output as a C++ stream; its failures count as failed writes (see finish()).
    std::ostream& ostream() { return ostream_; }

    // Writes all bytes; false when the stream reports an error.
    bool write(const void* data, std::size_t size);
    bool write(const std::string& text) { return write(text.data(), text.size()); }

    // Flushes, optionally syncs to the disk, and closes the temporary file. False when any of these
    // failed or an earlier write did; the file is closed either way.
    bool finish(bool syncToDisk);

    // Renames the closed temporary file over the target (nothing to do for a device written in
    // place). Returns 0 or the errno of the failure.
    int replaceTarget();

    // Leaves the temporary file on disk when this object goes away.
    void keepTemp() { keep_ = true; }

    // The errno of the first failed creation, write, flush, sync or close; 0 while none failed.
    int error() const { return error_; }

  private:
    // The C++ stream's buffer: every byte goes straight to the file's own buffered stream.
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(ReplacementFile& file) : file_(file) {}

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

      private:
        ReplacementFile& file_;
    };

    // Records the first failure and its errno.
    void fail(int err);

    std::string target_;
    std::string tempPath_;
    std::FILE* stream_ = nullptr;
    bool created_ = false;
    bool inPlace_ = false;
    bool failed_ = false;
    bool renamed_ = false;
    bool keep_ = false;
    int error_ = 0;
    Buffer buffer_{*this};
    std::ostream ostream_{&buffer_};
};

// Creates an empty file named `path` for a table that grows in place: a new file in the same folder
// renamed over the file or link that stood there, so that a symbolic link planted at `path` is
// replaced and its target never written. A device or pipe at `path` is opened as it is. Returns the
// open stream, or null with errno set.
std::FILE* createInPlaceOf(const std::string& path);

// Writes `text` as the whole content of `path` through a ReplacementFile. Throws std::runtime_error
// "cannot write " + path when the file cannot be created, "error writing " + path when writing or
// closing fails, and "cannot replace " + path + ": " + the system's text when the rename fails.
void writeWholeFile(const std::string& path, const std::string& text);

}  // namespace zan
