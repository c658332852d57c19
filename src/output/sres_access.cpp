// Writer and reader turns on a results file: open-file-description locks on its bytes 0 and 1.
#include "output/sres_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace zan {

namespace {

// Byte 0 is the door: a writer holds it while it waits for the readers inside and while it writes;
// a reader passes it (holds it shared for a moment) before taking its place inside, byte 1.
constexpr off_t kDoor = 0;
constexpr off_t kInside = 1;

// A holder stopped for good (a reader suspended at a terminal, a writer stopped in a debugger) must
// not hang the other side: after this long a turn is given up and the file used without it.
constexpr auto kLongestWait = std::chrono::seconds(30);

bool lockByte(int fd, off_t at, short type, std::chrono::steady_clock::time_point until) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    auto pause = std::chrono::microseconds(100);
    while (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno != EINTR && errno != EAGAIN && errno != EACCES) return false;
        if (errno == EINTR) continue;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(2 * pause, std::chrono::microseconds(4000));
    }
    return true;
}

// Whether `fd` is still the file under `path`: a new first image renamed over the name while the
// turn was awaited leaves the turn on a file that no one reads or writes any more.
bool stillNamed(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

SresTurn::SresTurn(const std::string& path, Kind kind) {
    const bool write = kind == Kind::Write;
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd_ = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        struct stat st {};
        // Only a regular file takes turns: a FIFO or device is refused by the reader on its own.
        if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            release();
            return;
        }
        const bool taken =
            write ? lockByte(fd_, kDoor, F_WRLCK, until) && lockByte(fd_, kInside, F_WRLCK, until)
                  : lockByte(fd_, kDoor, F_RDLCK, until) && lockByte(fd_, kInside, F_RDLCK, until) &&
                        lockByte(fd_, kDoor, F_UNLCK, until);
        if (!taken) {
            release();
            return;
        }
        if (stillNamed(fd_, path)) return;
        release();
    }
}

SresTurn::~SresTurn() {
    release();
}

void SresTurn::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace zan
