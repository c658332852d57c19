// The runtime's wait setting, as the serial limits of the row loops read it.
#include "solvers/parallel_rows.hpp"

#include <cctype>
#include <cstdlib>
#include <string>

#include "core/platform.hpp"

namespace zan {

namespace {

std::string lowerCase(const char* text) {
    std::string s;
    for (const char* c = text; *c != '\0'; ++c)
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return s;
}

}  // namespace

bool teamSpins(const char* waitPolicy, const char* spinCount) {
    if (waitPolicy != nullptr) {
        const std::string policy = lowerCase(waitPolicy);
        if (policy == "active") return true;
        if (policy == "passive") return false;
    }
    if (spinCount == nullptr) return true;  // the runtime spins by default
    const std::string count = lowerCase(spinCount);
    if (count == "infinite" || count == "infinity") return true;
    char* end = nullptr;
    const double value = std::strtod(count.c_str(), &end);
    if (end == count.c_str()) return true;  // unreadable: the runtime keeps its default
    double scale = 1.0;
    if (*end == 'k') scale = 1e3;
    if (*end == 'm') scale = 1e6;
    if (*end == 'g') scale = 1e9;
    if (*end == 't') scale = 1e12;
    return value * scale >= 10000.0;
}

bool teamSpins() {
    static const bool spins = [] {
        const auto policy = platform::environment("OMP_WAIT_POLICY");
        const auto count = platform::environment("GOMP_SPINCOUNT");
        return teamSpins(policy ? policy->c_str() : nullptr, count ? count->c_str() : nullptr);
    }();
    return spins;
}

}  // namespace zan
