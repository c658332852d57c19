#include "post/ecl_file.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "geo/ecl_binary.hpp"

namespace post::ecl {

namespace {

std::int32_t bigEndianInt(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>((std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) |
                                     (std::uint32_t(u[2]) << 8) | std::uint32_t(u[3]));
}

double bigEndianReal(const char* p) {
    const auto v = static_cast<std::uint32_t>(bigEndianInt(p));
    float f = 0.0f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

double bigEndianDouble(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | u[i];
    double d = 0.0;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

std::int64_t blockSize(const std::string& type) {
    return !type.empty() && type[0] == 'C' ? 105 : 1000;
}

// Calls take(data, n, size) for each data record of `k`, one record in memory at a time. Each
// record's leading marker must give its payload length, so a damaged or shortened file is refused
// instead of read past.
template <class Take>
void readBlocks(const EclFile& file, const Keyword& k, Take&& take) {
    if (k.count < 0) throw std::runtime_error(file.path + ": keyword " + k.name + " has a negative count");
    const std::int64_t s = elementSize(k.type);
    if (k.count == 0 || s <= 0) return;
    std::ifstream in(file.path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.path);
    const std::int64_t b = blockSize(k.type);
    std::vector<char> buffer;
    std::int64_t done = 0, p = k.offset;
    while (done < k.count) {
        const std::int64_t n = std::min(b, k.count - done);
        buffer.resize(static_cast<std::size_t>(n * s));
        char marker[4];
        in.seekg(p);
        in.read(marker, 4);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (!in || bigEndianInt(marker) != n * s)
            throw std::runtime_error(file.path + ": keyword " + k.name + " is cut short or damaged");
        take(buffer.data(), n, s);
        done += n;
        p += n * s + 8;
    }
}

}  // namespace

int elementSize(const std::string& type) {
    return zan::geo::eclElementSize(type);
}

EclFile::EclFile(std::string path_) : path(std::move(path_)) {
    scan();
}

std::unique_ptr<EclFile> EclFile::open(const std::string& path) {
    return std::make_unique<EclFile>(path);
}

int EclFile::scan() {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    in.seekg(0, std::ios::end);
    const std::int64_t size = static_cast<std::int64_t>(in.tellg());
    std::int64_t p = scanned;
    char header[24];
    while (p + 24 <= size) {
        in.seekg(p);
        if (!in.read(header, 24)) break;
        if (bigEndianInt(header) != 16 || bigEndianInt(header + 20) != 16) {
            if (p == 0)
                throw std::runtime_error(
                    path + " is not an unformatted ECLIPSE file (formatted files are not supported)");
            break;
        }
        Keyword k;
        k.name = zan::geo::trimEclText(std::string(header + 4, 8));
        k.count = bigEndianInt(header + 12);
        k.type = std::string(header + 16, 4);
        k.offset = p + 24;
        const std::int64_t s = elementSize(k.type), b = blockSize(k.type);
        std::int64_t q = p + 24;
        if (k.count > 0 && s > 0) {
            const std::int64_t full = k.count / b, rest = k.count % b;
            q += full * (b * s + 8) + (rest > 0 ? rest * s + 8 : 0);
        }
        if (q > size) break;
        keywords.push_back(std::move(k));
        p = q;
    }
    scanned = p;
    return static_cast<int>(keywords.size());
}

int EclFile::find(const std::string& name, int n) const {
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (keywords[i].name == name && n-- == 0) return static_cast<int>(i);
    return -1;
}

std::vector<double> EclFile::readDoubles(const Keyword& k) const {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(k.count, 0)));
    readBlocks(*this, k, [&](const char* data, std::int64_t n, std::int64_t s) {
        for (std::int64_t i = 0; i < n; ++i) {
            const char* e = data + i * s;
            if (k.type == "REAL")
                out.push_back(bigEndianReal(e));
            else if (k.type == "DOUB")
                out.push_back(bigEndianDouble(e));
            else
                out.push_back(s >= 4 ? bigEndianInt(e) : 0.0);
        }
    });
    return out;
}

std::vector<int> EclFile::readInts(const Keyword& k) const {
    const std::vector<double> values = readDoubles(k);
    std::vector<int> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // Values outside the int range (only DOUB or REAL can hold them) saturate instead of overflowing.
        out[i] = v >= 2147483647.0    ? 2147483647
                 : v <= -2147483648.0 ? -2147483647 - 1
                 : v == v             ? static_cast<int>(v)
                                      : 0;
    }
    return out;
}

std::vector<std::string> EclFile::readStrings(const Keyword& k) const {
    std::vector<std::string> out;
    readBlocks(*this, k, [&](const char* data, std::int64_t n, std::int64_t s) {
        for (std::int64_t i = 0; i < n; ++i)
            out.push_back(zan::geo::trimEclText(std::string(data + i * s, static_cast<std::size_t>(s))));
    });
    return out;
}

}  // namespace post::ecl
