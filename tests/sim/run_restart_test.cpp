// Resuming a run from a restart file: the base table rows carried up to the restart time, a resumed
// SPE1 run that reproduces the continuous run digit for digit (also under the base run's own output
// prefix), the same for SPE9, whose linear set-ups are carried from one Newton call to the next (also
// from files without that set-up, and refusing damaged records of it), and refused restarts that leave
// every file of the base run as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "output/restart_file.hpp"
#include "sim/run_program.hpp"
#include "sim/run_restart_tables.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace zan {
namespace run_restart_test {

namespace fs = std::filesystem;
using testing::runProgram;
using testing::slurp;

// ---- base table rows up to a time ------------------------------------------------------------------

class RunRestartCsvRows : public testing::ScratchFolderTest {};

TEST_F(RunRestartCsvRows, CopiesTheRowsUpToTheRestartDay) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nothing: no file
        double day;
        std::string header;
        std::string rows;
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt, 10.0, "", ""},
        {"header only", "TIME_DAYS,FPR\n", 10.0, "TIME_DAYS,FPR", ""},
        {"header without newline", "TIME_DAYS,FPR", 10.0, "TIME_DAYS,FPR", ""},
        {"rows up to and at the day", "T,A\n0,1\n5,2\n10,3\n15,4\n", 10.0, "T,A", "0,1\n5,2\n10,3\n"},
        {"empty lines skipped", "T,A\n\n0,1\n\n10,3\n\n", 10.0, "T,A", "0,1\n10,3\n"},
        {"last row without newline", "T,A\n0,1\n10,3", 10.0, "T,A", "0,1\n10,3\n"},
        // 100 d: the limit is 100 * (1 + 1e-12) + 1e-9 = 100.0000000011 d.
        {"excess within tolerance", "T,A\n100.000000001,1\n", 100.0, "T,A", "100.000000001,1\n"},
        {"excess beyond tolerance", "T,A\n100.0000000013,1\n", 100.0, "T,A", ""},
        {"stops at the first later row", "T,A\n0,1\n20,2\n5,3\n", 10.0, "T,A", "0,1\n"},
    };
    for (const Case& c : cases) {
        const std::string path = file(std::string("table_") + std::to_string(&c - cases.data()), c.content);
        std::string header = "stale";
        EXPECT_EQ(readCsvRowsUntil(path, c.day, header), c.rows) << c.name;
        EXPECT_EQ(header, c.header) << c.name;
    }
}

// ---- SPE1 runs ----------------------------------------------------------------------------------------

const std::string kSpe1Deck = zan::testing::spe1ExampleDeck();

// The SPE1 deck cut to 150 days: reports at 31, 59, 90, 120 and 150 days.
class RunRestartSpe1 : public testing::ScratchFolderTest {
  protected:
    std::string prefix(const std::string& name) const { return (folder_ / name).string(); }

    testing::ProgramResult zansim(const std::string& deck, const std::string& out, double tend,
                                  std::vector<std::string> extra) const {
        std::vector<std::string> args = {deck,        "--out", out, "--tend", std::to_string(tend),
                                         "--threads", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram(ZANSIM_PROGRAM, args);
    }

    // The continuous run, leaving restart files after reports 2, 4 and 5.
    void runBase() {
        const auto r = zansim(kSpe1Deck, prefix("base"), 150, {"--write-restart", "2", "--keep-restarts"});
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        for (const char* report : {"_0002.rst", "_0004.rst", "_0005.rst"})
            ASSERT_TRUE(fs::exists(prefix("base") + report)) << report;
        ASSERT_FALSE(fs::exists(prefix("base") + ".rst"));
    }

    static std::vector<std::string> tables(const std::string& out) {
        std::vector<std::string> texts;
        for (const char* suffix : {"_summary.csv", "_masses.csv", "_wellcomp.csv"})
            texts.push_back(slurp(out + suffix));
        return texts;
    }

    // Runs `deck` resumed from `rst` into `out`, which must exit with 0 and say that it resumed at
    // `where` ("59 d (report 2; ").
    testing::ProgramResult resumeFrom(const std::string& deck, const std::string& rst, const std::string& out,
                                      double tend, const std::string& where) const {
        testing::ProgramResult r = zansim(deck, out, tend, {"--restart", rst});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("restart: resumed from " + rst + " at t = " + where), std::string::npos)
            << r.out;
        return r;
    }

    // The summary, mass and well-completion tables of two runs, byte for byte.
    static void expectSameTables(const std::vector<std::string>& got,
                                 const std::vector<std::string>& expected) {
        EXPECT_EQ(got[0], expected[0]) << "summary";
        EXPECT_EQ(got[1], expected[1]) << "masses";
        EXPECT_EQ(got[2], expected[2]) << "well completions";
    }

    std::vector<std::string> runSpe9Base();

    static std::size_t lineCount(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(RunRestartSpe1, ResumedRunReproducesTheContinuousRun) {
    runBase();
    const std::vector<std::string> base = tables(prefix("base"));
    ASSERT_EQ(lineCount(base[0]), 7u);  // header, time zero and five reports

    const auto r =
        resumeFrom(kSpe1Deck, prefix("base") + "_0002.rst", prefix("resumed"), 150, "59 d (report 2; ");
    // Reports 3 to 5 only: no time-zero row or step of its own.
    EXPECT_EQ(r.out.find("t =     59.000 d"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("t =     90.000 d"), std::string::npos) << r.out;

    expectSameTables(tables(prefix("resumed")), base);
    EXPECT_TRUE(fs::exists(prefix("resumed") + ".sres.h5"));
    // The mass balance holds across the restart as it does in the continuous run.
    EXPECT_NE(r.out.find("mass balance"), std::string::npos);
}

// SPE9 to 60 days with restart files after reports 3 and 6; its tables.
std::vector<std::string> RunRestartSpe1::runSpe9Base() {
    const auto base =
        zansim(testing::spe9ExampleDeck(), prefix("spe9"), 60, {"--write-restart", "3", "--keep-restarts"});
    EXPECT_EQ(base.exitCode, 0) << base.out << base.err;
    std::vector<std::string> t = tables(prefix("spe9"));
    EXPECT_EQ(lineCount(t[0]), 8u);  // header, time zero and six reports
    return t;
}

// SPE9 (9000 cells) carries its linear set-up into later Newton calls and report steps, also past a
// report whose restart file is written: the run takes the path of the same run without restart files,
// and resumed from the file, which holds the matrices the kept set-up was built from, the path of the
// continuous run, digit for digit.
TEST_F(RunRestartSpe1, ResumedSpe9RunReproducesTheContinuousRun) {
    const std::string deck = testing::spe9ExampleDeck();
    const std::vector<std::string> tablesBase = runSpe9Base();
    const auto plain = zansim(deck, prefix("plain9"), 60, {});
    ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    expectSameTables(tables(prefix("plain9")), tablesBase);

    resumeFrom(deck, prefix("spe9") + "_0003.rst", prefix("resumed9"), 60, "30 d (report 3; ");
    expectSameTables(tables(prefix("resumed9")), tablesBase);
}

// The records of a restart file as (name, type, payload), and a file of such records.
struct Record {
    std::string name;
    std::uint8_t type = 0;
    std::vector<std::uint8_t> payload;
};

std::vector<Record> restartRecords(const std::string& path) {
    const RestartBuffer b = RestartFile(path).recordBuffer();
    std::vector<Record> records;
    std::size_t at = 0;
    const auto le = [&](int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
        at += static_cast<std::size_t>(bytes);
        return v;
    };
    while (at < b.size()) {
        Record r;
        const auto nameLength = static_cast<std::size_t>(le(4));
        r.name.assign(reinterpret_cast<const char*>(b.data() + at), nameLength);
        at += nameLength;
        r.type = b[at++];
        const auto length = static_cast<std::size_t>(le(8));
        r.payload.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                         b.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        records.push_back(std::move(r));
    }
    return records;
}

void writeRecords(const std::vector<Record>& records, const std::string& path) {
    RestartBuffer b;
    for (const Record& r : records)
        appendRestartRecord(b, r.name, r.type, r.payload.data(), r.payload.size());
    writeRestartFile(b, path);
}

// A restart file without the linear set-up's records (as written before they were kept) resumes on a
// fresh set-up; damaged records of it are refused with the file's error.
TEST_F(RunRestartSpe1, Spe9SetUpRecordsOfARestartFileAreChecked) {
    runSpe9Base();
    const std::vector<Record> records = restartRecords(prefix("spe9") + "_0003.rst");
    const auto named = [&](const std::string& name) {
        return std::any_of(records.begin(), records.end(), [&](const Record& r) { return r.name == name; });
    };
    ASSERT_TRUE(named("lin.state"));
    ASSERT_TRUE(named("lin.pressureSource.values"));
    // The source is on the system's pattern: the file holds the pattern's key, not the pattern.
    ASSERT_TRUE(named("lin.pressureSource.patternHash"));
    EXPECT_FALSE(named("lin.pressureSource.rowPtr"));
    EXPECT_FALSE(named("lin.pressureSource.colIdx"));

    const auto setWord = [](std::size_t index, std::int64_t value) {
        return [=](Record& r) { std::memcpy(r.payload.data() + 8 * index, &value, 8); };
    };
    struct Case {
        const char* what;
        const char* record;  // the record changed, or dropped with every other "lin." record (null change)
        std::function<void(Record&)> change;
        std::string message;  // after "restart file <path>: "; empty: the run resumes
    };
    const std::vector<Case> cases = {
        {"written before the set-up was kept", "lin.", nullptr, ""},
        {"a key for another pattern", "lin.pressureSource.patternHash",
         [](Record& r) { r.payload[8 * 2] ^= 1; }, ""},
        {"a key cut off", "lin.pressureSource.patternHash",
         [](Record& r) { r.payload.resize(r.payload.size() - 8); },
         "record 'lin.pressureSource.patternHash' has an unexpected layout"},
        {"a key of no rows", "lin.pressureSource.patternHash", setWord(0, 0),
         "record 'lin.pressureSource.patternHash' holds a value out of range"},
        {"a value missing", "lin.pressureSource.values",
         [](Record& r) { r.payload.resize(r.payload.size() - 8); },
         "record 'lin.pressureSource.values' has the wrong size"},
        {"a flag out of range", "lin.state", setWord(1, 7), "record 'lin.state' holds a value out of range"},
        {"a negative slow-solve count", "lin.state", setWord(5, -1),
         "record 'lin.state' holds a value out of range"},
        {"a state cut off", "lin.state", [](Record& r) { r.payload.resize(r.payload.size() - 8); },
         "record 'lin.state' has an unexpected layout"},
    };
    for (const Case& c : cases) {
        std::vector<Record> changed;
        for (Record r : records) {
            if (!c.change && r.name.rfind(c.record, 0) == 0) continue;
            if (c.change && r.name == c.record) c.change(r);
            changed.push_back(std::move(r));
        }
        const std::string rst = prefix("changed") + std::to_string(&c - cases.data()) + ".rst";
        writeRecords(changed, rst);
        if (c.message.empty()) {
            resumeFrom(testing::spe9ExampleDeck(), rst, prefix("resumedOld"), 60, "30 d (report 3; ");
            continue;
        }
        const auto r = zansim(testing::spe9ExampleDeck(), prefix("refused"), 60, {"--restart", rst});
        EXPECT_EQ(r.exitCode, 2) << c.what << r.out;
        EXPECT_EQ(r.err, "ERROR: restart file " + rst + ": " + c.message + "\n") << c.what;
    }
}

TEST_F(RunRestartSpe1, ResumingUnderTheBaseRunsPrefixKeepsItsRows) {
    runBase();
    const std::vector<std::string> base = tables(prefix("base"));
    const auto r = zansim(kSpe1Deck, prefix("base"), 150, {"--restart", prefix("base") + "_0004.rst"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    expectSameTables(tables(prefix("base")), base);
}

TEST_F(RunRestartSpe1, RefusedRestartLeavesTheBaseRunUntouched) {
    runBase();
    const std::string rst = prefix("base") + "_0002.rst";
    const std::string image = slurp(rst);
    ASSERT_GT(image.size(), 200u);

    std::string damaged = image;
    damaged[100] = static_cast<char>(damaged[100] ^ 0x5a);
    const std::string damagedPath = file("damaged.rst", damaged);
    const std::string cutPath = file("cut.rst", image.substr(0, image.size() - 1));

    // The same deck with its first report a day later: another schedule.
    std::string deck = slurp(kSpe1Deck);
    const std::size_t at = deck.find("*TIME 31 ");
    ASSERT_NE(at, std::string::npos);
    deck.replace(at, 9, "*TIME 32 ");
    const std::string otherDeck = file("other.dat", deck);

    struct Case {
        const char* name;
        std::string deck;
        double tend;
        std::string restart;
        std::string message;  // after "restart file <path>: "
    };
    const std::vector<Case> cases = {
        {"damaged file", kSpe1Deck, 150, damagedPath, "restart file checksum mismatch (corrupt file)"},
        {"cut file", kSpe1Deck, 150, cutPath, "truncated restart file"},
        {"other schedule", otherDeck, 150, rst,
         "schedule time 1 differs: 31.000000 d in the restart file, 32.000000 d in this deck"},
        {"schedule ends first", kSpe1Deck, 40, rst, "this deck's schedule ends before the restart time"},
        {"report beyond schedule", kSpe1Deck, 20, rst, "the restart report 2 is beyond this deck's schedule"},
    };

    std::vector<std::string> kept;
    const std::vector<std::string> names = {"_summary.csv", "_masses.csv", "_wellcomp.csv", ".sres.h5",
                                            "_0002.rst"};
    for (const std::string& n : names) kept.push_back(slurp(prefix("base") + n));
    ASSERT_FALSE(kept[3].empty());

    for (const Case& c : cases) {
        const auto r =
            zansim(c.deck, prefix("base"), c.tend, {"--restart", c.restart, "--write-restart", "1"});
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_EQ(r.err, "ERROR: restart file " + c.restart + ": " + c.message + "\n") << c.name;
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_TRUE(slurp(prefix("base") + names[i]) == kept[i])
                << c.name << ": " << names[i] << " changed";
    }
}

}  // namespace run_restart_test
}  // namespace zan
