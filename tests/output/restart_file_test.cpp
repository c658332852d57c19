// Restart files: round trip of every record type, the byte layout, the checks of damaged and
// truncated files, the typed accessors' refusals, and the atomic replacement of the file.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "output/output_fixtures.hpp"
#include "output/restart_file.hpp"
#include "support/error_of.hpp"
#include "support/units.hpp"

using zan::testing::kDay;

namespace zan {
namespace {

using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

using zan::testing::errorOf;

void putLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Recomputes the stored hash so that a forged change passes the checksum.
void rehash(std::vector<std::uint8_t>& bytes) {
    putLe(bytes, bytes.size() - 8, restartHash(bytes.data(), bytes.size() - 8), 8);
}

HysteresisState patternedState(std::uint8_t seed) {
    HysteresisState s{};
    auto* raw = reinterpret_cast<std::uint8_t*>(&s);
    for (std::size_t i = 0; i < sizeof s; ++i) raw[i] = static_cast<std::uint8_t>(seed + i * 7);
    return s;
}

TEST(RestartFile, RoundTripOfEveryRecordType) {
    ScratchDir dir;
    const std::string path = dir.file("run.rst");
    const double quietNan = std::bit_cast<double>(0x7ff8000000000123ULL);
    const std::vector<double> doubles = {1.5, -0.0, std::numeric_limits<double>::infinity(), quietNan,
                                         1e-300};
    const std::vector<std::int64_t> ints = {-1, 0, std::numeric_limits<std::int64_t>::max(),
                                            std::numeric_limits<std::int64_t>::min()};
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 255, 0};
    const std::string text("two\nlines\0and a zero", 20);
    const std::vector<HysteresisState> states = {patternedState(3), patternedState(90)};
    const std::map<std::string, std::vector<double>> map = {{"G1", {0.25, 0.75}}, {"G2", {}}, {"", {9.0}}};

    RestartBuffer buf;
    appendRestartDoubles(buf, "model.x", doubles);
    appendRestartDoubles(buf, "sim.t", {kDay});
    appendRestartInts(buf, "sim.counters", ints);
    appendRestartInts(buf, "sim.stage", {4});
    appendRestartRecord(buf, "model.state", kRestartBytes, bytes.data(), bytes.size());
    appendRestartText(buf, "case.title", text);
    appendRestartText(buf, "case.empty", "");
    appendRestartElements(buf, "model.hyst", states);
    appendRestartMap(buf, "sim.cycY", map);
    appendRestartMap(buf, "sim.cycFeed", {});
    writeRestartFile(buf, path);

    const RestartFile f(path);
    EXPECT_EQ(f.path(), path);
    const std::vector<std::uint64_t> words = f.getWords("model.x", kRestartDoubles);
    ASSERT_EQ(words.size(), doubles.size());
    for (std::size_t i = 0; i < doubles.size(); ++i)
        EXPECT_EQ(words[i], std::bit_cast<std::uint64_t>(doubles[i])) << i;
    EXPECT_EQ(f.getDoubles("model.x")[0], 1.5);
    EXPECT_TRUE(std::signbit(f.getDoubles("model.x")[1]));
    EXPECT_EQ(f.getDouble("sim.t"), kDay);
    const std::vector<std::uint64_t> intWords = f.getWords("sim.counters", kRestartInts);
    ASSERT_EQ(intWords.size(), ints.size());
    for (std::size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(static_cast<std::int64_t>(intWords[i]), ints[i]);
    EXPECT_EQ(f.getInt("sim.stage"), 4);
    EXPECT_EQ(f.record("model.state", kRestartBytes).payload, bytes);
    EXPECT_EQ(f.getString("case.title"), text);
    EXPECT_EQ(f.getString("case.empty"), "");
    const std::vector<HysteresisState> back = f.getHysteresisStates("model.hyst");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(std::memcmp(back.data(), states.data(), 2 * sizeof(HysteresisState)), 0);
    EXPECT_EQ(f.getDoubleMap("sim.cycY"), map);
    EXPECT_TRUE(f.getDoubleMap("sim.cycFeed").empty());
    EXPECT_TRUE(f.has("sim.cycFeed.keys"));
    EXPECT_TRUE(f.has("sim.cycFeed.values"));
}

TEST(RestartFile, ByteLayoutOfAOneRecordFile) {
    ScratchDir dir;
    const std::string path = dir.file("one.rst");
    RestartBuffer buf;
    appendRestartInts(buf, "ab", {7});
    writeRestartFile(buf, path);
    const std::vector<std::uint8_t> b = readBytes(path);
    const std::vector<std::uint8_t> head = {'Z', 'A', 'N', 'R', 'S', 'T', 0, 0, 1, 0, 0, 0,  // magic, version
                                            2,   0,   0,   0,   'a', 'b', 3,                 // name, type
                                            8,   0,   0,   0,   0,   0,   0, 0,              // payload length
                                            7,   0,   0,   0,   0,   0,   0, 0,              // payload
                                            'E', 'N', 'D', '!'};
    ASSERT_EQ(b.size(), head.size() + 8);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), b.begin()));
    std::uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= static_cast<std::uint64_t>(b[head.size() + i]) << (8 * i);
    EXPECT_EQ(stored, restartHash(b.data(), b.size() - 8));
    // FNV-1a with the suite's start value and the standard 64-bit prime.
    EXPECT_EQ(restartHash(nullptr, 0), 0x14650fb0739d0383ULL);
    const std::uint8_t a = 'a';
    EXPECT_EQ(restartHash(&a, 1), 0x44bd8ad473cd9906ULL);
}

TEST(RestartFile, SmallestFileOpensWithNoRecords) {
    ScratchDir dir;
    const std::string path = dir.file("empty.rst");
    writeRestartFile({}, path);
    EXPECT_EQ(readBytes(path).size(), 24u);
    const RestartFile f(path);
    EXPECT_EQ(errorOf([&] { f.getDouble("sim.t"); }), "restart file " + path + ": record 'sim.t' missing");
}

// A valid file of two records: "sim.t" (one double) at offset 12, then "model.x" (three doubles).
std::vector<std::uint8_t> sampleFile(const ScratchDir& dir) {
    RestartBuffer buf;
    appendRestartDoubles(buf, "sim.t", {5.0});
    appendRestartDoubles(buf, "model.x", {1.0, 2.0, 3.0});
    writeRestartFile(buf, dir.file("base.rst"));
    return readBytes(dir.file("base.rst"));
}

TEST(RestartFile, DamagedFilesAreRejectedWithTheirFault) {
    ScratchDir dir;
    const std::vector<std::uint8_t> base = sampleFile(dir);
    const std::size_t sizeField = 12 + 4 + 5 + 1;  // payload length of "sim.t"
    const std::size_t end = base.size() - 12;      // trailer offset
    using Bytes = std::vector<std::uint8_t>;
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
        std::string message;
    };
    const std::vector<Damage> damages = {
        {"empty file", [](Bytes& b) { b.clear(); }, "not a Zan Suite restart file"},
        {"23 bytes", [](Bytes& b) { b.resize(23); }, "not a Zan Suite restart file"},
        {"seventh magic byte", [](Bytes& b) { b[6] = 1; }, "not a Zan Suite restart file"},
        {"eighth magic byte", [](Bytes& b) { b[7] = ' '; }, "not a Zan Suite restart file"},
        {"version 2, stale hash", [](Bytes& b) { b[8] = 2; },
         "restart format version 2 (this build reads 1)"},
        {"negative version", [](Bytes& b) { putLe(b, 8, 0xFFFFFFFFu, 4); },
         "restart format version -1 (this build reads 1)"},
        {"last byte cut", [](Bytes& b) { b.pop_back(); }, "truncated restart file"},
        {"half the file", [](Bytes& b) { b.resize(b.size() / 2); }, "truncated restart file"},
        {"trailer changed", [end](Bytes& b) { b[end + 3] = '?'; }, "truncated restart file"},
        {"record byte changed", [](Bytes& b) { b[30] ^= 0x01; },
         "restart file checksum mismatch (corrupt file)"},
        {"name byte changed", [](Bytes& b) { b[17] = 'S'; }, "restart file checksum mismatch (corrupt file)"},
        {"hash byte changed", [](Bytes& b) { b.back() ^= 0x80; },
         "restart file checksum mismatch (corrupt file)"},
        {"payload past the trailer",
         [&](Bytes& b) {
             putLe(b, sizeField, end, 8);
             rehash(b);
         },
         "corrupt record 'sim.t'"},
        {"payload length 2^64 - 1",
         [&](Bytes& b) {
             putLe(b, sizeField, ~0ULL, 8);
             rehash(b);
         },
         "corrupt record 'sim.t'"},
        {"name past the trailer",
         [&](Bytes& b) {
             putLe(b, 12, end, 4);
             rehash(b);
         },
         "corrupt record header"},
        {"name length 2^32 - 1",
         [&](Bytes& b) {
             putLe(b, 12, 0xFFFFFFFFu, 4);
             rehash(b);
         },
         "corrupt record header"},
        {"three stray bytes before the trailer",
         [&](Bytes& b) {
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), {1, 0, 0});
             rehash(b);
         },
         "corrupt record header"},
        {"record header without its payload length",
         [&](Bytes& b) {
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), {1, 0, 0, 0, 'q', 1, 0, 0});
             rehash(b);
         },
         "corrupt record header"},
    };
    for (const Damage& d : damages) {
        Bytes bytes = base;
        d.apply(bytes);
        const std::string path = dir.file("damaged.rst");
        writeBytes(path, bytes);
        EXPECT_EQ(errorOf([&] { RestartFile f(path); }), "restart file " + path + ": " + d.message) << d.what;
    }
}

TEST(RestartFile, EveryTruncationIsRejected) {
    ScratchDir dir;
    const std::vector<std::uint8_t> base = sampleFile(dir);
    const std::string path = dir.file("cut.rst");
    const std::string prefix = "restart file " + path + ": ";
    const std::vector<std::uint8_t> tail(base.end() - 12, base.end() - 8);  // "END!"
    for (std::size_t keep = 0; keep < base.size(); ++keep) {
        // Plainly cut files.
        writeBytes(path,
                   std::vector<std::uint8_t>(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(keep)));
        const std::string plain = errorOf([&] { RestartFile f(path); });
        EXPECT_EQ(plain.rfind(prefix, 0), 0u) << keep << ": " << plain;
        // Cut inside the records, then given a valid trailer and hash: only the record checks remain.
        if (keep < 12 || keep >= base.size() - 12) continue;
        std::vector<std::uint8_t> forged(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(keep));
        forged.insert(forged.end(), tail.begin(), tail.end());
        forged.resize(forged.size() + 8);
        rehash(forged);
        writeBytes(path, forged);
        const std::string message = errorOf([&] {
            RestartFile f(path);
            f.getDoubles("model.x");
        });
        const bool boundary = keep == 12 || keep == 12 + 4 + 5 + 1 + 8 + 8;
        if (boundary) {
            EXPECT_EQ(message, prefix + "record 'model.x' missing") << keep;
        } else {
            EXPECT_TRUE(message == prefix + "corrupt record header" ||
                        message == prefix + "corrupt record 'sim.t'" ||
                        message == prefix + "corrupt record 'model.x'")
                << keep << ": " << message;
        }
    }
}

// A rank's share of a file is read from its record bytes: the records a file holds give back the same
// records, and every cut of them is refused under the file's name, never read past its end.
TEST(RestartFile, RecordBytesReadAsTheFileAndEveryCutIsRejected) {
    ScratchDir dir;
    RestartBuffer buf;
    appendRestartDoubles(buf, "model.x", {1.5, -2.0, 3.25});
    appendRestartText(buf, "case.title", "ranks");
    appendRestartInts(buf, "sim.stage", {7});
    const std::string path = dir.file("run.rst");
    writeRestartFile(buf, path);
    const RestartFile file(path);
    const RestartBuffer records = file.recordBuffer();
    const RestartFile share("run.rst", records);
    EXPECT_EQ(share.path(), "run.rst");
    EXPECT_EQ(share.getDoubles("model.x"), (std::vector<double>{1.5, -2.0, 3.25}));
    EXPECT_EQ(share.getString("case.title"), "ranks");
    EXPECT_EQ(share.getInt("sim.stage"), 7);
    EXPECT_EQ(share.recordBuffer(), records);
    // The records in name order, as a writer appends them.
    RestartBuffer sorted;
    appendRestartText(sorted, "case.title", "ranks");
    const std::size_t afterTitle = sorted.size();
    appendRestartDoubles(sorted, "model.x", {1.5, -2.0, 3.25});
    const std::size_t afterX = sorted.size();
    appendRestartInts(sorted, "sim.stage", {7});
    EXPECT_EQ(records, sorted);

    for (std::size_t keep = 0; keep < records.size(); ++keep) {
        const RestartBuffer cut(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(keep));
        const std::string message = errorOf([&] {
            const RestartFile f("run.rst", cut);
            f.getInt("sim.stage");
        });
        EXPECT_EQ(message.rfind("restart file run.rst: ", 0), 0u) << keep << ": " << message;
        const bool boundary = keep == 0 || keep == afterTitle || keep == afterX;
        EXPECT_NE(message.find(boundary ? "record 'sim.stage' missing" : "corrupt"), std::string::npos)
            << keep << ": " << message;
    }
}

TEST(RestartFile, MissingFileCannotBeOpened) {
    ScratchDir dir;
    const std::string path = dir.file("absent.rst");
    EXPECT_EQ(errorOf([&] { RestartFile f(path); }),
              "cannot open restart file " + path + ": No such file or directory");
}

// /dev/zero was read until std::bad_alloc, a FIFO hung and a folder gave a stream error: only a
// regular file is read, and its header is looked at before its size is allocated.
TEST(RestartFile, PathsThatAreNotRestartFilesAreRefusedUnread) {
    ScratchDir dir;
    const std::string fifo = dir.file("restart.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeros = dir.file("zeros.rst");
    writeBytes(zeros, std::vector<std::uint8_t>(1 << 20, 0));
    const struct {
        std::string path;
        std::string message;
    } rows[] = {
        {"/dev/zero", "restart file /dev/zero: not a regular file"},
        {"/dev/null", "restart file /dev/null: not a regular file"},
        {fifo, "restart file " + fifo + ": not a regular file"},
        {dir.path().string(), "restart file " + dir.path().string() + ": is a folder, not a restart file"},
        {zeros, "restart file " + zeros + ": not a Zan Suite restart file"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(errorOf([&] { RestartFile f(row.path); }), row.message) << row.path;
        EXPECT_EQ(errorOf([&] { checkRestartPath(row.path); }), row.message) << row.path;
    }
}

TEST(RestartFile, AccessorsRefuseRecordsOfTheWrongForm) {
    ScratchDir dir;
    const std::string path = dir.file("acc.rst");
    constexpr std::size_t s = sizeof(HysteresisState);
    RestartBuffer buf;
    appendRestartDoubles(buf, "empty", {});
    appendRestartDoubles(buf, "two", {1.0, 2.0});
    const std::uint8_t twelve[12] = {};
    appendRestartRecord(buf, "odd", kRestartDoubles, twelve, 12);
    appendRestartRecord(buf, "oddInt", kRestartInts, twelve, 12);
    appendRestartInts(buf, "int2", {1, 2});
    appendRestartText(buf, "text", "x");
    appendRestartRecord(buf, "bytes", kRestartBytes, twelve, 3);
    appendRestartRecord(buf, "short", kRestartElements, twelve, 5);
    std::vector<std::uint8_t> wrongSize(8 + 2 * s, 0);
    putLe(wrongSize, 0, s - 8, 8);
    appendRestartRecord(buf, "badsize", kRestartElements, wrongSize.data(), wrongSize.size());
    std::vector<std::uint8_t> partial(8 + 2 * s + 5, 0);
    putLe(partial, 0, s, 8);
    partial[8 + s] = 42;  // first byte of the second element
    appendRestartRecord(buf, "partial", kRestartElements, partial.data(), partial.size());
    std::vector<std::uint8_t> sizeOnly(8 + s - 1, 0);
    putLe(sizeOnly, 0, s, 8);
    appendRestartRecord(buf, "sizeOnly", kRestartElements, sizeOnly.data(), sizeOnly.size());
    appendRestartText(buf, "m.keys", "A\nB\n");
    appendRestartDoubles(buf, "m.values", {1.0, 5.0, 3.0, 1.0});
    appendRestartText(buf, "nan.keys", "A\n");
    appendRestartDoubles(buf, "nan.values", {std::nan("")});
    appendRestartText(buf, "neg.keys", "A\n");
    appendRestartDoubles(buf, "neg.values", {-1.0});
    appendRestartText(buf, "huge.keys", "A\n");
    appendRestartDoubles(buf, "huge.values", {1e300, 1.0});
    appendRestartText(buf, "nokeyvals.keys", "A\n");
    appendRestartDoubles(buf, "nokeyvals.values", {});
    appendRestartText(buf, "novalues.keys", "");
    appendRestartText(buf, "extra.keys", "A\nA\n");
    appendRestartDoubles(buf, "extra.values", {1.0, 7.0, 2.0, 8.0, 9.0, 99.0});
    appendRestartDoubles(buf, "dup", {1.0});
    appendRestartDoubles(buf, "dup", {2.0});
    writeRestartFile(buf, path);
    const RestartFile f(path);

    struct Refusal {
        std::function<void()> call;
        std::string message;
    };
    std::vector<double> three(3);
    const std::vector<Refusal> refusals = {
        {[&] { f.getDouble("empty"); }, "record 'empty' is not a scalar"},
        {[&] { f.getDouble("two"); }, "record 'two' is not a scalar"},
        {[&] { f.getDoubles("odd"); }, "corrupt record 'odd'"},
        {[&] { f.getDouble("odd"); }, "corrupt record 'odd'"},
        {[&] { f.getInt("oddInt"); }, "corrupt record 'oddInt'"},
        {[&] { f.getInt("int2"); }, "record 'int2' is not an integer"},
        {[&] { f.getInt("text"); }, "record 'text' has an unexpected type"},
        {[&] { f.getDoubles("int2"); }, "record 'int2' has an unexpected type"},
        {[&] { f.getString("bytes"); }, "record 'bytes' has an unexpected type"},
        {[&] { f.record("bytes", kRestartDoubles); }, "record 'bytes' has an unexpected type"},
        {[&] { f.getWords("text", kRestartText); }, "record 'text' has an unexpected type"},
        {[&] { f.getString("nope"); }, "record 'nope' missing"},
        {[&] { f.getHysteresisStates("short"); }, "corrupt record 'short'"},
        {[&] { f.getHysteresisStates("badsize"); }, "record 'badsize': element size " +
                                                        std::to_string(s - 8) + " differs from this build (" +
                                                        std::to_string(s) + ")"},
        {[&] { f.getDoubleMap("m"); }, "record 'm' truncated"},
        {[&] { f.getDoubleMap("nan"); }, "record 'nan' truncated"},
        {[&] { f.getDoubleMap("neg"); }, "record 'neg' truncated"},
        {[&] { f.getDoubleMap("huge"); }, "record 'huge' truncated"},
        {[&] { f.getDoubleMap("nokeyvals"); }, "record 'nokeyvals' truncated"},
        {[&] { f.getDoubleMap("absent"); }, "record 'absent.keys' missing"},
        {[&] { f.getDoubleMap("novalues"); }, "record 'novalues.values' missing"},
        {[&] { f.readDoublesInto("two", three); }, "two size differs (chemical options changed?)"},
        {[&] { f.fail("the components of this deck differ from the restart file"); },
         "the components of this deck differ from the restart file"},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(errorOf(r.call), "restart file " + path + ": " + r.message);

    EXPECT_TRUE(f.getDoubles("empty").empty());
    EXPECT_EQ(f.getDouble("dup"), 2.0);  // a later record of one name replaces the earlier
    const std::vector<HysteresisState> two = f.getHysteresisStates("partial");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&two[1])[0], 42);
    EXPECT_TRUE(f.getHysteresisStates("sizeOnly").empty());
    // A repeated key takes the later values; values after the last key are ignored.
    const auto extra = f.getDoubleMap("extra");
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(extra.at("A"), (std::vector<double>{8.0, 9.0}));
    std::vector<double> into(2);
    f.readDoublesInto("two", into);
    EXPECT_EQ(into, (std::vector<double>{1.0, 2.0}));
}

TEST(RestartFile, MapRecordLayout) {
    RestartBuffer buf;
    appendRestartMap(buf, "g", {{"B", {}}, {"A", {1.0, 2.0}}});
    RestartBuffer expected;
    appendRestartText(expected, "g.keys", "A\nB\n");
    appendRestartDoubles(expected, "g.values", {2.0, 1.0, 2.0, 0.0});
    EXPECT_EQ(buf, expected);
}

TEST(RestartText, SplitLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb\n", {"a\r", "b"}},
        {"P1\n1|0|0|3\n", {"P1", "1|0|0|3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << "[" << c.text << "]";
}

TEST(RestartWrite, ReplacesTheFileAndLeavesNoTemporary) {
    ScratchDir dir;
    const std::string path = dir.file("case.rst");
    const mode_t old = ::umask(027);
    RestartBuffer first, second;
    appendRestartDoubles(first, "sim.t", {1.0});
    appendRestartDoubles(second, "sim.t", {2.0});
    writeRestartFile(first, path);
    writeRestartFile(second, path);
    ::umask(old);
    EXPECT_EQ(RestartFile(path).getDouble("sim.t"), 2.0);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"case.rst"}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the mode of a new file under the umask, not 0600
}

TEST(RestartWrite, TargetThatCannotBeReplacedKeepsBothFiles) {
    ScratchDir dir;
    const std::string path = dir.file("busy.rst");
    std::filesystem::create_directory(path);
    writeBytes(path + "/keep", {1, 2, 3});
    RestartBuffer buf;
    appendRestartDoubles(buf, "sim.t", {3.0});
    const std::string message = errorOf([&] { writeRestartFile(buf, path); });
    EXPECT_EQ(message.rfind("cannot replace restart file " + path + ": ", 0), 0u) << message;
    EXPECT_GT(message.size(), ("cannot replace restart file " + path + ": ").size());
    EXPECT_TRUE(std::filesystem::exists(path + "/keep"));
    // The new content stays in the temporary file beside the target.
    std::string temp;
    for (const std::string& e : dir.entries())
        if (e.rfind("busy.rst.tmp.", 0) == 0) temp = dir.file(e);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(RestartFile(temp).getDouble("sim.t"), 3.0);
}

TEST(RestartWrite, MissingFolderNamesTheTemporaryFile) {
    ScratchDir dir;
    const std::string path = dir.file("no/such/run.rst");
    EXPECT_EQ(errorOf([&] { writeRestartFile({}, path); }),
              "cannot write restart file " + path + ".tmp.XXXXXX");
}

}  // namespace
}  // namespace zan
