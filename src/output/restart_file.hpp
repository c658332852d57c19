#pragma once
// Restart files: a flat container of named, typed records behind a magic, a version, a trailer and
// a 64-bit hash. Writers append records into one byte buffer that writeRestartFile stores whole;
// RestartFile validates a stored file, indexes its records and hands out typed copies of them.
//
// File: "ZANRST\0\0", int32 version 1, the records, "END!", uint64 hash of everything before it.
// Record: uint32 name length, name bytes, uint8 type code, uint64 payload length, payload.
// All integers are little-endian.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/hysteresis.hpp"

namespace zan {

// Payload forms of the record type codes.
inline constexpr std::uint8_t kRestartDoubles = 1;   // array of doubles; a scalar is one element
inline constexpr std::uint8_t kRestartBytes = 2;     // raw bytes
inline constexpr std::uint8_t kRestartInts = 3;      // array of signed 64-bit integers
inline constexpr std::uint8_t kRestartText = 4;      // characters without terminator
inline constexpr std::uint8_t kRestartElements = 5;  // uint64 element size, then the elements

inline constexpr std::int32_t kRestartFormatVersion = 1;

using RestartBuffer = std::vector<std::uint8_t>;

// One record as read: its type code and its payload bytes exactly as stored.
struct RestartRecord {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> payload;
};

// Appends one record: name length, name, type code, `length`, then `length` bytes from `data`.
void appendRestartRecord(RestartBuffer& buffer, std::string_view name, std::uint8_t type, const void* data,
                         std::size_t length);

// Typed forms of appendRestartRecord.
void appendRestartDoubles(RestartBuffer& buffer, std::string_view name, const std::vector<double>& values);
void appendRestartInts(RestartBuffer& buffer, std::string_view name, const std::vector<std::int64_t>& values);
void appendRestartText(RestartBuffer& buffer, std::string_view name, std::string_view text);

// A type-5 record: the element size word followed by the elements' bytes.
template <class T>
void appendRestartElements(RestartBuffer& buffer, std::string_view name, const std::vector<T>& elements) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::vector<std::uint8_t> data(8 + sizeof(T) * elements.size());
    const std::uint64_t size = sizeof(T);
    for (int i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (!elements.empty()) std::memcpy(data.data() + 8, elements.data(), sizeof(T) * elements.size());
    appendRestartRecord(buffer, name, kRestartElements, data.data(), data.size());
}

// Writes a map as the record pair name + ".keys" (each key followed by a newline, ascending order)
// and name + ".values" (per key its value count as a double, then the values); also when empty.
void appendRestartMap(RestartBuffer& buffer, std::string_view name,
                      const std::map<std::string, std::vector<double>>& map);

// Stores the buffer as a complete restart file at `path`: written under a unique temporary name in
// the same folder, synced, then renamed over `path`. Throws std::runtime_error on failure; the old
// file at `path` is then untouched.
void writeRestartFile(const RestartBuffer& buffer, const std::string& path);

// The file hash: FNV-1a 64 with the suite's own start value. A hash over several pieces passes the
// hash of the pieces before as `start`.
inline constexpr std::uint64_t kRestartHashStart = 0x14650fb0739d0383ULL;
std::uint64_t restartHash(const std::uint8_t* data, std::size_t size,
                          std::uint64_t start = kRestartHashStart);

// Splits at each newline; no element for an empty text or for a final newline.
std::vector<std::string> splitLines(std::string_view text);

// Refuses a restart path that is not a regular file or does not start as a restart file, reading no
// more than the header: throws "restart file PATH: <reason>" (or "cannot open restart file PATH:
// <reason>").
void checkRestartPath(const std::string& path);

// A validated restart file with its record index; read-only after construction.
class RestartFile {
  public:
    // Reads and checks the whole file; throws std::runtime_error naming the fault.
    explicit RestartFile(std::string path);
    // The records of a restart buffer (as writers append them, without the file's header and
    // trailer), checked as a file's are; `path` names them in messages. Over ranks each rank reads
    // its share of the file that rank 0 read so.
    RestartFile(std::string path, const RestartBuffer& records);

    // Every record as a writer's buffer holds them (in the order of their names).
    RestartBuffer recordBuffer() const;

    const std::string& path() const { return path_; }

    // Throws std::runtime_error "restart file " + path + ": " + message.
    [[noreturn]] void fail(const std::string& message) const;

    bool has(const std::string& name) const { return records_.count(name) != 0; }

    // The record of that name, which must have that type code.
    const RestartRecord& record(const std::string& name, std::uint8_t type) const;
    // A type-1 or type-3 array as bit copies in 64-bit words.
    std::vector<std::uint64_t> getWords(const std::string& name, std::uint8_t type) const;
    std::vector<double> getDoubles(const std::string& name) const;
    double getDouble(const std::string& name) const;
    std::int64_t getInt(const std::string& name) const;
    std::string getString(const std::string& name) const;
    std::vector<HysteresisState> getHysteresisStates(const std::string& name) const;
    // A type-5 record of 32-bit signed integers (appendRestartElements of std::int32_t).
    std::vector<std::int32_t> getInt32Elements(const std::string& name) const;
    // The map stored by appendRestartMap under `name`.
    std::map<std::string, std::vector<double>> getDoubleMap(const std::string& name) const;
    // A type-1 record into `values`, whose size must equal the record's element count.
    void readDoublesInto(const std::string& name, std::vector<double>& values) const;

  private:
    // Indexes the records in data[begin, end); every length is checked against the bytes left.
    void indexRecords(const std::uint8_t* data, std::size_t begin, std::size_t end);

    std::string path_;
    std::map<std::string, RestartRecord> records_;
};

}  // namespace zan
