#include "output/output_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace zan {

namespace {

constexpr int kLockAttempts = 8;

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open descriptor is still the file at `path` (the holder removes the name on release,
// so a lock taken on a file that lost its name meanwhile guards nothing).
bool stillNamed(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(open, named);
}

// "." and six letters or digits, as mkstemp fills its template.
bool isTempSuffix(std::string_view s) {
    constexpr std::string_view kTmp = ".tmp.";
    if (s.size() != kTmp.size() + 6 || s.substr(0, kTmp.size()) != kTmp) return false;
    return std::all_of(s.begin() + kTmp.size(), s.end(),
                       [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
}

bool startsWith(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

// The prefix file name under which `name` is the plain restart temporary file (PREFIX.rst.tmp.*).
std::string plainRestartOwner(const std::string& name) {
    const std::size_t at = name.rfind(".rst.tmp.");
    return at == std::string::npos ? std::string() : name.substr(0, at);
}

}  // namespace

OutputLock::OutputLock(const std::string& prefix) : prefix_(prefix), path_(prefix + ".lock") {
    auto refuse = [&](const std::string& reason) {
        throw std::runtime_error("cannot lock output prefix " + prefix_ + ": " + reason);
    };
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0) {
            if (errno == ELOOP) refuse(path_ + " is a symbolic link");
            refuse(path_ + ": " + std::strerror(errno));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            refuse(path_ + " is not a regular file");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                throw std::runtime_error("output prefix " + prefix_ + " is in use by another run (" + path_ +
                                         ")");
            refuse(path_ + ": " + std::strerror(err));
        }
        if (stillNamed(fd, path_)) {
            fd_ = fd;
            return;
        }
        // The previous holder removed the file between our open and our lock: lock the new one.
        ::close(fd);
    }
    refuse(path_ + " keeps being replaced");
}

OutputLock::~OutputLock() {
    release();
}

void OutputLock::release() {
    if (fd_ < 0) return;
    // The name goes first, while the lock still keeps other runs out.
    if (stillNamed(fd_, path_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool isStaleTempName(const std::string& base, const std::string& name) {
    std::string_view rest(name);
    if (!startsWith(rest, base)) return false;
    rest.remove_prefix(base.size());
    for (const std::string_view output : {std::string_view(".rst"), std::string_view(".sres.h5")})
        if (startsWith(rest, output) && isTempSuffix(rest.substr(output.size()))) return true;
    // A kept restart file of report NNNN: "_", four or more digits, ".rst".
    if (!startsWith(rest, "_")) return false;
    std::size_t digits = 1;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    if (digits < 5) return false;
    rest.remove_prefix(digits);
    return startsWith(rest, ".rst") && isTempSuffix(rest.substr(4));
}

std::vector<std::string> removeStaleTempFiles(const std::string& prefix) {
    namespace fs = std::filesystem;
    const fs::path p(prefix);
    const std::string base = p.filename().string();
    fs::path folder = p.parent_path();
    if (folder.empty()) folder = ".";
    std::vector<std::string> removed;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isStaleTempName(base, name)) continue;
        // PREFIX_0001.rst.tmp.* is also the restart file of the prefix PREFIX_0001: leave it to that
        // run while it holds its own lock.
        const std::string owner = plainRestartOwner(name);
        if (!owner.empty() && owner != base && outputPrefixInUse((folder / owner).string())) continue;
        std::error_code statError;
        // symlink_status: a link is never followed, and is not a regular file.
        if (!fs::is_regular_file(it->symlink_status(statError)) || statError) continue;
        const std::string path = (folder / name).string();
        if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

bool outputPrefixInUse(const std::string& prefix) {
    const std::string path = prefix + ".lock";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void checkOutputPrefix(const std::string& prefix) {
    if (prefix.empty()) return;
    OutputLock probe(prefix);
    probe.release();
}

}  // namespace zan
