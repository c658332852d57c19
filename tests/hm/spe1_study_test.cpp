// zanmatch's engine on zansim itself: a template made from the SPE1 example with two placeholders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hm/control_file.hpp"
#include "hm/engine.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace {
namespace fs = std::filesystem;

using zan::testing::readText;

// Drives the engine with the real simulator program on decks made from the SPE1 example. study()
// writes the template, the observations and the control file into the scratch folder and returns
// the control file's path; a test reads that file, runs the engine, then checks the engine's
// records and the files under spe1_hm. Both tests skip when the simulator program is absent.
class HmSpe1Study : public zan::testing::ScratchFolderTest {
  protected:
    // Writes the SPE1 template and a control file with the given porosity range and stages.
    std::string study(const std::string& porosity, const std::string& stages) {
        std::string deck = readText(fs::path(ZAN_SOURCE_DIR) / "examples" / "spe1" / "spe1.dat");
        // Replaces the first match. A text missing from the example is reported as a failure, and
        // the second check keeps replace() from throwing on npos.
        const auto swap = [&](const std::string& from, const std::string& to) {
            const std::size_t at = deck.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) deck.replace(at, from.size(), to);
        };
        swap("*POR *CON 0.3", "*POR *CON <<por|%.4f>>");
        swap("*PERMI *KVAR 500 50 200", "*PERMI *KVAR <<perm>> 50 200");
        file("spe1_template.dat", deck);
        file("obs.csv", "TIME_DAYS,WBHP:PROD\n100,2200\n300,2000\n600,1800\n");
        return file("spe1.hmc",
                    "*SIMULATOR '" + std::string(ZAN_SIM_PROGRAM) +
                        "'\n*TEMPLATE spe1_template.dat\n*SIMARGS --tend 730\n*PARALLEL 2\n*PARAM por " +
                        porosity +
                        "\n*PARAM perm *RANGE 300 700 *INIT 500\n*MATCH WBHP:PROD *SIGMA 50\n"
                        "*OBSERVED obs.csv\n" +
                        stages);
    }
};

TEST_F(HmSpe1Study, LatinHypercubeOfZansimRunsAndTheBestCaseRerun) {
    if (!fs::exists(ZAN_SIM_PROGRAM)) GTEST_SKIP() << "zansim is not built";
    Engine engine(readControlFile(study("*RANGE 0.2 0.35 *INIT 0.3", "*STAGE *LHS *RUNS 4\n"), true));
    engine.run();
    engine.writeResultTables();
    // The base case and four hypercube runs make five; the rerun of the best case is not counted.
    EXPECT_EQ(engine.runsFinished, 5);
    for (const auto& run : engine.runs) EXPECT_EQ(statusName(run->status), std::string("OK")) << run->message;
    ASSERT_NE(engine.best, nullptr);
    const fs::path work = folder_ / "spe1_hm";
    EXPECT_EQ(readText(work / "best.dat"), engine.renderDeck(engine.bestPoint()));
    EXPECT_NE(readText(work / "best.dat").find("*PERMI *KVAR "), std::string::npos);
    // The rerun keeps the full output; ordinary run folders hold the four files only.
    EXPECT_TRUE(fs::exists(work / "best" / "case.sres.h5"));
    EXPECT_TRUE(fs::exists(work / "best" / "case_summary.csv"));
    std::size_t files = 0;
    // The bool adds 1 for a regular file and 0 for anything else, such as a subfolder.
    for (const auto& entry : fs::directory_iterator(engine.runs[0]->dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 4u);
}

TEST_F(HmSpe1Study, AValueTheSimulatorRejectsFailsWithItsMessage) {
    if (!fs::exists(ZAN_SIM_PROGRAM)) GTEST_SKIP() << "zansim is not built";
    // The whole porosity range is negative and still passes the control file reader, so the
    // rejection has to come from the simulator's own run.
    Engine engine(readControlFile(study("*RANGE -0.5 -0.1 *INIT -0.3", "*STAGE *BASE\n"), true));
    engine.run();
    // A failed run cannot become the best, yet base still points to its record, which carries the
    // message.
    EXPECT_EQ(engine.best, nullptr);
    ASSERT_NE(engine.base, nullptr);
    EXPECT_EQ(engine.base->status, RunStatus::Failed);
    // rfind with position 0 tests the start of the text: the message must open with the deck's
    // path.
    EXPECT_EQ(engine.base->message.rfind("ERROR: " + engine.base->dir + "/case.dat:", 0), 0u)
        << engine.base->message;
    EXPECT_NE(engine.base->message.find("*POR must not be negative"), std::string::npos);
}

}  // namespace
}  // namespace zan::hm
