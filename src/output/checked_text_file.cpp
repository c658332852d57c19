#include "output/checked_text_file.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "core/replacement_file.hpp"

namespace zan {

CheckedTextFile::CheckedTextFile(std::string path, Mode mode) : path_(std::move(path)) {
    if (mode == Mode::Truncate) {
        stream_ = createInPlaceOf(path_);
    } else {
        // Extending goes through no symbolic link: the table is this run's own file.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        stream_ = fd < 0 ? nullptr : ::fdopen(fd, "a");
        if (fd >= 0 && !stream_) {
            const int err = errno;
            ::close(fd);
            errno = err;
        }
    }
    if (!stream_) fail(errno);
}

CheckedTextFile::~CheckedTextFile() {
    if (stream_) std::fclose(stream_);
}

void CheckedTextFile::fail(int err) {
    if (error_ == 0) error_ = err != 0 ? err : EIO;
    if (stream_) std::fclose(std::exchange(stream_, nullptr));
    throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(error_));
}

void CheckedTextFile::requireOpen() const {
    if (error_ != 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(error_));
    if (!stream_) throw std::runtime_error("cannot write " + path_ + ": the file is closed");
}

void CheckedTextFile::write(std::string_view text) {
    requireOpen();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) fail(errno);
}

void CheckedTextFile::print(const char* format, ...) {
    requireOpen();
    std::va_list args;
    va_start(args, format);
    const int n = std::vfprintf(stream_, format, args);
    const int err = errno;
    va_end(args);
    if (n < 0) fail(err);
}

void CheckedTextFile::flush() {
    requireOpen();
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) fail(errno);
}

void CheckedTextFile::close() {
    if (!stream_ && error_ == 0) return;
    requireOpen();
    int err = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) err = errno != 0 ? errno : EIO;
    if (std::fclose(std::exchange(stream_, nullptr)) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    if (err != 0) fail(err);
}

}  // namespace zan
