#include "sim/memory_report.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zan {

std::vector<MemoryOwner> memoryOwnerTable() {
    return {{"grid and geometry"}, {"cell state"}, {"Jacobian"},       {"preconditioner copies"},
            {"AMG hierarchy"},     {"wells"},      {"output buffers"}, {"case input"}};
}

namespace {

// The bytes of a "Name:  N kB" line of /proc/self/status; none without such a line.
std::optional<std::int64_t> statusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = name + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream in(line.substr(key.size()));
        std::int64_t kilobytes = 0;
        std::string unit;
        if (in >> kilobytes >> unit && unit == "kB" && kilobytes >= 0) return kilobytes * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> peakResidentBytes() {
    return statusBytes("VmHWM");
}

ProcessMemory processMemory(bool handBackFreeBlocks) {
    ProcessMemory m;
    m.residentBytes = statusBytes("VmRSS");
    m.programBytes = statusBytes("RssFile");
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = ::mallinfo2();
    m.allocatorFreeBytes = static_cast<std::int64_t>(info.fordblks);
    if (handBackFreeBlocks && m.residentBytes.has_value()) {
        ::malloc_trim(0);
        if (const std::optional<std::int64_t> after = statusBytes("VmRSS"))
            m.allocatorFreeResidentBytes =
                std::clamp<std::int64_t>(*m.residentBytes - *after, 0, *m.residentBytes);
    }
#endif
    return m;
}

namespace {

std::string ownerLine(const char* name, double held, double least, double spare, double cells) {
    char text[200];
    std::snprintf(text, sizeof text, "  %-24s %10.1f MB %10.1f MB %9.0f B/cell %9.0f B/cell %9.0f B/cell\n",
                  name, held / 1e6, least / 1e6, held / cells, least / cells, spare / cells);
    return text;
}

}  // namespace

std::string formatMemoryReport(const std::vector<MemoryOwner>& owners, std::int64_t cells,
                               std::optional<std::int64_t> peakBytes, const ProcessMemory& process) {
    const double perCell = static_cast<double>(cells > 0 ? cells : 1);
    std::string out = "---- memory by owner ----\n";
    char text[200];
    std::snprintf(text, sizeof text, "  %-24s %13s %13s %16s %16s %16s\n", "owner", "held", "least", "held",
                  "least", "spare");
    out += text;
    double held = 0.0, least = 0.0, spare = 0.0;
    for (const MemoryOwner& o : owners) {
        if (!o.counted) {
            std::snprintf(text, sizeof text, "  %-24s not counted (its arrays are not reachable here)\n",
                          o.name.c_str());
            out += text;
            continue;
        }
        out += ownerLine(o.name.c_str(), static_cast<double>(o.held), static_cast<double>(o.least),
                         static_cast<double>(o.spare), perCell);
        held += static_cast<double>(o.held);
        least += static_cast<double>(o.least);
        spare += static_cast<double>(o.spare);
    }
    out += ownerLine("counted", held, least, spare, perCell);
    if (peakBytes.has_value()) {
        const double peak = static_cast<double>(*peakBytes);
        std::snprintf(text, sizeof text, "  %-24s %10.1f MB %26.0f B/cell\n", "peak resident", peak / 1e6,
                      peak / perCell);
        out += text;
        std::snprintf(text, sizeof text, "  %-24s %10.1f MB %26.0f B/cell\n", "not accounted for",
                      (peak - held) / 1e6, (peak - held) / perCell);
        out += text;
    } else {
        out += "  peak resident            not known on this system\n";
    }
    const auto part = [&](const char* name, const std::optional<std::int64_t>& bytes) {
        if (!bytes.has_value()) return;
        const double b = static_cast<double>(*bytes);
        std::snprintf(text, sizeof text, "  %-24s %10.1f MB %26.0f B/cell\n", name, b / 1e6, b / perCell);
        out += text;
    };
    part("resident at the end", process.residentBytes);
    part("  program and libraries", process.programBytes);
    part("  allocator's free blocks", process.allocatorFreeBytes);
    part("    of them resident", process.allocatorFreeResidentBytes);
    return out;
}

}  // namespace zan
