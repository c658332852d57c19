// The outputs of a zansim run never lie: a failed table or results-file write ends the run with its
// message and exit code 2, a second run on a held output prefix is refused, the temporary files of a
// killed run are cleared, a restart file is refused for a changed deck, and the group trace prints
// each well potential once.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "output/h5_inspect.hpp"
#include "output/output_lock.hpp"
#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace zan {
namespace {

namespace fs = std::filesystem;
using testing::hdf5Opens;
using testing::ProgramResult;
using testing::runProgram;
using testing::slurp;

const std::string kSpe1Deck = zan::testing::spe1ExampleDeck();

class RunOutputs : public testing::ScratchFolderTest {
  protected:
    std::string prefix(const std::string& name) const { return (folder_ / name).string(); }

    static ProgramResult zansim(const std::string& deck, const std::string& out, const std::string& tend,
                                std::vector<std::string> extra = {}, std::vector<std::string> env = {}) {
        std::vector<std::string> args = {deck, "--out", out, "--threads", "1", "--verbose", "0"};
        if (!tend.empty()) args.insert(args.end(), {"--tend", tend});
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram(ZANSIM_PROGRAM, args, env);
    }

    // The SPE1 deck with each `from` replaced by its `to` (each must occur once), written to the
    // scratch folder.
    std::string spe1With(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& edits) const {
        std::string deck = slurp(kSpe1Deck);
        for (const auto& [from, to] : edits) {
            const std::size_t at = deck.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            EXPECT_EQ(deck.find(from, at + 1), std::string::npos) << from;
            if (at != std::string::npos) deck.replace(at, from.size(), to);
        }
        return file(name, deck);
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A table that a failed run leaves is whole: a header, and rows with its column count, each ended
// by a newline. Returns the number of rows.
std::size_t expectWholeTable(const std::string& path) {
    const std::string text = slurp(path);
    EXPECT_FALSE(text.empty()) << path;
    if (text.empty()) return 0;
    EXPECT_EQ(text.back(), '\n') << path;
    const std::vector<std::string> rows = lines(text);
    const auto columns = std::count(rows[0].begin(), rows[0].end(), ',');
    for (const std::string& row : rows) EXPECT_EQ(std::count(row.begin(), row.end(), ','), columns) << path;
    return rows.size() - 1;
}

TEST_F(RunOutputs, TableOnAFullDeviceEndsTheRun) {
    for (const char* suffix : {"_summary.csv", "_masses.csv", "_wellcomp.csv"}) {
        const std::string out = prefix(std::string("full") + suffix);
        // A device node of the full device at the table's name (a link there would be replaced).
        struct stat full {};
        if (::stat("/dev/full", &full) != 0 ||
            ::mknod((out + suffix).c_str(), S_IFCHR | 0666, full.st_rdev) != 0)
            GTEST_SKIP() << "cannot make a device node here";
        const ProgramResult r = zansim(kSpe1Deck, out, "31");
        EXPECT_EQ(r.exitCode, 2) << suffix << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "ERROR: cannot write " + out + suffix + ": No space left on device\n") << suffix;
        // What was written before the failure stays readable.
        for (const char* other : {"_summary.csv", "_masses.csv", "_wellcomp.csv"})
            if (std::string(other) != suffix && fs::exists(out + other)) expectWholeTable(out + other);
        if (fs::exists(out + ".sres.h5")) {
            EXPECT_TRUE(hdf5Opens(out + ".sres.h5")) << suffix;
        }
        EXPECT_FALSE(fs::exists(out + ".lock")) << suffix;
    }
}

// Links planted at a run's output names, in a folder others may write to, are replaced by the run's
// own files: what they point at is never written.
TEST_F(RunOutputs, PlantedLinksAtOutputNamesAreReplaced) {
    const std::string out = prefix("planted");
    const std::vector<std::string> suffixes = {"_summary.csv", "_masses.csv",     "_wellcomp.csv",
                                               ".sres.h5",     "_cells_0001.csv", "_cells_0001.vtk",
                                               ".rst"};
    std::vector<std::string> targets;
    for (const std::string& suffix : suffixes) {
        targets.push_back(file("precious" + suffix, "precious" + suffix));
        fs::create_symlink(targets.back(), out + suffix);
    }
    const ProgramResult r = zansim(kSpe1Deck, out, "31", {"--cells", "both", "--write-restart", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (std::size_t i = 0; i < suffixes.size(); ++i) {
        EXPECT_EQ(slurp(targets[i]), "precious" + suffixes[i]);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + suffixes[i]))) << suffixes[i];
    }
    EXPECT_GE(expectWholeTable(out + "_summary.csv"), 2u);
    EXPECT_TRUE(hdf5Opens(out + ".sres.h5"));
}

TEST_F(RunOutputs, SecondRunOnAHeldPrefixIsRefused) {
    const std::string out = prefix("held");
    const std::vector<std::string> firstRunFiles = {out + "_summary.csv", out + ".sres.h5",
                                                    out + ".rst.tmp.a1b2c3"};
    for (const std::string& path : firstRunFiles) file(fs::path(path).filename(), "first run: " + path);
    OutputLock firstRun(out);

    const ProgramResult r = zansim(kSpe1Deck, out, "31");
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.err, "ERROR: output prefix " + out + " is in use by another run (" + out + ".lock)\n");
    for (const std::string& path : firstRunFiles) EXPECT_EQ(slurp(path), "first run: " + path);
    EXPECT_FALSE(fs::exists(out + "_masses.csv"));
    EXPECT_FALSE(fs::exists(out + "_wellcomp.csv"));
    EXPECT_TRUE(fs::exists(out + ".lock"));

    firstRun.release();
    const ProgramResult after = zansim(kSpe1Deck, out, "31");
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
}

TEST_F(RunOutputs, StaleTemporaryFilesOfAKilledRunAreRemoved) {
    const std::string out = prefix("run");
    const std::vector<std::string> stale = {"run.rst.tmp.a1B2c3", "run_0003.rst.tmp.Zz9yX8",
                                            "run.sres.h5.tmp.q1w2e3"};
    // Not temporary files of this prefix: a name of another length, another prefix.
    const std::vector<std::string> kept = {"run.rst.tmp.keep", "other.rst.tmp.abc123", "run.rst.tmp.abcdefg"};
    for (const std::string& name : stale) file(name, "left by a killed run");
    for (const std::string& name : kept) file(name, "not this run's");

    const ProgramResult r = zansim(kSpe1Deck, out, "31");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(folder_ / name)) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(slurp((folder_ / name).string()), "not this run's") << name;
    EXPECT_FALSE(fs::exists(out + ".lock"));
}

TEST_F(RunOutputs, RestartFileOfAnotherDeckIsRefused) {
    const std::string base = prefix("base");
    const ProgramResult first = zansim(kSpe1Deck, base, "59", {"--write-restart", "1"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string rst = base + ".rst";
    ASSERT_TRUE(fs::exists(rst));

    struct Case {
        const char* name;
        std::string from, to;
        std::string differs;
    };
    const std::vector<Case> cases = {
        {"permeability / 100", "*PERMI *KVAR 500 50 200\n*PERMJ *EQUALSI\n*PERMK *KVAR 500 50 200",
         "*PERMI *KVAR 5 0.5 2\n*PERMJ *EQUALSI\n*PERMK *KVAR 5 0.5 2", "permeability, transmissibilities"},
        {"oil density", "*DENSITY *OIL 53.66", "*DENSITY *OIL 50.00", "densities"},
        {"rock compressibility", "*CPOR 3.0E-6", "*CPOR 4.0E-6", "rock compressibility"},
    };
    for (const Case& c : cases) {
        const std::string deck = spe1With(std::string(c.name).substr(0, 4) + ".dat", {{c.from, c.to}});
        const std::string out = prefix("resumed");
        const ProgramResult r = zansim(deck, out, "90", {"--restart", rst});
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(r.err, "ERROR: restart file " + rst + " was written for another deck: " + c.differs + "\n")
            << c.name;
        EXPECT_FALSE(fs::exists(out + "_summary.csv")) << c.name;
    }
    // The unchanged deck resumes.
    const ProgramResult same = zansim(kSpe1Deck, prefix("same"), "90", {"--restart", rst});
    EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
}

// A tmpfs of the given size at `path`, unmounted at the end; `mounted` is false where mounting fails.
class SmallDisk {
  public:
    SmallDisk(const fs::path& path, const std::string& size) : path_(path) {
        fs::create_directories(path_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    fs::path path_;
    bool mounted_ = false;
};

TEST_F(RunOutputs, FullDiskEndsTheRunWithReadableFiles) {
    struct Case {
        const char* name;
        const char* size;
        bool firstImageFits;  // else the results file cannot be stored at all
    };
    const std::vector<Case> cases = {{"results file does not fit", "32k", false},
                                     {"disk fills during the run", "256k", true}};
    for (const Case& c : cases) {
        const fs::path folder = folder_ / c.size;
        SmallDisk disk(folder, c.size);
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
        const std::string out = (folder / "spe1").string();
        const ProgramResult r = zansim(kSpe1Deck, out, "");
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.out << r.err;
        const std::string tail = ": No space left on device\n";
        EXPECT_EQ(r.err.rfind("ERROR: cannot write " + out, 0), 0u) << c.name << ": " << r.err;
        EXPECT_TRUE(r.err.size() > tail.size() &&
                    r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
            << c.name << ": " << r.err;
        if (c.firstImageFits) {
            EXPECT_TRUE(hdf5Opens(out + ".sres.h5")) << c.name;
            EXPECT_GE(expectWholeTable(out + "_summary.csv"), 2u) << c.name;  // time zero and a report
            for (const char* suffix : {"_masses.csv", "_wellcomp.csv"}) expectWholeTable(out + suffix);
        } else {
            // No results file at its name and no temporary file left. A run on one thread stores the
            // first image on the writer thread, so its failure ends the run at the first report's
            // write: the summary holds whole rows up to that report at most.
            EXPECT_EQ(r.err, "ERROR: cannot write " + out + ".sres.h5" + tail);
            EXPECT_LE(expectWholeTable(out + "_summary.csv"), 2u);
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_EQ(e.path().filename().string().find(".sres.h5"), std::string::npos) << e.path();
        }
        EXPECT_FALSE(fs::exists(out + ".lock")) << c.name;
    }
}

TEST_F(RunOutputs, GroupTracePrintsEachPotentialOnce) {
    const std::string deck =
        spe1With("groups.dat", {{"*WELL 'PROD'\n", "*GROUP 'G1'\n*WELL 'PROD' *ATTACHTO 'G1'\n"},
                                {"** Monthly reports", "*GCONP 'G1' *MAX *STO 15000\n** Monthly reports"}});
    const ProgramResult r = zansim(deck, prefix("groups"), "31", {}, {"ZAN_GROUP_DEBUG=1"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    std::vector<std::string> potentials;
    for (const std::string& line : lines(r.out))
        if (line.rfind("    potential ", 0) == 0) potentials.push_back(line);
    ASSERT_GE(potentials.size(), 2u) << r.out;
    // Both wells are open at every step: each step lists PROD and INJ once.
    for (std::size_t i = 1; i < potentials.size(); ++i)
        EXPECT_NE(potentials[i], potentials[i - 1]) << "line " << i;
}

}  // namespace
}  // namespace zan
