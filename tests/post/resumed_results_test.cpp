// A run resumed from a restart file continues the base run's results file: read back, it holds
// every report of the uninterrupted run, with the same cell arrays, summary rows and well tracks,
// also when the resume writes under the base run's own output prefix.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <hdf5.h>

#include "output/sres_writer.hpp"
#include "post/result_case.hpp"
#include "support/paths.hpp"
#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace resumed_results_test {

namespace fs = std::filesystem;
using zan::testing::runProgram;

class ResumedResults : public zan::testing::ScratchFolderTest {
  protected:
    std::string prefix(const std::string& name) const { return (folder_ / name).string(); }

    // SPE1 up to `tend` days (reports at 31, 59, 90, 120 and 150 days) on one thread, whose results
    // file is written on the writer thread, run in the folder `in` (the scratch folder when empty).
    zan::testing::ProgramRun zansim(const std::string& out, double tend,
                                    const std::vector<std::string>& extra, bool quiet = true,
                                    const fs::path& in = {}) const {
        std::vector<std::string> args = {zan::testing::spe1ExampleDeck(),
                                         "--out",
                                         out,
                                         "--tend",
                                         std::to_string(tend),
                                         "--threads",
                                         "1",
                                         "--verbose",
                                         "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = runProgram(ZANSIM_PROGRAM, args, in.empty() ? folder_ : in);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        if (quiet) {
            EXPECT_EQ(r.err, "");
        }
        return r;
    }
};

// Marks a results file as a writer killed inside an update leaves it: the superblock's
// "open for writing" flag set.
void leaveOpenForWriting(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 12u);
    ASSERT_EQ(bytes[8], 3);
    bytes[11] = 1;
    zan::resealSresSuperblock(bytes);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The two files mean the same: steps at the same times with the same arrays, the same summary
// and the same wells.
void expectSameResults(const std::string& got, const std::string& want) {
    const std::shared_ptr<post::ResultCase> a = post::ResultCase::open(got);
    const std::shared_ptr<post::ResultCase> b = post::ResultCase::open(want);
    EXPECT_FALSE(a->runIncomplete);
    ASSERT_EQ(a->stepTimes, b->stepTimes);
    ASSERT_EQ(a->properties.size(), b->properties.size());
    int dynamicArrays = 0;
    for (std::size_t p = 0; p < b->properties.size(); ++p) {
        const post::PropertyInfo& info = b->properties[p];
        EXPECT_EQ(a->properties[p].name, info.name);
        EXPECT_EQ(a->properties[p].unit, info.unit) << info.name;
        // Arrays of the file only: the geometry and calculated ones are the reader's own.
        if (!info.source.empty() || info.kind > 1) continue;
        const bool isStatic = info.kind == 0;
        for (std::size_t s = 0; s < (isStatic ? 1 : b->stepTimes.size()); ++s) {
            const int step = static_cast<int>(s);
            const std::vector<double> x = a->reader->readArray(info.name, isStatic, step);
            const std::vector<double> y = b->reader->readArray(info.name, isStatic, step);
            ASSERT_EQ(x.size(), y.size()) << info.name << " step " << s;
            for (std::size_t c = 0; c < y.size(); ++c)
                ASSERT_NEAR(x[c], y[c], 1e-6 * std::max(1.0, std::fabs(y[c])))
                    << info.name << " step " << s << " cell " << c;
            dynamicArrays += isStatic ? 0 : 1;
        }
    }
    EXPECT_GT(dynamicArrays, 0);
    EXPECT_EQ(a->summary.names, b->summary.names);
    EXPECT_EQ(a->summary.units, b->summary.units);
    ASSERT_EQ(a->summary.times, b->summary.times);
    ASSERT_EQ(a->summary.data.size(), b->summary.data.size());
    for (std::size_t i = 0; i < b->summary.data.size(); ++i)
        ASSERT_NEAR(a->summary.data[i], b->summary.data[i],
                    1e-6 * std::max(1.0, std::fabs(b->summary.data[i])))
            << "summary value " << i;
    ASSERT_EQ(a->wells.size(), b->wells.size());
    for (std::size_t w = 0; w < b->wells.size(); ++w) {
        EXPECT_EQ(a->wells[w].name, b->wells[w].name);
        EXPECT_EQ(a->wells[w].cells, b->wells[w].cells);
    }
}

TEST_F(ResumedResults, HoldEveryReportOfTheUninterruptedRun) {
    zansim(prefix("full"), 150, {});
    ASSERT_EQ(post::ResultCase::open(prefix("full") + ".sres.h5")->stepTimes.size(), 6u);

    struct Case {
        const char* name;
        double baseEnd;       // the base run stops at this day, after its report (a run cut short)
        const char* restart;  // the restart file resumed from, after the base prefix
        bool samePrefix;      // the resume writes under the base run's prefix
        bool killedInWrite;   // the base file is left as a writer killed inside an update leaves it
        bool elsewhere;       // the base ran in another folder under a relative prefix
    };
    const std::vector<Case> cases = {
        {"resumed into the base prefix from report 2", 150, "_0002.rst", true, false, false},
        {"cut short after report 3, resumed into its prefix", 90, "_0003.rst", true, false, false},
        {"resumed under another prefix", 150, "_0004.rst", false, false, false},
        {"base killed inside an update", 90, "_0003.rst", true, true, false},
        {"base run in another folder", 150, "_0002.rst", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(folder_))
            if (e.path().filename().string().rfind("full", 0) != 0) fs::remove_all(e.path());
        const fs::path where = c.elsewhere ? folder_ / "elsewhere" : folder_;
        fs::create_directories(where);
        // The base run names its prefix as given: "base" relative to its own folder.
        zansim(c.elsewhere ? "base" : prefix("base"), c.baseEnd, {"--write-restart", "1", "--keep-restarts"},
               true, where);
        const std::string base = (where / "base").string();
        if (c.killedInWrite) leaveOpenForWriting(base + ".sres.h5");
        const std::string out = c.samePrefix ? base : prefix("other");
        zansim(out, 150, {"--restart", base + c.restart});
        expectSameResults(out + ".sres.h5", prefix("full") + ".sres.h5");
        for (const char* table : {"_summary.csv", "_masses.csv", "_wellcomp.csv"})
            EXPECT_EQ(zan::testing::readText(out + table), zan::testing::readText(prefix("full") + table))
                << table;
    }
}

// A base run killed after its restart file was written and before its writer thread stored the
// restart's report step: the resume says that its file misses that step and carries the others.
TEST_F(ResumedResults, SayWhenTheBaseFileEndsBeforeTheRestart) {
    const std::string base = prefix("base");
    zansim(base, 90, {"--write-restart", "1", "--keep-restarts"});
    {
        const hid_t f = H5Fopen((base + ".sres.h5").c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
        ASSERT_GE(f, 0);
        EXPECT_GE(H5Ldelete(f, "steps/000003", H5P_DEFAULT), 0);
        const hid_t times = H5Dopen2(f, "steps/time", H5P_DEFAULT);
        const hsize_t three[1] = {3};
        EXPECT_GE(H5Dset_extent(times, three), 0);
        H5Dclose(times);
        H5Fclose(f);
    }
    const auto r = zansim(base, 150, {"--restart", base + "_0003.rst"}, false);
    EXPECT_EQ(r.err, "warning: restart: the base run's results file " + base +
                         ".sres.h5 ends before the restart at day 90 (its last step: day 59); " + base +
                         ".sres.h5 misses the report steps in between\n");
    const std::vector<double> times = post::ResultCase::open(base + ".sres.h5")->stepTimes;
    EXPECT_EQ(times, (std::vector<double>{0, 31, 59, 120, 150}));
}

}  // namespace resumed_results_test
