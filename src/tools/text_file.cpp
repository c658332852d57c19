#include "tools/text_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace zan::tools {

void writeTextFile(const std::string& path, const std::string& text) {
    OutputFile file(path);
    file.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    // A device or pipe (/dev/stdout, a FIFO) is written as it is: it cannot be replaced by a rename,
    // and holds no file that a failure could leave half written.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) &&
        !S_ISDIR(st.st_mode)) {
        out_.open(path, std::ios::binary | std::ios::trunc);
        if (!out_) throw std::runtime_error("cannot write " + path);
        return;
    }
    std::vector<char> name(path.begin(), path.end());
    const std::string suffix = ".tmp.XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    temporary_ = name.data();
    ::fchmod(fd, 0644);  // mkstemp makes the file private to the owner
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    ::close(fd);
    if (!out_) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        throw std::runtime_error("cannot write " + path);
    }
}

OutputFile::~OutputFile() {
    if (temporary_.empty()) return;
    out_.close();
    ::unlink(temporary_.c_str());
}

void OutputFile::close() {
    if (temporary_.empty()) {
        if (!out_.is_open()) return;
        out_.flush();
        const bool written = static_cast<bool>(out_);
        out_.close();
        if (!written || !out_) throw std::runtime_error("cannot write " + path_);
        return;
    }
    out_.flush();
    const bool written = static_cast<bool>(out_);
    out_.close();
    if (!written || !out_ || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        throw std::runtime_error("cannot write " + path_);
    }
    temporary_.clear();
}

}  // namespace zan::tools
