/*
 * Locks a run's output prefix, opens restart files, and converts restart records between the form
 * of a one-rank run and the pieces the ranks hold. Over ranks, open has rank 0 read the file and
 * rankRestartBuffer cut it into buffers with local cell indices; wholeRestartBuffer does the
 * reverse and leaves the merged buffer on rank 0. Both split the bytes into named records and
 * treat them by kind: per-cell values, wells, well-keyed rules, aquifer connections, the cell
 * count, and the rest as they are. Both are collective, so the ranks must make the same parallel
 * calls in the same order.
 */
#include "sim/restart_session.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "parallel/gather.hpp"
#include "parallel/rank_domain.hpp"
#include "parallel/ranks.hpp"

namespace zan {

// An empty prefix means nothing to lock: it returns before the collective call, so the ranks must
// agree on whether the prefix is empty.
void RestartSession::claim(const std::string& prefix) {
    if (prefix.empty()) return;
    // Over ranks rank 0, which writes the files, holds the lock; its failure stops every rank.
    parallel::onRankZero([&] {
        // The lock comes before the clean-up: if taking it throws, the temp files under this
        // prefix are left alone, since they may belong to the run that holds it.
        outputLock = std::make_unique<OutputLock>(prefix);
        removeStaleTempFiles(prefix);
    });
}

// outputLock is null where claim built none, as on ranks other than 0 or after an empty prefix, so
// the call does nothing there.
void RestartSession::release() {
    if (outputLock) outputLock->release();
}

// With no domain or a single rank the file is read directly; otherwise every rank must make this
// call together. The returned reference points into restartReader, so the next open makes it
// invalid.
const RestartFile& RestartSession::open(const std::string& path, const parallel::RankDomain* domain) {
    if (domain == nullptr || domain->ranks <= 1) {
        restartReader = std::make_unique<RestartFile>(path);
        return *restartReader;
    }
    // Filled on rank 0 and left empty on the others, which is enough because rankRestartBuffer
    // reads its first argument on rank 0 alone.
    RestartBuffer whole;
    parallel::onRankZero([&] { whole = RestartFile(path).recordBuffer(); });
    RestartBuffer mine;
    // The conversion works on bytes and does not know the path, so it is added to the message
    // here.
    try {
        mine = rankRestartBuffer(whole, *domain);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("restart file " + path + ": " + e.what());
    }
    // Swapping with an empty buffer gives the memory back at once, where clear() would keep the
    // capacity. Rank 0 thus does not hold the whole file while its own part is read.
    RestartBuffer().swap(whole);
    restartReader = std::make_unique<RestartFile>(path, mine);
    return *restartReader;
}

// Returns true on the first call and false on later ones; the flag lasts as long as the session
// object.
bool RestartSession::warnOnce() {
    const bool first = !restartWarned;
    restartWarned = true;
    return first;
}

// This list decides which records are gathered and scattered cell by cell. A per-cell record whose
// name is absent here would be handled as common to all ranks: rank 0's local values would be
// written as the whole grid's, and on reading every rank would get the whole-grid values.
bool restartCellRecord(const std::string& name) {
    static const char* const names[] = {
        "model.x",        "model.state",   "fluid.cache",    "model.hyst",        "model.rockLowest",
        "sim.rsRef",      "sim.rvRef",     "model.adsHist",  "model.surfAdsHist", "model.alkHist",
        "model.gmA",      "model.gmB",     "model.poroFac",  "model.permFac",     "model.poroNext",
        "model.permNext", "model.meorVel", "model.meorPHist"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

namespace {

// One record taken out of a buffer. In the bytes it is a 4-byte name length, the name, a type
// byte, an 8-byte payload length and the payload. The payload here is a copy, so cell indices can
// be rewritten without touching the source buffer.
struct BufferRecord {
    std::string name;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> payload;
};

// Also serves as a marker: throwAnyFault looks for it at the start of a message to avoid adding it
// twice.
constexpr const char* kOverRanks = "restart records over ranks: ";

[[noreturn]] void failOverRanks(const std::string& what) {
    throw std::runtime_error(kOverRanks + what);
}

// Builds the value byte by byte, lowest first, so the result does not depend on the machine's byte
// order. The bytes 01 02 00 00 give 1 + 2 * 256 = 513. The caller must have checked that the bytes
// are there, and bytes may be at most 8.
std::uint64_t readLe(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// Writes 8 bytes whatever the value, the counterpart of readLe(p, 8).
void putLe(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The records of a buffer in their order; every length is checked against what is left.
std::vector<BufferRecord> parseRecords(const std::uint8_t* data, std::size_t size) {
    std::vector<BufferRecord> out;
    std::size_t at = 0;
    while (at < size) {
        // The checks compare with size - at, which cannot wrap because at stays at or below size;
        // adding a length read from the file to at could overflow and pass.
        if (size - at < 4) failOverRanks("a record's name length is cut off");
        const std::uint64_t nameLength = readLe(data + at, 4);
        at += 4;
        // The 9 are the type byte and the 8 bytes of payload length. For a record named "perfs"
        // the fixed part is 4 + 5 + 9 = 18 bytes before the payload starts. The name length has 32
        // bits, so this sum does not overflow in 64.
        if (size - at < nameLength + 9) failOverRanks("a record is cut off");
        BufferRecord r;
        r.name.assign(reinterpret_cast<const char*>(data + at), static_cast<std::size_t>(nameLength));
        at += static_cast<std::size_t>(nameLength);
        r.type = data[at++];
        const std::uint64_t length = readLe(data + at, 8);
        at += 8;
        if (size - at < length) failOverRanks("record " + r.name + " is cut off");
        r.payload.assign(data + at, data + at + length);
        at += static_cast<std::size_t>(length);
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<BufferRecord> parseRecords(const RestartBuffer& buffer) {
    return parseRecords(buffer.data(), buffer.size());
}

void appendRecord(RestartBuffer& buffer, const BufferRecord& r) {
    appendRestartRecord(buffer, r.name, r.type, r.payload.data(), r.payload.size());
}

// The bytes before a per-cell record's cell values: the element size word of an element record.
std::size_t prefixBytes(const BufferRecord& r) {
    // The minimum keeps the prefix within a payload shorter than 8 bytes, so callers can subtract
    // it from the payload size without wrapping below zero.
    return r.type == kRestartElements ? std::min<std::size_t>(8, r.payload.size()) : 0;
}

// Per-cell bytes as whole doubles per cell (the bits as they are), and back.
std::vector<double> packCells(const std::uint8_t* bytes, std::size_t cells, std::size_t width) {
    // Rounds up to whole doubles: a width of 12 bytes takes 2 words, with the last 4 bytes of each
    // cell left zero. The doubles are only containers that the gather and scatter can carry, so
    // their numeric value means nothing.
    const std::size_t words = (width + 7) / 8;
    std::vector<double> out(cells * words, 0.0);
    for (std::size_t c = 0; c < cells; ++c) std::memcpy(out.data() + c * words, bytes + c * width, width);
    return out;
}

std::vector<std::uint8_t> unpackCells(const std::vector<double>& packed, std::size_t width) {
    const std::size_t words = (width + 7) / 8;
    // The cell count is derived from the packed size, and a width of 0 gives no words, so the
    // division is guarded. The padding added by packCells is dropped in the copy below.
    const std::size_t cells = words == 0 ? 0 : packed.size() / words;
    std::vector<std::uint8_t> out(cells * width);
    for (std::size_t c = 0; c < cells; ++c)
        std::memcpy(out.data() + c * width, packed.data() + c * words, width);
    return out;
}

// The first fault any rank found, thrown on every rank.
void throwAnyFault(const std::string& fault) {
    // Collective: every rank has to come here, with an empty string when it has no fault. A rank
    // that threw on its own instead would leave the others waiting in their next parallel call.
    const std::string first = parallel::firstFault(fault);
    if (first.empty()) return;
    // Faults caught from failOverRanks already carry the prefix, while those put together as plain
    // text in the conversions get it below.
    if (first.rfind(kOverRanks, 0) == 0) throw std::runtime_error(first);
    failOverRanks(first);
}

// Splits "well.3.state" into index 3 and suffix "state"; the suffix runs to the end, further dots
// included. "wells.names" fails at the fifth character, and "well..x" or "well.a.x" have no
// number. When it returns false the outputs keep their old values.
bool parseWellRecordName(const std::string& name, std::size_t& index, std::string& suffix) {
    if (name.rfind("well.", 0) != 0) return false;
    const std::size_t dot = name.find('.', 5);
    if (dot == std::string::npos || dot == 5) return false;
    const std::string digits = name.substr(5, dot - 5);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    index = static_cast<std::size_t>(std::stoull(digits));
    suffix = name.substr(dot + 1);
    return true;
}

std::vector<std::string> textLines(const BufferRecord& r) {
    return splitLines(std::string_view(reinterpret_cast<const char*>(r.payload.data()), r.payload.size()));
}

// A well's records under their suffixes ("state", "perfs", ...), in their order.
struct WellRecords {
    std::string name;
    // The well's number is not kept: it is the place in the list, given anew by appendWells, so
    // lists can be filtered, joined and sorted freely.
    std::vector<BufferRecord> records;
};

// The wells of a buffer's "wells.names" and "well.<i>.*" records.
std::vector<WellRecords> wellsOf(const std::vector<BufferRecord>& records) {
    // Names are collected in a first pass, so a "well.<i>.*" record is matched even if it stands
    // before "wells.names" in the buffer.
    std::vector<WellRecords> wells;
    for (const BufferRecord& r : records)
        if (r.name == "wells.names")
            for (const std::string& name : textLines(r)) wells.push_back({name, {}});
    for (const BufferRecord& r : records) {
        std::size_t index = 0;
        std::string suffix;
        if (!parseWellRecordName(r.name, index, suffix)) continue;
        // The index comes from the record's name, so it is checked before it is used on the list.
        if (index >= wells.size()) failOverRanks("record " + r.name + " names no well of wells.names");
        wells[index].records.push_back({suffix, r.type, r.payload});
    }
    return wells;
}

// The perforated cells of a well's "perfs" record (cell, head pairs) mapped by `map`; false when a
// cell has no image.
template <class Map>
bool mapPerforations(WellRecords& w, const Map& map) {
    for (BufferRecord& r : w.records) {
        if (r.name != "perfs" || r.type != kRestartDoubles) continue;
        const std::size_t n = r.payload.size() / 8;
        // Steps over pairs: even places hold the cell, odd places the head, which stays as it is.
        // With a map that sends 7 to 31, the pair (7, 2500) becomes (31, 2500).
        for (std::size_t k = 0; k < n; k += 2) {
            double cell = 0.0;
            // The payload is a byte array holding doubles, so values go through memcpy rather than
            // a cast pointer.
            std::memcpy(&cell, r.payload.data() + 8 * k, 8);
            const auto image = map(cell);
            // Pairs before this one are already rewritten, so after false the well's records are a
            // mix of old and new indices and must not be used.
            if (image < 0) return false;
            cell = static_cast<double>(image);
            std::memcpy(r.payload.data() + 8 * k, &cell, 8);
        }
    }
    return true;
}

// The well records of `wells` in a buffer: "wells.names", then per well "well.<i>.<suffix>".
void appendWells(RestartBuffer& out, const std::vector<WellRecords>& wells) {
    std::string names;
    for (const WellRecords& w : wells) names += w.name + "\n";
    // Written even for an empty list, so a rank without wells still has the record.
    appendRestartText(out, "wells.names", names);
    // Numbers follow the list, not the source: if a rank holds only the file's "well.2", it is
    // written here as "well.0", in step with its line in "wells.names".
    for (std::size_t i = 0; i < wells.size(); ++i)
        for (const BufferRecord& r : wells[i].records)
            appendRestartRecord(out, "well." + std::to_string(i) + "." + r.name, r.type, r.payload.data(),
                                r.payload.size());
}

// One well as bytes (its name record, then its records) for the trip to other ranks.
std::string packWellRecords(const WellRecords& w) {
    RestartBuffer b;
    // The name goes first because unpackWellRecords takes the first record as the name and the
    // rest as the well's records.
    appendRestartText(b, "name", w.name);
    for (const BufferRecord& r : w.records) appendRecord(b, r);
    return std::string(b.begin(), b.end());
}

WellRecords unpackWellRecords(const std::string& bytes) {
    std::vector<BufferRecord> records =
        parseRecords(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (records.empty() || records[0].name != "name") failOverRanks("a well's records lost their name");
    WellRecords w;
    w.name.assign(records[0].payload.begin(), records[0].payload.end());
    w.records.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
    return w;
}

// Callers pass the whole active count when gathering and the local count when cutting, since the
// record must agree with the length of the per-cell records beside it.
BufferRecord cellCountRecord(std::int64_t cells) {
    BufferRecord r{"model.cells", kRestartInts, {}};
    putLe(r.payload, static_cast<std::uint64_t>(cells));
    return r;
}

// The well rules' records, per well of the rank that holds it, keyed by the well's name: maps (their
// ".keys" and ".values" records) and texts of name and value lines, in the order they are written.
struct WellKeyedRecord {
    const char* name;
    bool map;
};
// The merged records are written in the order of this table. A rule record keyed by well but not
// listed here would be passed on as a common one: rank 0's wells alone in the whole file, and
// every well's entries on every rank.
constexpr WellKeyedRecord kWellKeyed[] = {{"sim.ruleShut", true},   {"sim.ruleShutKeys", false},
                                          {"sim.ruleClosed", true}, {"sim.ruleClosedKeys", false},
                                          {"sim.ruleTests", true},  {"sim.injMax", true},
                                          {"sim.ruleLimits", true}};

// For a map the bare name does not match: "sim.injMax.keys" is accepted, "sim.injMax" is not. For
// a text record it is the bare name that counts.
bool wellKeyedRecord(const std::string& name) {
    for (const WellKeyedRecord& r : kWellKeyed) {
        const std::string base = r.name;
        if (r.map ? name == base + ".keys" || name == base + ".values" : name == base) return true;
    }
    return false;
}

// The well-keyed records of several buffers as one, each well once (the first buffer that names it),
// only the wells `keep` accepts; a record none of them holds stays out.
RestartBuffer mergeWellKeyed(const std::vector<RestartBuffer>& parts,
                             const std::function<bool(const std::string&)>& keep) {
    RestartBuffer out;
    try {
        std::vector<RestartFile> files;
        for (const RestartBuffer& part : parts) files.emplace_back("records", part);
        for (const WellKeyedRecord& r : kWellKeyed) {
            const std::string name = r.name;
            // Notes whether some buffer has the record, apart from whether any well was kept. A
            // record that is present but ends up with no wells is written empty, and one that is
            // absent everywhere is not created.
            bool held = false;
            if (r.map) {
                std::map<std::string, std::vector<double>> merged;
                for (const RestartFile& f : files) {
                    if (!f.has(name + ".keys")) continue;
                    held = true;
                    for (auto& [well, values] : f.getDoubleMap(name))
                        if (keep(well)) merged.emplace(well, std::move(values));
                }
                if (held) appendRestartMap(out, name, merged);
                continue;
            }
            // By well name, as a run of one rank writes them from its maps.
            std::map<std::string, std::string> named;
            for (const RestartFile& f : files) {
                if (!f.has(name)) continue;
                held = true;
                const std::vector<std::string> lines = splitLines(f.getString(name));
                // Lines come in pairs of well and value, so the index moves by two; a last name
                // without a value line is dropped. emplace keeps the first entry for a well that
                // occurs again.
                for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
                    if (keep(lines[i])) named.emplace(lines[i], lines[i + 1]);
            }
            std::string text;
            for (const auto& [well, value] : named) text += well + "\n" + value + "\n";
            if (held) appendRestartText(out, name, text);
        }
    } catch (const std::runtime_error& e) {
        failOverRanks(std::string("the well rules' records: ") + e.what());
    }
    return out;
}

// The well-keyed records of `records` as a buffer of their own.
RestartBuffer wellKeyedOf(const std::vector<BufferRecord>& records) {
    RestartBuffer out;
    for (const BufferRecord& r : records)
        if (wellKeyedRecord(r.name)) appendRecord(out, r);
    return out;
}

// The analytic aquifers' connections ("model.aquifer": per connection its cell as a little-endian
// int32 first, its aquifer number next) and their clock ("model.aqTime"). Each rank holds the
// connections of its own cells; the file of a run of one rank holds them all.
constexpr const char* kAquiferRecord = "model.aquifer";
constexpr const char* kAquiferTime = "model.aqTime";

// The connections as raw bytes, end to end. Only the two leading 4-byte words of each, cell and
// aquifer number, are interpreted; the rest is carried along unchanged, so this code does not
// depend on the element's other fields.
struct AquiferElements {
    std::size_t size = 0;  // bytes per connection
    std::vector<std::uint8_t> bytes;
    std::size_t count() const { return size == 0 ? 0 : bytes.size() / size; }
    // at is a byte offset inside the connection: 0 for the cell, 4 for the aquifer. With 24 bytes
    // per connection, word(2, 4) reads bytes 52 to 55. Neither i nor at is checked.
    std::int32_t word(std::size_t i, std::size_t at) const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(readLe(bytes.data() + i * size + at, 4)));
    }
    void setCell(std::size_t i, std::int32_t cell) {
        const auto v = static_cast<std::uint32_t>(cell);
        for (int b = 0; b < 4; ++b)
            bytes[i * size + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
    }
};

AquiferElements aquiferElements(const BufferRecord& r) {
    if (r.type != kRestartElements || r.payload.size() < 8)
        failOverRanks(std::string("record ") + kAquiferRecord + " has an unexpected layout");
    AquiferElements e;
    e.size = static_cast<std::size_t>(readLe(r.payload.data(), 8));
    e.bytes.assign(r.payload.begin() + 8, r.payload.end());
    // Each connection must hold at least the two words read through word(), and the bytes must
    // make a whole number of connections. The size test stands first, so the remainder is not
    // taken by zero.
    if (e.size < 8 || e.bytes.size() % e.size != 0)
        failOverRanks(std::string("record ") + kAquiferRecord + " has an unexpected layout");
    return e;
}

// The reverse of aquiferElements. Without connections the payload is just the 8-byte size word,
// which rankRestartBuffer uses to recognise an empty record.
BufferRecord aquiferRecord(const AquiferElements& e) {
    BufferRecord r{kAquiferRecord, kRestartElements, {}};
    putLe(r.payload, e.size);
    r.payload.insert(r.payload.end(), e.bytes.begin(), e.bytes.end());
    return r;
}

// This rank's aquifer records with every connection's cell as its whole-grid active index, packed
// for the trip to rank 0; empty without them. Throws for a connection on a cell the rank does not own.
std::string packRankAquifers(const std::vector<BufferRecord>& records, const parallel::RankDomain& domain) {
    RestartBuffer out;
    for (const BufferRecord& r : records) {
        if (r.name == kAquiferTime) appendRecord(out, r);
        if (r.name != kAquiferRecord) continue;
        AquiferElements e = aquiferElements(r);
        for (std::size_t i = 0; i < e.count(); ++i) {
            const std::int32_t cell = e.word(i, 0);
            // Own cells come first in localToWhole, so an index below owned is an own cell and one
            // from owned upwards is a ghost, which belongs to another rank.
            if (cell < 0 || cell >= domain.owned)
                failOverRanks("an aquifer connection of rank " + std::to_string(domain.rank) +
                              " is not on one of its own cells");
            e.setCell(i, domain.localToWhole[static_cast<std::size_t>(cell)]);
        }
        appendRecord(out, aquiferRecord(e));
    }
    return std::string(out.begin(), out.end());
}

// Rank 0: the aquifer records of every rank (packRankAquifers) as a run of one rank holds them, the
// connections by aquifer and whole cell (a cell's connections to one aquifer in their rank's order),
// the clock of the first rank that has one; none when no rank has connections.
std::vector<BufferRecord> wholeAquifers(const std::vector<std::string>& parts) {
    AquiferElements all;
    std::vector<BufferRecord> out;
    bool any = false;
    for (const std::string& part : parts)
        for (BufferRecord& r :
             parseRecords(reinterpret_cast<const std::uint8_t*>(part.data()), part.size())) {
            if (r.name == kAquiferTime) {
                // Connections are gathered in all and enter out only at the end, so out being
                // empty here means no clock has been taken yet.
                if (out.empty()) out.push_back(std::move(r));
                continue;
            }
            const AquiferElements e = aquiferElements(r);
            // The merged record has one size word for all its connections, so parts with different
            // element sizes cannot be joined.
            if (any && e.size != all.size) failOverRanks("the ranks' aquifer connections differ in size");
            all.size = e.size;
            any = true;
            all.bytes.insert(all.bytes.end(), e.bytes.begin(), e.bytes.end());
        }
    if (!any) return out;
    // Sorts indices instead of elements, because the element size is known only at run time.
    std::vector<std::size_t> order(all.count());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Aquifer first, then cell: the (aquifer, cell) pairs (1, 40), (0, 90), (0, 12) come out
        // as (0, 12), (0, 90), (1, 40). This makes the order independent of how the cells were
        // split over the ranks, and the stable sort keeps equal pairs as they came.
        return std::pair(all.word(a, 4), all.word(a, 0)) < std::pair(all.word(b, 4), all.word(b, 0));
    });
    AquiferElements sorted{all.size, {}};
    sorted.bytes.reserve(all.bytes.size());
    for (std::size_t i : order)
        sorted.bytes.insert(sorted.bytes.end(), all.bytes.begin() + static_cast<std::ptrdiff_t>(i * all.size),
                            all.bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * all.size));
    // Put in front, so the connections precede the clock.
    out.insert(out.begin(), aquiferRecord(sorted));
    return out;
}

// The connections of the whole file's aquifer record on this rank's own cells, their cells as local
// indices, in the file's order.
BufferRecord rankAquifers(const BufferRecord& whole,
                          const std::unordered_map<std::int32_t, std::int32_t>& local,
                          const parallel::RankDomain& domain) {
    const AquiferElements all = aquiferElements(whole);
    AquiferElements mine{all.size, {}};
    for (std::size_t i = 0; i < all.count(); ++i) {
        const auto found = local.find(all.word(i, 0));
        // Skips cells this rank does not have and also its ghosts. A ghost is owned by another
        // rank, which takes the connection, so none is held twice.
        if (found == local.end() || found->second >= domain.owned) continue;
        mine.bytes.insert(mine.bytes.end(), all.bytes.begin() + static_cast<std::ptrdiff_t>(i * all.size),
                          all.bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * all.size));
        // The bytes were copied with the whole-grid index in them; the connection just added, the
        // last one, gets its local index here.
        mine.setCell(mine.count() - 1, found->second);
    }
    return aquiferRecord(mine);
}

}  // namespace

// Collective; rank 0 gets the whole buffer and the others an empty one. Wells follow wellOrder,
// and those it does not name come after them. Errors found on one rank are held in fault until the
// next throwAnyFault, so that all ranks stop at the same point.
RestartBuffer wholeRestartBuffer(const RestartBuffer& local, const parallel::RankDomain& domain,
                                 const std::vector<std::string>& wellOrder) {
    std::string fault;
    std::vector<BufferRecord> records;
    try {
        records = parseRecords(local);
    } catch (const std::runtime_error& e) {
        fault = e.what();
    }
    throwAnyFault(fault);
    // Counts own cells and ghosts, as the per-cell records do; only the first owned entries are
    // gathered.
    const std::size_t localCells = domain.localToWhole.size();
    const auto owned = static_cast<std::size_t>(domain.owned);

    // The names of the per-cell records, the same list on every rank.
    std::string cellNames;
    for (const BufferRecord& r : records)
        if (restartCellRecord(r.name)) cellNames += r.name + "\n";
    // The loop below makes parallel calls for each per-cell record in turn, so a rank with another
    // list or order would pair its data with a different record.
    if (!parallel::allRanks(parallel::broadcastText(cellNames) == cellNames))
        failOverRanks("the ranks hold different per-cell records");

    std::map<std::string, std::vector<std::uint8_t>> wholeCells;  // rank 0: per-cell record, whole
    for (const BufferRecord& r : records) {
        if (!restartCellRecord(r.name)) continue;
        const std::size_t prefix = prefixBytes(r);
        const std::size_t bytes = r.payload.size() - prefix;
        std::string fault;
        if (localCells == 0 || bytes % localCells != 0)
            fault = "record " + r.name + ": " + std::to_string(bytes) + " bytes for " +
                    std::to_string(localCells) + " cells on rank " + std::to_string(domain.rank);
        // Width is bytes per local cell: with 40 own cells and 10 ghosts, 1200 bytes give 24. The
        // -1 just fills the variable on a faulty rank, as throwAnyFault ends the run before it is
        // used.
        const double width = fault.empty() ? static_cast<double>(bytes / localCells) : -1.0;
        throwAnyFault(fault);
        // The largest and smallest width are equal exactly when all ranks agree, so two reductions
        // replace a gather of every width.
        if (parallel::maxOverRanks(width) != parallel::minOverRanks(width))
            failOverRanks("record " + r.name + " has another width per cell on some rank");
        const auto w = static_cast<std::size_t>(width);
        // With no cell bytes there is nothing to gather; the record has no entry in wholeCells and
        // the last branch of the final loop copies rank 0's as it is.
        if (w == 0) continue;
        // Packs own cells only, dropping the ghosts at the end, so each whole-grid cell comes from
        // the rank that owns it.
        const std::vector<double> packed = packCells(r.payload.data() + prefix, owned, w);
        const std::vector<double> whole =
            parallel::gatherCells(packed, static_cast<int>((w + 7) / 8), domain);
        if (domain.rank == 0) wholeCells[r.name] = unpackCells(whole, w);
    }

    // Every rank's wells, their perforated cells as whole indices.
    std::vector<WellRecords> mine = wellsOf(records);
    std::vector<std::string> packed;
    fault.clear();
    for (WellRecords& w : mine) {
        const bool mapped = mapPerforations(w, [&](double cell) -> std::int64_t {
            // Written as a negated comparison so that NaN is refused as well, before the value is
            // turned into an index.
            if (!(cell >= 0.0) || cell >= static_cast<double>(localCells)) return -1;
            return domain.localToWhole[static_cast<std::size_t>(cell)];
        });
        // The first fault is kept and the loop goes on, so the rank still reaches the shared
        // throwAnyFault below.
        if (!mapped && fault.empty()) fault = "well " + w.name + ": a perforated cell is not on its rank";
        packed.push_back(packWellRecords(w));
    }
    throwAnyFault(fault);
    const std::vector<std::string> allWells = parallel::allGather(packed);
    // Each rank's well rules hold its own wells.
    const RestartBuffer keyed = wellKeyedOf(records);
    std::vector<RestartBuffer> keyedParts;
    for (const std::string& part :
         parallel::allGather(std::vector<std::string>{std::string(keyed.begin(), keyed.end())}))
        keyedParts.emplace_back(part.begin(), part.end());
    fault.clear();
    std::string aquifers;
    try {
        aquifers = packRankAquifers(records, domain);
    } catch (const std::runtime_error& e) {
        fault = e.what();
    }
    throwAnyFault(fault);
    const std::vector<std::string> aquiferParts = parallel::allGather(std::vector<std::string>{aquifers});
    std::vector<BufferRecord> wholeAquiferRecords;
    fault.clear();
    // Only rank 0 merges, but all ranks take part in the fault check after it, so a merge error
    // reaches them too.
    if (domain.rank == 0) try {
            wholeAquiferRecords = wholeAquifers(aquiferParts);
        } catch (const std::runtime_error& e) {
            fault = e.what();
        }
    throwAnyFault(fault);
    // The parallel calls are finished here; what follows works on data rank 0 already holds.
    if (domain.rank != 0) return {};
    // Hands out a merged record and removes it from the list, so whatever is left after the main
    // loop is what rank 0's own records had no place for.
    const auto takeAquiferRecord = [&](const std::string& name) -> std::optional<BufferRecord> {
        for (auto r = wholeAquiferRecords.begin(); r != wholeAquiferRecords.end(); ++r)
            if (r->name == name) {
                BufferRecord taken = std::move(*r);
                wholeAquiferRecords.erase(r);
                return taken;
            }
        return std::nullopt;
    };

    std::vector<WellRecords> wells;
    for (const std::string& bytes : allWells) wells.push_back(unpackWellRecords(bytes));
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < wellOrder.size(); ++i) position.emplace(wellOrder[i], i);
    const auto key = [&](const WellRecords& w) {
        const auto p = position.find(w.name);
        // A well missing from wellOrder gets a key past the last position and sorts behind the
        // known ones; among such wells the stable sort keeps the gathered order.
        return p == position.end() ? wellOrder.size() : p->second;
    };
    std::stable_sort(wells.begin(), wells.end(),
                     [&](const WellRecords& a, const WellRecords& b) { return key(a) < key(b); });

    RestartBuffer out;
    std::size_t index = 0;
    std::string suffix;
    bool keyedDone = false;
    // Rank 0's records set the order of the whole buffer, and each is replaced by its merged form
    // in its own place.
    for (const BufferRecord& r : records) {
        // Rank 0's own well records are skipped, because appendWells writes those of all wells at
        // "wells.names" under new numbers.
        if (parseWellRecordName(r.name, index, suffix)) continue;
        if (wellKeyedRecord(r.name)) {
            // The first well-keyed record stands for the whole group: all of them are written here
            // and the later ones skipped, or they would appear twice.
            if (!keyedDone) {
                const RestartBuffer merged =
                    mergeWellKeyed(keyedParts, [](const std::string&) { return true; });
                out.insert(out.end(), merged.begin(), merged.end());
            }
            keyedDone = true;
        } else if (r.name == "wells.names") {
            appendWells(out, wells);
        } else if (r.name == kAquiferRecord || r.name == kAquiferTime) {
            if (const std::optional<BufferRecord> whole = takeAquiferRecord(r.name))
                appendRecord(out, *whole);
        } else if (r.name == "model.cells" && r.type == kRestartInts) {
            appendRecord(out, cellCountRecord(domain.wholeActiveCount));
        } else if (restartCellRecord(r.name) && wholeCells.count(r.name)) {
            BufferRecord whole{r.name, r.type, {}};
            // Keeps the element size word in front of the gathered cells; for other record types
            // the prefix is empty.
            whole.payload.assign(r.payload.begin(),
                                 r.payload.begin() + static_cast<std::ptrdiff_t>(prefixBytes(r)));
            const std::vector<std::uint8_t>& cells = wholeCells[r.name];
            whole.payload.insert(whole.payload.end(), cells.begin(), cells.end());
            appendRecord(out, whole);
        } else {
            appendRecord(out, r);
        }
    }
    // The aquifer records of other ranks' connections when rank 0 has none.
    for (const BufferRecord& r : wholeAquiferRecords) appendRecord(out, r);
    return out;
}

// Collective, and the counterpart of wholeRestartBuffer: whole-grid indices become local ones, and
// every rank, rank 0 included, gets a buffer of its own. whole is read on rank 0 only.
RestartBuffer rankRestartBuffer(const RestartBuffer& whole, const parallel::RankDomain& domain) {
    // Rank 0 sends every record but the per-cell ones whole; of those it sends the width per cell
    // (and an element record's size word), and each rank's cells follow by a scatter.
    std::string fault;
    std::vector<BufferRecord> records;
    RestartBuffer meta;
    std::vector<std::size_t> widths;
    if (domain.rank == 0) {
        try {
            records = parseRecords(whole);
            const auto cells = static_cast<std::size_t>(domain.wholeActiveCount);
            for (const BufferRecord& r : records) {
                if (!restartCellRecord(r.name)) {
                    appendRecord(meta, r);
                    continue;
                }
                const std::size_t prefix = prefixBytes(r);
                const std::size_t bytes = r.payload.size() - prefix;
                // An empty record is accepted for any cell count; otherwise the bytes must divide
                // evenly. With 1000 active cells, 24000 bytes give a width of 24.
                if (bytes != 0 && (cells == 0 || bytes % cells != 0))
                    failOverRanks("record " + r.name + ": " + std::to_string(bytes) + " bytes for " +
                                  std::to_string(cells) + " cells of the whole grid");
                BufferRecord m{r.name, r.type, {}};
                // The width goes first, then the element size word if there is one. An element
                // record thus travels as 16 bytes and any other per-cell record as 8.
                putLe(m.payload, cells == 0 ? 0 : bytes / cells);
                m.payload.insert(m.payload.end(), r.payload.begin(),
                                 r.payload.begin() + static_cast<std::ptrdiff_t>(prefix));
                appendRecord(meta, m);
            }
        } catch (const std::runtime_error& e) {
            fault = e.what();
        }
    }
    throwAnyFault(fault);
    // All ranks parse the same text, so they walk the same records in the same order and their
    // scatter calls below match.
    const std::string metaText = parallel::broadcastText(std::string(meta.begin(), meta.end()));
    const std::vector<BufferRecord> header =
        parseRecords(reinterpret_cast<const std::uint8_t*>(metaText.data()), metaText.size());

    const std::size_t localCells = domain.localToWhole.size();
    // Ghosts are included, so a perforation on a ghost cell can still be mapped; the aquifer code
    // excludes them itself by comparing with owned.
    std::unordered_map<std::int32_t, std::int32_t> local;  // whole active index -> local index
    for (std::size_t k = 0; k < localCells; ++k)
        local.emplace(domain.localToWhole[k], static_cast<std::int32_t>(k));

    // This rank's wells, in the file's order.
    std::vector<WellRecords> wells;
    fault.clear();
    for (WellRecords& w : wellsOf(header)) {
        if (std::find(domain.wells.begin(), domain.wells.end(), w.name) == domain.wells.end()) continue;
        const bool mapped = mapPerforations(w, [&](double cell) -> std::int64_t {
            // The range is tested before the cast, since converting a double outside the int32
            // range, or NaN, is undefined.
            if (!(cell >= 0.0) || cell > static_cast<double>(INT32_MAX)) return -1;
            const auto found = local.find(static_cast<std::int32_t>(cell));
            return found == local.end() ? -1 : found->second;
        });
        if (!mapped && fault.empty()) fault = "well " + w.name + ": a perforated cell is not on its rank";
        wells.push_back(std::move(w));
    }
    throwAnyFault(fault);

    // Settled before the main loop, because the clock record depends on it too and may come before
    // the connections in the file.
    std::optional<BufferRecord> aquifers;
    for (const BufferRecord& m : header)
        if (m.name == kAquiferRecord) {
            aquifers = rankAquifers(m, local, domain);
            // At most 8 bytes means the size word alone, so no connection lies on this rank; with
            // the reset, neither the connections nor the clock are written.
            if (aquifers->payload.size() <= 8) aquifers.reset();
        }

    RestartBuffer out;
    std::size_t index = 0;
    std::string suffix;
    bool keyedDone = false;
    for (const BufferRecord& m : header) {
        if (parseWellRecordName(m.name, index, suffix)) continue;
        if (wellKeyedRecord(m.name)) {
            // The well rules' records of this rank's wells.
            if (!keyedDone) {
                const RestartBuffer mine =
                    mergeWellKeyed({wellKeyedOf(header)}, [&](const std::string& well) {
                        return std::find(domain.wells.begin(), domain.wells.end(), well) !=
                               domain.wells.end();
                    });
                out.insert(out.end(), mine.begin(), mine.end());
            }
            keyedDone = true;
            continue;
        }
        if (m.name == "wells.names") {
            appendWells(out, wells);
            continue;
        }
        if (m.name == "model.cells" && m.type == kRestartInts) {
            // Own cells and ghosts together, unlike the whole count, in which each cell counts
            // once.
            appendRecord(out, cellCountRecord(static_cast<std::int64_t>(localCells)));
            continue;
        }
        // The aquifer records only on a rank with connections of its own, as its model writes them.
        if (m.name == kAquiferRecord || m.name == kAquiferTime) {
            if (aquifers) appendRecord(out, m.name == kAquiferRecord ? *aquifers : m);
            continue;
        }
        if (!restartCellRecord(m.name)) {
            appendRecord(out, m);
            continue;
        }
        if (m.payload.size() < 8) failOverRanks("record " + m.name + " lost its width");
        // Strips the width that rank 0 put in front; what remains for r is the element size word
        // or nothing.
        const auto width = static_cast<std::size_t>(readLe(m.payload.data(), 8));
        BufferRecord r{m.name, m.type, std::vector<std::uint8_t>(m.payload.begin() + 8, m.payload.end())};
        // The width is the same on all ranks, so they all enter the scatter or all skip it.
        if (width > 0) {
            std::vector<double> packed;
            // Only rank 0 has the full values, looked up again in its parsed records; the others
            // pass an empty vector to the scatter.
            if (domain.rank == 0)
                for (const BufferRecord& full : records)
                    if (full.name == m.name) {
                        packed = packCells(full.payload.data() + prefixBytes(full),
                                           static_cast<std::size_t>(domain.wholeActiveCount), width);
                        break;
                    }
            const std::vector<double> mine =
                parallel::scatterCells(packed, static_cast<int>((width + 7) / 8), domain);
            const std::vector<std::uint8_t> bytes = unpackCells(mine, width);
            // Appended behind the element size word, which restores the layout the record has in a
            // file.
            r.payload.insert(r.payload.end(), bytes.begin(), bytes.end());
        }
        appendRecord(out, r);
    }
    return out;
}

}  // namespace zan
