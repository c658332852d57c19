#include "core/platform.hpp"

#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <locale.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>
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

namespace {

// The union of the OpenMP runtime's places, when it binds threads and has any.
bool placeProcessors(cpu_set_t& set) {
    CPU_ZERO(&set);
    if (omp_get_proc_bind() == omp_proc_bind_false) return false;
    const int places = omp_get_num_places();
    bool any = false;
    std::vector<int> ids;
    for (int p = 0; p < places; ++p) {
        const int count = omp_get_place_num_procs(p);
        if (count <= 0) continue;
        ids.assign(static_cast<std::size_t>(count), -1);
        omp_get_place_proc_ids(p, ids.data());
        for (const int id : ids)
            if (id >= 0 && id < CPU_SETSIZE) {
                CPU_SET(id, &set);
                any = true;
            }
    }
    return any;
}

// This process's processors: the runtime's places where it binds threads, else the affinity set.
bool processorSet(cpu_set_t& set) {
    if (placeProcessors(set)) return true;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0;
}

}  // namespace

int availableProcessors() {
    cpu_set_t set;
    if (processorSet(set)) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::vector<int> affinityProcessors() {
    std::vector<int> cpus;
    cpu_set_t set;
    if (!processorSet(set)) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    return cpus;
}

ChildAffinity::ChildAffinity() {
    cpu_set_t current;
    CPU_ZERO(&current);
    if (!placeProcessors(set_) || ::sched_getaffinity(0, sizeof current, &current) != 0) return;
    widens_ = !CPU_EQUAL(&set_, &current);
}

void ChildAffinity::apply() const noexcept {
    if (widens_) ::sched_setaffinity(0, sizeof set_, &set_);
}

ChildAffinityScope::ChildAffinityScope() {
    const ChildAffinity child;
    if (!child.widens() || ::sched_getaffinity(0, sizeof own_, &own_) != 0) return;
    child.apply();
    restore_ = true;
}

ChildAffinityScope::~ChildAffinityScope() {
    if (restore_) ::sched_setaffinity(0, sizeof own_, &own_);
}

namespace {

// Busy and idle time of one processor line of /proc/stat ("cpuN user nice system idle iowait irq
// softirq steal ..."), in the file's ticks.
struct ProcessorTimes {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
};

// The times of the numbered processors ("cpu0", "cpu1", ...; the summary line "cpu" is skipped),
// by processor number; lines that do not read as such are left out.
std::map<int, ProcessorTimes> processorTimes(std::string_view stat) {
    std::map<int, ProcessorTimes> times;
    while (!stat.empty()) {
        const std::size_t eol = stat.find('\n');
        std::string_view line = stat.substr(0, eol);
        stat = eol == std::string_view::npos ? std::string_view{} : stat.substr(eol + 1);
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
        const char* p = line.data() + 3;
        const char* end = line.data() + line.size();
        int cpu = -1;
        auto [next, ec] = std::from_chars(p, end, cpu);
        if (ec != std::errc{} || cpu < 0) continue;
        // user nice system idle iowait irq softirq steal: guest time is already in user.
        std::uint64_t field[8] = {};
        int read = 0;
        for (; read < 8; ++read) {
            while (next < end && *next == ' ') ++next;
            auto [after, fieldError] = std::from_chars(next, end, field[read]);
            if (fieldError != std::errc{}) break;
            next = after;
        }
        if (read < 4) continue;
        ProcessorTimes t;
        t.idle = field[3] + field[4];
        for (int k = 0; k < read; ++k) t.total += field[k];
        times[cpu] = t;
    }
    return times;
}

std::optional<std::string> readStat() {
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return std::nullopt;
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);  // read only: nothing is lost when the close fails
    if (failed) return std::nullopt;
    return text;
}

}  // namespace

std::optional<double> idleProcessorsBetween(std::string_view statBefore, std::string_view statAfter,
                                            const std::vector<int>& processors) {
    if (processors.empty()) return std::nullopt;
    const std::map<int, ProcessorTimes> before = processorTimes(statBefore);
    const std::map<int, ProcessorTimes> after = processorTimes(statAfter);
    double idle = 0.0;
    for (const int cpu : processors) {
        const auto a = before.find(cpu);
        const auto b = after.find(cpu);
        if (a == before.end() || b == after.end()) return std::nullopt;
        if (b->second.total <= a->second.total || b->second.idle < a->second.idle) return std::nullopt;
        const double span = static_cast<double>(b->second.total - a->second.total);
        idle += std::min(1.0, static_cast<double>(b->second.idle - a->second.idle) / span);
    }
    return idle;
}

std::optional<double> idleProcessors(int milliseconds) {
    const std::vector<int> cpus = affinityProcessors();
    const std::optional<std::string> before = readStat();
    if (!before || cpus.empty()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 1)));
    const std::optional<std::string> after = readStat();
    if (!after) return std::nullopt;
    return idleProcessorsBetween(*before, *after, cpus);
}

void restartProgram(char** argv) {
    // By the program file's own path, so that the process keeps its name (ps, pgrep) instead of
    // "exe"; by the link when the file was moved or replaced since the start.
    ChildAffinity().apply();
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !file.empty() && std::filesystem::exists(file, error)) ::execv(file.c_str(), argv);
    ::execv("/proc/self/exe", argv);
}

std::size_t parseDoubleClassic(std::string_view text, double& value) {
    // The common case, a whole word that is a number, by from_chars: locale-free and without a
    // copy. Both conversions round correctly, so where it takes the whole text the value is strtod's.
    double fast = 0.0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), fast);
    if (error == std::errc{} && stop == text.data() + text.size() && !text.empty()) {
        value = fast;
        return text.size();
    }
    // Otherwise strtod, for what from_chars reads differently (a leading '+' or space, hexadecimal,
    // a number followed by other text, out of range). It needs a terminated string: copy.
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
