#include "core/platform.hpp"

#include <sched.h>
#include <unistd.h>

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace zan::platform {

namespace {

// One classic-locale handle for the whole process, made on first use.
locale_t classicLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Makes the classic locale current for this thread while alive.
class ClassicScope {
  public:
    ClassicScope() : previous_(uselocale(classicLocale())) {}
    ~ClassicScope() { uselocale(previous_); }
    ClassicScope(const ClassicScope&) = delete;
    ClassicScope& operator=(const ClassicScope&) = delete;

  private:
    locale_t previous_;
};

}  // namespace

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

void setEnvironment(const std::string& name, const std::string& value) {
    if (::setenv(name.c_str(), value.c_str(), 1) != 0)
        throw std::runtime_error("cannot set environment variable " + name);
}

std::optional<std::string> environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

std::optional<double> loadAverage() {
    double load[1] = {0.0};
    if (::getloadavg(load, 1) != 1) return std::nullopt;
    return load[0];
}

std::optional<std::uint64_t> physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::nullopt;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void restartProgram(char** argv) {
    ::execv("/proc/self/exe", argv);
}

std::size_t parseDoubleClassic(std::string_view text, double& value) {
    // strtod needs a terminated string; deck words are short, so copy.
    std::string buf(text);
    char* end = nullptr;
    value = strtod_l(buf.c_str(), &end, classicLocale());
    return static_cast<std::size_t>(end - buf.c_str());
}

std::string formatDouble(double value, const char* format) {
    ClassicScope scope;
    char small[64];
    int n = std::snprintf(small, sizeof small, format, value);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), format, value);
    return std::string(big.data(), static_cast<std::size_t>(n));
}

std::filesystem::path pathFromDeckName(std::string name) {
#ifndef _WIN32
    for (char& c : name)
        if (c == '\\') c = '/';
#endif
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace zan::platform
