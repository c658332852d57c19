#include "core/profile.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "core/platform.hpp"

namespace zan {

namespace {

struct Totals {
    double seconds = 0.0;
    std::int32_t calls = 0;
};

struct ProfileTable {
    std::mutex mutex;
    // std::less<> lets a lookup use the name text itself, without building a key string.
    std::map<std::string, Totals, std::less<>> entries;
};

// Created on first use and deliberately never destroyed, so that a timer ending during the
// process's static destruction or on a lingering worker thread still finds a live table.
ProfileTable& table() {
    static ProfileTable* const instance = new ProfileTable;
    return *instance;
}

std::int64_t steadyNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Adds one call of `seconds` under the table's lock; the key is built only for a new name.
void accumulate(ProfileTable& t, const char* name, double seconds) {
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(std::string_view(name));
    if (it == t.entries.end()) it = t.entries.emplace(std::string(name), Totals{}).first;
    it->second.calls += 1;
    it->second.seconds += seconds;
}

const char* checkedName(const char* name) {
    if (!name) throw std::runtime_error("ProfileTimer: null section name");
    return name;
}

}  // namespace

ProfileTimer::ProfileTimer(const char* name)
    : name_(checkedName(name)), startNanoseconds_(steadyNanoseconds()) {}

ProfileTimer::~ProfileTimer() {
    ProfileTable& t = table();
    // The clock is read before the lock so that waiting for it is not counted.
    const std::int64_t end = steadyNanoseconds();
    const double seconds = static_cast<double>(end - startNanoseconds_) / 1e9;
    try {
        accumulate(t, name_, seconds);
    } catch (...) {
        // A destructor must not throw: a failed lock or allocation drops this one sample.
    }
}

void addProfileTime(const char* name, double seconds) {
    checkedName(name);
    accumulate(table(), name, seconds);
}

std::vector<ProfileEntry> profileEntries() {
    ProfileTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::vector<ProfileEntry> out;
    out.reserve(t.entries.size());
    for (const auto& [name, totals] : t.entries) out.push_back({name, totals.seconds, totals.calls});
    return out;
}

std::string formatProfileLines(const std::vector<ProfileEntry>& entries) {
    std::string out;
    for (const ProfileEntry& e : entries) {
        // Names are padded to 28 columns; a longer name simply widens its line.
        std::string line = "  " + e.name;
        if (e.name.size() < 28) line.append(28 - e.name.size(), ' ');
        char calls[32];
        std::snprintf(calls, sizeof calls, "%8ld", static_cast<long>(e.calls));
        const double msPerCall = e.seconds * 1000.0 / std::max<std::int32_t>(e.calls, 1);
        line += " ";
        line += platform::formatDouble(e.seconds, "%10.3f") + " s  " + calls + " calls  " +
                platform::formatDouble(msPerCall, "%8.3f") + " ms/call\n";
        out += line;
    }
    return out;
}

std::string profileReport() {
    return "---- profile ----\n" + formatProfileLines(profileEntries());
}

}  // namespace zan
