#include "core/replacement_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zan {

namespace {

// The process's file-creation mask, read from /proc so that it is never changed, not even for a
// moment (other threads may create files meanwhile); where /proc is missing, the owner-only mode.
mode_t creationMask() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 077;
    mode_t mask = 077;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
            mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    std::fclose(status);
    return mask;
}

// Creates "<target>.tmp.XXXXXX" beside the target with the mode an ordinary output file gets and
// stores its name in `tempPath`; returns the descriptor, or -1 with errno set.
int createTemporary(const std::string& target, std::string& tempPath) {
    tempPath = target + ".tmp.XXXXXX";
    std::vector<char> name(tempPath.begin(), tempPath.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return -1;
    tempPath.assign(name.data());
    // mkstemp creates the file private to the owner.
    ::fchmod(fd, static_cast<mode_t>(0666) & ~creationMask());
    return fd;
}

// A buffered stream on `fd`; the descriptor is closed when that fails (null, errno kept).
std::FILE* streamOf(int fd) {
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return stream;
}

constexpr int kNoDevice = -1;

// A descriptor open for writing on `path` when it names a device or pipe (never through a link);
// kNoDevice when it names none (or a regular file was swapped in after the check); -2 with errno set
// when the device cannot be opened.
int openDevice(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))
        return kNoDevice;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -2;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) return fd;
    ::close(fd);
    return kNoDevice;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target, Devices devices) : target_(std::move(target)) {
    if (devices == Devices::WriteInPlace) {
        const int fd = openDevice(target_);
        if (fd != kNoDevice) {
            inPlace_ = true;
            tempPath_ = target_;
            stream_ = fd < 0 ? nullptr : streamOf(fd);
            if (!stream_) error_ = errno;
            return;
        }
    }
    const int fd = createTemporary(target_, tempPath_);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    created_ = true;
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        error_ = errno;
        ::close(fd);
        ::unlink(tempPath_.c_str());
        created_ = false;
    }
}

ReplacementFile::~ReplacementFile() {
    if (stream_) std::fclose(stream_);
    if (created_ && !renamed_ && !keep_) ::unlink(tempPath_.c_str());
}

bool ReplacementFile::write(const void* data, std::size_t size) {
    if (!stream_) return false;
    if (size > 0 && std::fwrite(data, 1, size, stream_) != size) fail(errno);
    return !failed_;
}

bool ReplacementFile::finish(bool syncToDisk) {
    if (!stream_) return false;
    if (!failed_ && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) fail(errno);
    if (!failed_ && syncToDisk && !inPlace_ && ::fsync(::fileno(stream_)) != 0) fail(errno);
    if (std::fclose(stream_) != 0) fail(errno);
    stream_ = nullptr;
    return !failed_;
}

ReplacementFile::Buffer::int_type ReplacementFile::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return file_.write(&byte, 1) ? c : traits_type::eof();
}

std::streamsize ReplacementFile::Buffer::xsputn(const char* s, std::streamsize n) {
    return file_.write(s, static_cast<std::size_t>(n)) ? n : 0;
}

void ReplacementFile::fail(int err) {
    if (!failed_) error_ = err != 0 ? err : EIO;
    failed_ = true;
}

int ReplacementFile::replaceTarget() {
    if (stream_ || failed_) return EIO;
    if (inPlace_) return 0;
    if (std::rename(tempPath_.c_str(), target_.c_str()) != 0) return errno != 0 ? errno : EIO;
    renamed_ = true;
    return 0;
}

std::FILE* createInPlaceOf(const std::string& path) {
    // A device or pipe named by the user is written as it is.
    if (const int device = openDevice(path); device != kNoDevice)
        return device < 0 ? nullptr : streamOf(device);
    std::string tempPath;
    const int fd = createTemporary(path, tempPath);
    if (fd < 0) return nullptr;
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tempPath.c_str());
        errno = err;
        return nullptr;
    }
    return streamOf(fd);
}

void writeWholeFile(const std::string& path, const std::string& text) {
    ReplacementFile file(path);
    if (!file.isOpen()) throw std::runtime_error("cannot write " + path);
    file.write(text);
    if (!file.finish(false)) throw std::runtime_error("error writing " + path);
    if (const int err = file.replaceTarget(); err != 0)
        throw std::runtime_error("cannot replace " + path + ": " + std::strerror(err));
}

}  // namespace zan
