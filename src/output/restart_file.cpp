#include "output/restart_file.hpp"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "core/replacement_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zan {

// Payload arrays are bit copies of the in-memory values, which the file stores little-endian.
static_assert(std::endian::native == std::endian::little, "restart payloads assume a little-endian host");

namespace {

constexpr std::uint8_t kMagic[8] = {'Z', 'A', 'N', 'R', 'S', 'T', 0, 0};
constexpr std::uint8_t kTrailer[4] = {'E', 'N', 'D', '!'};
constexpr std::size_t kHeaderSize = 12;  // magic and version
constexpr std::size_t kTailSize = 12;    // trailer and hash
constexpr std::size_t kSmallestFile = kHeaderSize + kTailSize;

void putLe(RestartBuffer& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getLe(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

}  // namespace

std::uint64_t restartHash(const std::uint8_t* data, std::size_t size, std::uint64_t start) {
    std::uint64_t h = start;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

void appendRestartRecord(RestartBuffer& buffer, std::string_view name, std::uint8_t type, const void* data,
                         std::size_t length) {
    putLe(buffer, static_cast<std::uint32_t>(name.size()), 4);
    buffer.insert(buffer.end(), name.begin(), name.end());
    buffer.push_back(type);
    putLe(buffer, length, 8);
    if (length > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        buffer.insert(buffer.end(), bytes, bytes + length);
    }
}

void appendRestartDoubles(RestartBuffer& buffer, std::string_view name, const std::vector<double>& values) {
    appendRestartRecord(buffer, name, kRestartDoubles, values.data(), values.size() * sizeof(double));
}

void appendRestartInts(RestartBuffer& buffer, std::string_view name,
                       const std::vector<std::int64_t>& values) {
    appendRestartRecord(buffer, name, kRestartInts, values.data(), values.size() * sizeof(std::int64_t));
}

void appendRestartText(RestartBuffer& buffer, std::string_view name, std::string_view text) {
    appendRestartRecord(buffer, name, kRestartText, text.data(), text.size());
}

void appendRestartMap(RestartBuffer& buffer, std::string_view name,
                      const std::map<std::string, std::vector<double>>& map) {
    std::string keys;
    std::vector<double> values;
    for (const auto& [key, list] : map) {
        keys += key;
        keys += '\n';
        values.push_back(static_cast<double>(list.size()));
        values.insert(values.end(), list.begin(), list.end());
    }
    appendRestartText(buffer, std::string(name) + ".keys", keys);
    appendRestartDoubles(buffer, std::string(name) + ".values", values);
}

void writeRestartFile(const RestartBuffer& buffer, const std::string& path) {
    RestartBuffer image;
    image.reserve(buffer.size() + kSmallestFile);
    image.insert(image.end(), std::begin(kMagic), std::end(kMagic));
    putLe(image, static_cast<std::uint32_t>(kRestartFormatVersion), 4);
    image.insert(image.end(), buffer.begin(), buffer.end());
    image.insert(image.end(), std::begin(kTrailer), std::end(kTrailer));
    putLe(image, restartHash(image.data(), image.size()), 8);

    ReplacementFile file(path);
    if (!file.isOpen()) throw std::runtime_error("cannot write restart file " + file.tempPath());
    file.write(image.data(), image.size());
    if (!file.finish(true)) throw std::runtime_error("error writing restart file " + file.tempPath());
    // rename replaces an existing target atomically; on failure the old file stays and the new
    // content is kept in the temporary file.
    if (const int err = file.replaceTarget(); err != 0) {
        file.keepTemp();
        throw std::runtime_error("cannot replace restart file " + path + ": " + std::strerror(err));
    }
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

namespace {

// Closes a descriptor on every path out of a scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads `size` bytes at the descriptor's position; false on an error or an early end.
bool readWhole(int fd, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Opens a restart file for reading: only a regular file (a FIFO, device or folder is refused before
// anything is read); its size from the file system. Throws "restart file PATH: ..." otherwise.
int openRestartPath(const std::string& path, std::size_t& size) {
    const auto fail = [&](const std::string& why) -> int {
        throw std::runtime_error("restart file " + path + ": " + why);
    };
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw std::runtime_error("cannot open restart file " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        fail(std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(S_ISDIR(st.st_mode) ? "is a folder, not a restart file" : "not a regular file");
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

}  // namespace

void checkRestartPath(const std::string& path) {
    std::size_t size = 0;
    Descriptor file{openRestartPath(path, size)};
    std::uint8_t head[kHeaderSize] = {};
    if (size < kSmallestFile || !readWhole(file.fd, head, sizeof head) ||
        std::memcmp(head, kMagic, sizeof kMagic) != 0)
        throw std::runtime_error("restart file " + path + ": not a Zan Suite restart file");
}

RestartFile::RestartFile(std::string path) : path_(std::move(path)) {
    // The header is checked before the file's size is allocated: a large file of another kind is
    // refused without reading it.
    checkRestartPath(path_);
    std::size_t size = 0;
    Descriptor file{openRestartPath(path_, size)};
    std::vector<std::uint8_t> data(size);
    errno = 0;
    if (!readWhole(file.fd, data.data(), size))
        throw std::runtime_error("cannot read restart file " + path_ + ": " +
                                 (errno != 0 ? std::strerror(errno) : "the file shrank while read"));

    if (size < kSmallestFile || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0)
        fail("not a Zan Suite restart file");
    const auto version = static_cast<std::int32_t>(static_cast<std::uint32_t>(getLe(data.data() + 8, 4)));
    if (version != kRestartFormatVersion)
        fail("restart format version " + std::to_string(version) + " (this build reads " +
             std::to_string(kRestartFormatVersion) + ")");
    const std::size_t end = size - kTailSize;
    if (std::memcmp(data.data() + end, kTrailer, sizeof kTrailer) != 0) fail("truncated restart file");
    if (restartHash(data.data(), size - 8) != getLe(data.data() + size - 8, 8))
        fail("restart file checksum mismatch (corrupt file)");

    indexRecords(data.data(), kHeaderSize, end);
}

RestartFile::RestartFile(std::string path, const RestartBuffer& records) : path_(std::move(path)) {
    indexRecords(records.data(), 0, records.size());
}

void RestartFile::indexRecords(const std::uint8_t* data, std::size_t begin, std::size_t end) {
    // Every length read here is checked against the bytes left before the end before use.
    std::size_t pos = begin;
    while (pos < end) {
        if (end - pos < 4) fail("corrupt record header");
        const std::uint64_t nameLength = getLe(data + pos, 4);
        if (end - pos - 4 < nameLength + 1 + 8) fail("corrupt record header");
        const std::size_t namePos = pos + 4;
        std::string name(reinterpret_cast<const char*>(data + namePos), nameLength);
        const std::size_t typePos = namePos + nameLength;
        const std::uint8_t type = data[typePos];
        const std::uint64_t payloadLength = getLe(data + typePos + 1, 8);
        const std::size_t payloadPos = typePos + 9;
        if (payloadLength > end - payloadPos) fail("corrupt record '" + name + "'");
        RestartRecord rec;
        rec.type = type;
        rec.payload.assign(data + payloadPos, data + payloadPos + payloadLength);
        records_[std::move(name)] = std::move(rec);
        pos = payloadPos + payloadLength;
    }
}

RestartBuffer RestartFile::recordBuffer() const {
    RestartBuffer buffer;
    for (const auto& [name, rec] : records_)
        appendRestartRecord(buffer, name, rec.type, rec.payload.data(), rec.payload.size());
    return buffer;
}

void RestartFile::fail(const std::string& message) const {
    throw std::runtime_error("restart file " + path_ + ": " + message);
}

const RestartRecord& RestartFile::record(const std::string& name, std::uint8_t type) const {
    const auto it = records_.find(name);
    if (it == records_.end()) fail("record '" + name + "' missing");
    if (it->second.type != type) fail("record '" + name + "' has an unexpected type");
    return it->second;
}

std::vector<std::uint64_t> RestartFile::getWords(const std::string& name, std::uint8_t type) const {
    const RestartRecord& rec = record(name, type);
    if (type != kRestartDoubles && type != kRestartInts) fail("record '" + name + "' has an unexpected type");
    if (rec.payload.size() % 8 != 0) fail("corrupt record '" + name + "'");
    std::vector<std::uint64_t> words(rec.payload.size() / 8);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = getLe(rec.payload.data() + 8 * i, 8);
    return words;
}

std::vector<double> RestartFile::getDoubles(const std::string& name) const {
    const std::vector<std::uint64_t> words = getWords(name, kRestartDoubles);
    std::vector<double> values(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) values[i] = std::bit_cast<double>(words[i]);
    return values;
}

double RestartFile::getDouble(const std::string& name) const {
    const std::vector<double> values = getDoubles(name);
    if (values.size() != 1) fail("record '" + name + "' is not a scalar");
    return values[0];
}

std::int64_t RestartFile::getInt(const std::string& name) const {
    const std::vector<std::uint64_t> words = getWords(name, kRestartInts);
    if (words.size() != 1) fail("record '" + name + "' is not an integer");
    return static_cast<std::int64_t>(words[0]);
}

std::string RestartFile::getString(const std::string& name) const {
    const RestartRecord& rec = record(name, kRestartText);
    return std::string(rec.payload.begin(), rec.payload.end());
}

std::vector<std::int32_t> RestartFile::getInt32Elements(const std::string& name) const {
    const RestartRecord& rec = record(name, kRestartElements);
    constexpr std::size_t s = sizeof(std::int32_t);
    if (rec.payload.size() < 8 || getLe(rec.payload.data(), 8) != s || (rec.payload.size() - 8) % s != 0)
        fail("record '" + name + "' is not an array of 32-bit integers");
    std::vector<std::int32_t> values((rec.payload.size() - 8) / s);
    if (!values.empty()) std::memcpy(values.data(), rec.payload.data() + 8, values.size() * s);
    return values;
}

std::vector<HysteresisState> RestartFile::getHysteresisStates(const std::string& name) const {
    const RestartRecord& rec = record(name, kRestartElements);
    if (rec.payload.size() < 8) fail("corrupt record '" + name + "'");
    constexpr std::size_t s = sizeof(HysteresisState);
    // Files written before the kr values at the residual saturations were kept hold 13 end points a
    // set (648-byte elements): they are read with those four values not given.
    constexpr std::size_t oldPoints = EndPoints::kKrwr;
    constexpr std::size_t oldSize = s - 2 * (EndPoints::kCount - oldPoints) * sizeof(double);
    const std::uint64_t stored = getLe(rec.payload.data(), 8);
    if (stored != s && stored != oldSize)
        fail("record '" + name + "': element size " + std::to_string(stored) + " differs from this build (" +
             std::to_string(s) + ")");
    const std::size_t count = (rec.payload.size() - 8) / stored;
    std::vector<HysteresisState> states(count);
    if (count > 0 && stored == s)
        std::memcpy(static_cast<void*>(states.data()), rec.payload.data() + 8, count * s);
    if (stored == oldSize) {
        const std::size_t points = oldPoints * sizeof(double);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* from = rec.payload.data() + 8 + i * oldSize;
            HysteresisState& st = states[i];
            std::memcpy(st.drainage.values.data(), from, points);
            std::memcpy(st.imbibition.values.data(), from + points, points);
            std::memcpy(reinterpret_cast<std::uint8_t*>(&st) + offsetof(HysteresisState, imbibitionTable),
                        from + 2 * points, oldSize - 2 * points);
        }
    }
    return states;
}

std::map<std::string, std::vector<double>> RestartFile::getDoubleMap(const std::string& name) const {
    const std::vector<std::string> keys = splitLines(getString(name + ".keys"));
    const std::vector<double> values = getDoubles(name + ".values");
    std::map<std::string, std::vector<double>> map;
    std::size_t pos = 0;
    for (const std::string& key : keys) {
        if (pos >= values.size()) fail("record '" + name + "' truncated");
        // The count is checked as a double, before any conversion to an integer.
        const double count = std::trunc(values[pos]);
        const std::size_t remaining = values.size() - pos - 1;
        if (!std::isfinite(count) || count < 0.0 || count > static_cast<double>(remaining))
            fail("record '" + name + "' truncated");
        const auto n = static_cast<std::size_t>(count);
        map[key].assign(values.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                        values.begin() + static_cast<std::ptrdiff_t>(pos + 1 + n));
        pos += 1 + n;
    }
    return map;
}

void RestartFile::readDoublesInto(const std::string& name, std::vector<double>& values) const {
    std::vector<double> stored = getDoubles(name);
    if (stored.size() != values.size()) fail(name + " size differs (chemical options changed?)");
    values = std::move(stored);
}

}  // namespace zan
