// Keyword index and typed reads of unformatted ECLIPSE files, and the EGRID grid data.
#include "geo/ecl_binary.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zan::geo {

std::int32_t eclInt32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const std::uint32_t v = (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) |
                            (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]);
    return static_cast<std::int32_t>(v);
}

double eclReal(const char* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(eclInt32(p));
    float f = 0.0f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

double eclDouble(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | u[i];
    double d = 0.0;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

std::int32_t eclTruncatedInt(double v) {
    // Values outside the int range (only DOUB or REAL can hold them) saturate instead of overflowing.
    return v >= 2147483647.0    ? 2147483647
           : v <= -2147483648.0 ? -2147483647 - 1
           : v == v             ? static_cast<std::int32_t>(v)
                                : 0;
}

std::int64_t eclBlockSize(const std::string& type) {
    return !type.empty() && type[0] == 'C' ? 105 : 1000;
}

int eclElementSize(const std::string& type) {
    if (type.size() != 4) return 4;
    if (type == "INTE" || type == "REAL" || type == "LOGI") return 4;
    if (type == "DOUB" || type == "CHAR") return 8;
    if (type == "MESS") return 0;
    if (type[0] == 'C' && type[1] >= '0' && type[1] <= '9') {
        int n = 0;
        for (std::size_t i = 1; i < 4 && type[i] >= '0' && type[i] <= '9'; ++i) n = 10 * n + (type[i] - '0');
        return n;
    }
    return 4;
}

std::string trimEclText(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    std::size_t begin = 0;
    while (begin < end && text[begin] == ' ') ++begin;
    return text.substr(begin, end - begin);
}

std::int64_t scanEclKeywords(const std::string& path, std::int64_t from, std::vector<EclKeyword>& found,
                             std::string* cut) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    in.seekg(0, std::ios::end);
    const std::int64_t size = static_cast<std::int64_t>(in.tellg());
    std::int64_t p = from;
    std::string stop;
    char header[24];
    while (p < size) {
        if (p + 24 > size) {
            stop = path + ": the file ends inside the keyword header at offset " + std::to_string(p) +
                   " (file truncated)";
            break;
        }
        in.seekg(p);
        if (!in.read(header, 24)) {
            stop = path + ": cannot read the keyword header at offset " + std::to_string(p);
            break;
        }
        if (eclInt32(header) != 16 || eclInt32(header + 20) != 16) {
            if (p == 0)
                throw std::runtime_error(
                    path + " is not an unformatted ECLIPSE file (formatted files are not supported)");
            stop = path + ": no keyword header at offset " + std::to_string(p) + " (damaged file); the " +
                   std::to_string(size - p) + " bytes from there on are not read";
            break;
        }
        EclKeyword k;
        k.name = trimEclText(std::string(header + 4, 8));
        k.count = eclInt32(header + 12);
        k.type = std::string(header + 16, 4);
        k.dataOffset = p + 24;
        const std::int64_t s = eclElementSize(k.type), b = eclBlockSize(k.type);
        std::int64_t q = p + 24;
        if (k.count > 0 && s > 0) {
            const std::int64_t full = k.count / b, rest = k.count % b;
            q += full * (b * s + 8) + (rest > 0 ? rest * s + 8 : 0);
        }
        if (q > size) {
            stop = path + ": keyword " + k.name + " at offset " + std::to_string(p) +
                   " is cut short: " + std::to_string(size - p) + " of its " + std::to_string(q - p) +
                   " bytes (file truncated)";
            break;
        }
        found.push_back(std::move(k));
        p = q;
    }
    if (cut != nullptr) *cut = stop;
    return p;
}

void requireWholeEclFile(const EclFile& file) {
    if (!file.cut.empty()) throw std::runtime_error(file.cut);
}

void readEclRecords(const std::string& path, const EclKeyword& k,
                    const std::function<void(const char* data, std::int64_t n, std::int64_t size)>& take) {
    if (k.count < 0) throw std::runtime_error(path + ": keyword " + k.name + " has a negative count");
    const std::int64_t s = eclElementSize(k.type);
    if (k.count == 0 || s <= 0) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    const std::int64_t b = eclBlockSize(k.type);
    std::vector<char> buffer;
    std::int64_t done = 0, p = k.dataOffset;
    while (done < k.count) {
        const std::int64_t n = std::min(b, k.count - done);
        buffer.resize(static_cast<std::size_t>(n * s));
        char marker[4];
        in.seekg(p);
        in.read(marker, 4);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (!in) throw std::runtime_error(path + ": keyword " + k.name + " is cut short (file truncated)");
        // A marker that disagrees with the header means a damaged or shortened record: nothing
        // after it can be trusted to sit where the header says.
        if (eclInt32(marker) != n * s)
            throw std::runtime_error(path + ": keyword " + k.name + " is cut short or damaged");
        take(buffer.data(), n, s);
        done += n;
        p += n * s + 8;
    }
}

std::vector<double> readEclDoubles(const std::string& path, const EclKeyword& k) {
    std::vector<double> out;
    // Only keywords with data have their values in the file: the scan has seen that they fit it.
    if (eclElementSize(k.type) > 0) out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(k.count, 0)));
    readEclRecords(path, k, [&](const char* data, std::int64_t n, std::int64_t s) {
        for (std::int64_t i = 0; i < n; ++i) {
            const char* e = data + i * s;
            if (k.type == "REAL")
                out.push_back(eclReal(e));
            else if (k.type == "DOUB")
                out.push_back(eclDouble(e));
            else
                out.push_back(s >= 4 ? eclInt32(e) : 0.0);
        }
    });
    return out;
}

std::vector<std::string> readEclStrings(const std::string& path, const EclKeyword& k) {
    std::vector<std::string> out;
    readEclRecords(path, k, [&](const char* data, std::int64_t n, std::int64_t s) {
        for (std::int64_t i = 0; i < n; ++i)
            out.push_back(trimEclText(std::string(data + i * s, static_cast<std::size_t>(s))));
    });
    return out;
}

EclFile::EclFile(const std::string& path_) : path(path_) {
    scan();
}

int EclFile::scan() {
    scanned = scanEclKeywords(path, scanned, keywords, &cut);
    return static_cast<int>(keywords.size());
}

int EclFile::find(const std::string& name, int occurrence) const {
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (keywords[i].name == name && occurrence-- == 0) return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::string> EclFile::readStrings(const std::string& name, int occurrence) const {
    const int k = find(name, occurrence);
    if (k < 0 || keywords[k].count < 1) return {};
    return readEclStrings(path, keywords[k]);
}

std::vector<double> EclFile::readDoubles(const std::string& name, int occurrence) const {
    const int k = find(name, occurrence);
    if (k < 0) return {};
    return readEclDoubles(path, keywords[k]);
}

std::vector<std::int32_t> EclFile::readInts(const std::string& name, int occurrence) const {
    const std::vector<double> values = readDoubles(name, occurrence);
    std::vector<std::int32_t> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = eclTruncatedInt(values[i]);
    return out;
}

EgridData readEgrid(const std::string& path) {
    const EclFile file(path);
    requireWholeEclFile(file);
    const std::vector<std::int32_t> head = file.readInts("GRIDHEAD");
    if (head.size() < 4) throw std::runtime_error(path + ": GRIDHEAD missing");
    if (head[0] != 1)
        throw std::runtime_error(path + ": only corner-point EGRID files are supported (GRIDHEAD type " +
                                 std::to_string(head[0]) + ")");
    EgridData g;
    g.nx = head[1];
    g.ny = head[2];
    g.nz = head[3];
    if (g.nx < 1 || g.ny < 1 || g.nz < 1)
        throw std::runtime_error(path + ": GRIDHEAD dimensions must be positive");
    g.coord = file.readDoubles("COORD");
    g.zcorn = file.readDoubles("ZCORN");
    g.actnum = file.readInts("ACTNUM");
    g.mapAxes = file.readDoubles("MAPAXES");
    const std::vector<std::string> unit = file.readStrings("GRIDUNIT");
    if (!unit.empty()) g.gridUnit = unit[0];
    g.nnc1 = file.readInts("NNC1");
    g.nnc2 = file.readInts("NNC2");
    // Products of three 32-bit dimensions can exceed 64 bits, so the sizes read are divided instead.
    const auto splitsInto = [](std::size_t size, std::size_t per, std::int64_t a, std::int64_t b,
                               std::int64_t c) {
        if (size % per != 0) return false;
        const std::size_t n = size / per;
        return n % std::size_t(a) == 0 && (n / std::size_t(a)) % std::size_t(b) == 0 &&
               n / std::size_t(a) / std::size_t(b) == std::size_t(c);
    };
    if (!splitsInto(g.coord.size(), 6, std::int64_t(g.nx) + 1, std::int64_t(g.ny) + 1, 1) ||
        !splitsInto(g.zcorn.size(), 8, g.nx, g.ny, g.nz))
        throw std::runtime_error(path + ": COORD/ZCORN size mismatch");
    const std::int64_t cells = std::int64_t(g.zcorn.size() / 8);
    // Every later use takes ACTNUM per cell of the grid, so a short or long array is refused here.
    if (g.actnum.empty())
        g.actnum.assign(static_cast<std::size_t>(cells), 1);
    else if (std::int64_t(g.actnum.size()) != cells)
        throw std::runtime_error(path + ": ACTNUM has " + std::to_string(g.actnum.size()) + " values for " +
                                 std::to_string(cells) + " cells");
    return g;
}

}  // namespace zan::geo
