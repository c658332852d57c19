// The study engine: template rendering, run keys, the analytic model, screening stages, the run
// cache and the result files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hm/control_file.hpp"
#include "hm/engine.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"

namespace zan::hm {
namespace {
namespace fs = std::filesystem;
using zan::testing::errorOf;

using zan::testing::readText;

class HmEngine : public zan::testing::ScratchFolderTest {
  protected:
    // An analytic study of two parameters, one derived quantity and two series of twelve points.
    std::string study(const std::string& extra) {
        std::string obs = "TIME_DAYS,QO,QW\n";
        for (int i = 1; i <= 12; ++i)
            obs += std::to_string(30 * i) + "," + std::to_string(63 * std::exp(-30.0 * i / 400)) + "," +
                   std::to_string(0.9 * i) + "\n";
        file("obs.csv", obs);
        return file("s.hmc", R"(*TITLE 'Decline fit'
*PARAM qi *RANGE 50 150 *INIT 90
*PARAM tau *RANGE 200 800
*DERIVED qi2 'qi*0.7'
*MATCH QO *SIGMA 2
*MATCH QW *SIGMA 0.5 *RELATIVE 0.05
*OBSERVED obs.csv
*ANALYTIC QO 'qi2*exp(-time/tau)'
*ANALYTIC QW '0.03*time + 0.001*tau'
)" + extra);
    }
};

TEST(HmRunKeys, KeysAreTheFnvHashFromTheStoredStartValue) {
    EXPECT_EQ(runKey(""), "14650fb0739d0383");
    EXPECT_EQ(runKey("abc"), "e16801510db89efd");
    const std::vector<std::pair<int, std::string>> names = {
        {0, "OK"}, {1, "FAILED"}, {2, "TIMEOUT"}, {3, "INCOMPLETE"}, {4, "ERROR"}, {5, "?"}, {-1, "?"}};
    for (const auto& [status, name] : names) EXPECT_EQ(statusName(status), name);
}

TEST_F(HmEngine, TemplatesRenderFormatsChoicesAndIncludes) {
    Engine engine(readControlFile(
        study("*PARAM fluid *CHOICES BLACKOIL DEADOIL *INIT 'DEADOIL'\n*STAGE *BASE\n"), true));
    const std::vector<double> u = {0.5, 0.5, 0.75};  // qi 100, tau 500, DEADOIL
    const auto values = engine.control.space.values(u);
    auto render = [&](const std::string& text) {
        return engine.renderText(text, folder_.string(), values, u, 0);
    };
    const std::vector<std::pair<std::string, std::string>> rendered = {
        {"PERMX << qi >>", "PERMX 100\n"},
        {"PERMX <<qi|%8.2f>>", "PERMX   100.00\n"},
        {"<< qi | %.1f%% >>", "100.0%\n"},
        {"<<2*QI+1>> <<qi2>>", "201 70\n"},
        {"<<fluid>> <<fluid+0>>", "DEADOIL 2\n"},
        {"a >> b", "a >> b\n"},
        {"", ""},
    };
    for (const auto& [text, out] : rendered) EXPECT_EQ(render(text), out) << text;
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"<<qi|%d>>", "template: bad format '%d'"},
        {"<<qi|%f %g>>", "template: format '%f %g' needs exactly one number conversion"},
        {"<<qi|>>", "template: format '' needs exactly one number conversion"},
        {"x << qi", "template: '<<' without '>>'"},
        {"<<perm>>", "template placeholder <<perm>>: unknown name perm"},
        {"<<qi 2>>", "expression 'qi 2': unexpected '2'"},
    };
    for (const auto& [text, message] : refused)
        EXPECT_EQ(errorOf([&, &text = text] { render(text); }), message) << text;

    file("plain.inc", "PORO 0.2\n");
    file("param.inc", "PERM <<qi>>");
    EXPECT_EQ(
        render("  INCLUDE 'plain.inc' rest\n*include \"param.inc\"  /"),
        "  *INCLUDE '" + (folder_ / "plain.inc").generic_string() +
            "' rest\n** Zan Match: INCLUDE 'param.inc' inlined with parameter substitution\nPERM 100\n  /\n");
    // A chain of ten nested includes renders; eleven are refused.
    for (int i = 1; i <= 11; ++i)
        file("n" + std::to_string(i) + ".inc",
             "L<<qi>>\n" + (i < 11 ? "INCLUDE 'n" + std::to_string(i + 1) + ".inc'\n" : ""));
    EXPECT_EQ(errorOf([&] { render("INCLUDE 'n1.inc'"); }), "template: INCLUDE nested too deeply");
    EXPECT_NO_THROW(render("INCLUDE 'n2.inc'"));
}

TEST_F(HmEngine, RunKeysFollowTheModelAndTheIncludedFiles) {
    Engine first(readControlFile(study("*STAGE *BASE\n"), true));
    std::string deck;
    const std::string key = first.keyText({0.5, 0.5}, deck);
    EXPECT_EQ(key.rfind("QI=100;QI2=70;TAU=500;", 0), 0u) << key;
    Engine edited(readControlFile(
        file("e.hmc", readText(folder_ / "s.hmc") + "*ANALYTIC *TIMES 0 360 13\n*STAGE *BASE\n"), true));
    EXPECT_NE(edited.keyText({0.5, 0.5}, deck), key);

    // A simulator study: an edited include kept by path gives a new key.
    file("sim", "#!/bin/sh\n");
    file("case.tpl", "A <<qi>>\nINCLUDE 'grid.inc'\n");
    file("grid.inc", "DX 10\n");
    file("t.hmc",
         "*TEMPLATE case.tpl\n*SIMULATOR sim\n*SIMARGS --tend 730\n*PARAM qi *RANGE 50 150\n*MATCH QO *SIGMA "
         "1\n"
         "*OBSERVED obs.csv\n*STAGE *BASE\n");
    Engine sim(readControlFile((folder_ / "t.hmc").string(), true));
    const std::string before = sim.keyText({0.5}, deck);
    EXPECT_EQ(deck, "A 100\n*INCLUDE '" + (folder_ / "grid.inc").generic_string() + "'\n");
    EXPECT_EQ(before.substr(0, deck.size() + 2), deck + "\n#");
    EXPECT_NE(before.find(" --tend 730"), std::string::npos);
    file("grid.inc", "DX 20\n");
    EXPECT_NE(sim.keyText({0.5}, deck), before);
}

TEST_F(HmEngine, AnalyticScreeningStudyRunsEveryStageAndResumes) {
    const std::string path =
        study("*STAGE *BASE\n*STAGE *OAT\n*STAGE *MORRIS *TRAJ 3\n*STAGE *LHS *RUNS 10\n");
    std::string firstTable;
    {
        Engine engine(readControlFile(path, true));
        engine.run();
        engine.writeResultTables();
        EXPECT_EQ(engine.evaluations.size(), 25u);
        EXPECT_EQ(engine.stageResults.at(1).tornadoLow.size(), 2u);
        EXPECT_EQ(engine.stageResults.at(2).morris.size(), 3u);
        EXPECT_EQ(engine.runsFinished, 22);  // the second base evaluation reuses the first run
        ASSERT_NE(engine.best, nullptr);
        EXPECT_EQ(engine.evaluations[0].stage, "BASE");
        EXPECT_EQ(engine.evaluations[0].stageNumber, 0);
        // Without a simulator there is no best deck and no rerun.
        EXPECT_FALSE(fs::exists(folder_ / "s_hm" / "best.dat"));
        EXPECT_FALSE(fs::exists(folder_ / "s_hm" / "best"));
        EXPECT_EQ(readText(engine.runs[0]->dir + "/record.txt").substr(0, 5), "id 1\n");
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(engine.runs[0]->dir))
            files += entry.is_regular_file();
        EXPECT_EQ(files, 2u);  // case_summary.csv and record.txt
        firstTable = readText(folder_ / "s_hm" / "evaluations.csv");
    }
    EXPECT_EQ(std::count(firstTable.begin(), firstTable.end(), '\n'), 26);
    EXPECT_EQ(firstTable.substr(0, firstTable.find('\n')),
              "EVAL,STAGE_NO,STAGE,RUN,STATUS,OBJECTIVE,qi,tau,Q:QO,Q:QW,MESSAGE");
    EXPECT_EQ(readText(folder_ / "s_hm" / "parameters.csv").substr(0, 40),
              "PARAMETER,LOW,HIGH,BASE,BEST\nqi,50,150,9");
    Engine again(readControlFile(path, true));
    again.control.parallel = 4;
    again.run();
    again.writeResultTables();
    EXPECT_EQ(again.runsFinished, 0);
    EXPECT_EQ(readText(folder_ / "s_hm" / "evaluations.csv"), firstTable);
    // A new run continues after the highest recorded number.
    EXPECT_EQ(again.evaluate({{0.123, 0.456}}, "LHS")[0]->id, 23);
}

TEST_F(HmEngine, StagesRefuseWhatTheyCannotRun) {
    Engine engine(readControlFile(study("*STAGE *MORRIS *LEVELS 1\n"), true));
    EXPECT_EQ(errorOf([&] { engine.run(); }), engine.control.path + " line 10: *LEVELS must be at least 2");
    // Population sizes the optimisers cannot use and inflation factors of 0 or less are refused
    // before any run, and by the stage itself.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"*STAGE *DE *POP 3", "line 10: *POP must be at least 4"},
        {"*STAGE *CMAES *POP 1.9", "line 10: *POP must be at least 2"},
        {"*STAGE *ESMDA *ALPHAS 2 0", "line 10: *ALPHAS must be positive"},
        {"*STAGE *ESMDA *ALPHAS 2 -1", "line 10: *ALPHAS must be positive"},
    };
    for (const auto& [stage, message] : refused) {
        const ControlFile control = readControlFile(study(stage + "\n"), true);
        EXPECT_EQ(errorOf([&] { checkStagesSupported(control); }), control.path + " " + message) << stage;
        Engine refusing(control);
        EXPECT_EQ(errorOf([&] { refusing.run(); }), control.path + " " + message) << stage;
    }
    for (const std::string accepted : {"*STAGE *DE *POP 4", "*STAGE *DE *POP 0", "*STAGE *CMAES *POP 2",
                                       "*STAGE *PSO *POP 1", "*STAGE *ESMDA *ALPHAS 2 2"})
        EXPECT_EQ(errorOf([&] { checkStagesSupported(readControlFile(study(accepted + "\n"), true)); }),
                  "(no error)")
            << accepted;
}

TEST_F(HmEngine, FailedWritesAreReportedAfterTheOtherFiles) {
    Engine engine(readControlFile(study("*STAGE *BASE\n"), true));
    engine.run();
    fs::create_directories(folder_ / "s_hm" / "evaluations.csv");  // a folder in the way of the table
    EXPECT_EQ(errorOf([&] { engine.writeResultTables(); }),
              "cannot write " + (folder_ / "s_hm" / "evaluations.csv").string());
    EXPECT_TRUE(fs::exists(folder_ / "s_hm" / "parameters.csv"));
    EXPECT_TRUE(fs::exists(folder_ / "s_hm" / "report.html"));
}

TEST_F(HmEngine, RunCacheKeepsFinishedRunsAndNumbersOnFromTheHighest) {
    const std::string path = study("*STAGE *BASE\n");
    fs::create_directories(folder_ / "s_hm" / "runs" / "R00037");
    std::ofstream(folder_ / "s_hm" / "runs" / "R00037" / "record.txt")
        << "id 37\nhash 00000000000000aa\nstatus FAILED\nwall 1.5\nstage LHS\nu 0.25 0.75\nmsg  two  "
           "blanks\n";
    fs::create_directories(folder_ / "s_hm" / "runs" / "R00038");
    std::ofstream(folder_ / "s_hm" / "runs" / "R00038" / "record.txt")
        << "id 38\nhash 00000000000000bb\nstatus OK\n";
    fs::create_directories(folder_ / "s_hm" / "runs" / "R00040");
    Engine engine(readControlFile(path, true));
    ASSERT_EQ(engine.runs.size(), 1u);  // the OK record without a summary is dropped
    const RunRecord& failed = *engine.runCache.at("00000000000000aa");
    EXPECT_EQ(failed.status, RunStatus::Failed);
    EXPECT_EQ(failed.message, " two  blanks");
    EXPECT_EQ(failed.u, (std::vector<double>{0.25, 0.75}));
    EXPECT_TRUE(failed.cached);
    EXPECT_EQ(engine.lastRunId, 38);
    EXPECT_EQ(engine.evaluate({{0.1, 0.2}}, "LHS")[0]->id, 39);
}

TEST_F(HmEngine, BatchesShareRepeatedPointsAndIsolateDeckErrors) {
    Engine engine(readControlFile(study("*STAGE *BASE\n"), true));
    // Two points in the same place give one run; both are logged.
    const std::vector<RunRecord*> twice = engine.evaluate({{0.2, 0.3}, {0.2, 0.3}, {-1, 2}}, "LHS");
    EXPECT_EQ(twice[0], twice[1]);
    EXPECT_EQ(twice[2]->u, (std::vector<double>{0, 1}));  // snapped into the unit box
    EXPECT_EQ(engine.runsFinished, 2);
    EXPECT_EQ(engine.evaluations.size(), 3u);
    EXPECT_TRUE(engine.evaluate({}, "LHS").empty());

    file("sim", "#!/bin/sh\n");
    file("case.tpl", "A <<qi>> <<nothing>>\n");
    const std::string base =
        "*SIMULATOR sim\n*PARAM qi *RANGE 50 150\n*PARAM skin *RANGE 0 1\n*MATCH QO *SIGMA 1\n"
        "*OBSERVED obs.csv\n*STAGE *BASE\n";
    file("t.hmc", "*TEMPLATE case.tpl\n" + base);
    // The base deck is rendered before any folder is made.
    EXPECT_EQ(errorOf([&] { Engine bad(readControlFile((folder_ / "t.hmc").string(), true)); }),
              (folder_ / "case.tpl").string() + ":1: template placeholder <<nothing>>: unknown name nothing");
    EXPECT_FALSE(fs::exists(folder_ / "t_hm"));
    file("m.hmc",
         "*TEMPLATE case.tpl\n*SIMULATOR missing\n*PARAM qi *RANGE 50 150\n*MATCH QO *SIGMA 1\n"
         "*OBSERVED obs.csv\n*STAGE *BASE\n");
    EXPECT_EQ(
        errorOf([&] { Engine bad(readControlFile((folder_ / "m.hmc").string(), true)); }),
        (folder_ / "m.hmc").string() + " line 2: simulator not found: " + (folder_ / "missing").string());
    // Template faults name the template file, or the include, and the line.
    file("inc.tpl", "X 1\nY <<qi|%d>>\n");
    const std::vector<std::pair<std::string, std::string>> located = {
        {"A <<qi>>\nB\nC << qi\n", (folder_ / "case.tpl").string() + ":3: template: '<<' without '>>'"},
        {"A\nINCLUDE 'none.inc'\n",
         (folder_ / "case.tpl").string() + ":2: cannot read " + (folder_ / "none.inc").string()},
        {"A\nINCLUDE '/dev/zero'\n", (folder_ / "case.tpl").string() + ":2: /dev/zero: not a regular file"},
        {"A <<qi>>\nINCLUDE 'inc.tpl'\n", (folder_ / "inc.tpl").string() + ":2: template: bad format '%d'"},
    };
    for (const auto& [text, message] : located) {
        file("case.tpl", text);
        EXPECT_EQ(errorOf([&] { Engine bad(readControlFile((folder_ / "t.hmc").string(), true)); }), message)
            << text;
    }

    // A placeholder that fails for some points only gives a deck-error record for those.
    file("case.tpl", "A <<qi>> <<if(skin-0.7, nothing, 1)>>\n");
    const std::string tpl = (folder_ / "case.tpl").string();
    ::testing::internal::CaptureStdout();
    Engine sim(readControlFile((folder_ / "t.hmc").string(), true));
    const RunRecord* broken = sim.evaluate({{0.5, 0.9}}, "LHS")[0];
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("warning: parameter"), std::string::npos);  // both names occur in the text
    EXPECT_NE(out.find("  deck error: " + tpl +
                       ":1: template placeholder <<if(skin-0.7, nothing, 1)>>: unknown name nothing\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(broken->id, 0);
    EXPECT_EQ(broken->status, RunStatus::Error);
    EXPECT_TRUE(broken->dir.empty());
    EXPECT_EQ(sim.evaluations.size(), 1u);
}

}  // namespace
}  // namespace zan::hm
