// The control-file reader: statements, defaults, checks and their exact messages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hm/control_file.hpp"
#include "support/error_of.hpp"
#include "support/scratch_folder.hpp"
#include "zanl/translator.hpp"

namespace zan::hm {
namespace {

using zan::testing::errorOf;

// Fixture that gives a test its own scratch folder and reads control text from there. The text
// goes through a real file because the reader resolves relative paths against the folder of the
// control file and puts the file's path in its messages.
class HmControl : public zan::testing::ScratchFolderTest {
  protected:
    // Writes the control text to study.hmc and reads it.
    ControlFile read(const std::string& text, bool complete = false) {
        // With complete false, a fragment of a study is enough and only the statements present are
        // checked. With complete true, the reader also demands the parts that a runnable study
        // needs and reads the observed file.
        return readControlFile(file("study.hmc", text), complete);
    }
    // The path as the reader locates its messages.
    std::string path() const { return (folder_ / "study.hmc").lexically_normal().string(); }
};

// Each case overwrites study.hmc, reads it and compares the whole message, so a change of wording,
// line number or quoting in the reader shows up here.
TEST_F(HmControl, RefusedStatementsGiveTheirExactMessages) {
    // 300 nested brackets exceed the depth the expression parser accepts. The message quotes just
    // the first 40 characters of the expression, followed by three dots.
    const std::string deep = std::string(300, '(') + "x" + std::string(300, ')');
    struct Case {
        const char* what;
        // A std::string rather than a C string, because one case holds NUL bytes in the middle of
        // its text and a C string would end at the first of them.
        std::string text;
        bool complete;
        std::string message;  // "@" stands for the control file's path and " line "
    };
    // The complete cases near the end also fix the order of the checks: *PARAM, *MATCH, *OBSERVED,
    // *STAGE, then *TEMPLATE. The text "*PARAM a *RANGE 0 1" lacks the last four, yet the message
    // names only *MATCH. The name clash between a and A is reported although obs.csv does not
    // exist, so names are checked before the observed file is read. In the last case *ANALYTIC
    // takes the place of a template, which lets the reader get as far as opening obs.csv.
    const std::vector<Case> cases = {
        {"an empty file in complete mode", "", true, "@: no *PARAM"},
        {"only comments, complete", "** nothing here\n\n", true, "@: no *PARAM"},
        {"a quoted number", "*PARALLEL '4'", false, "@ line 1: number expected, found '4'"},
        // Found by fuzzing: the name up to the NUL byte is the control file's folder.
        {"a path with NUL bytes", "*TITLE t\n*OBSERVED " + std::string(5, '\0') + "obs", false,
         "@ line 2: a path cannot hold a NUL byte: '?????obs'"},
        {"an unquoted expression with a comma", "*DERIVED D min(a,b)", false,
         "@ line 1: expression 'min(a': expected ',' or ')' in call of min"},
        {"an integer with one level", "*PARAM K *INTEGER 1 1.4", false,
         "@ line 1: *PARAM K: needs at least two values"},
        {"an unquoted label as *INIT", "*PARAM M *CHOICES a b c\n  *INIT b", false,
         "@ line 2: number expected, found 'b'"},
        {"a label that is not a choice", "*PARAM M *CHOICES a b c\n  *INIT 'd'", false,
         "@ line 2: *INIT 'd' is not one of the *CHOICES"},
        {"a normal prior without spread", "*PARAM P *RANGE 0 1 *PRIOR *NORMAL 0.5 0", false,
         "@ line 1: *PARAM P: prior standard deviation must be positive"},
        {"a prior on a discrete parameter", "*PARAM Q *VALUES 1 2 *PRIOR *TRIANGULAR 1", false,
         "@ line 1: *PARAM Q: *PRIOR only for *RANGE parameters"},
        {"a log-normal prior on a range through 0", "*PARAM L *RANGE 0 1 *PRIOR *LOGNORMAL 1 1", false,
         "@ line 1: *PARAM L: *LOGNORMAL needs a positive range"},
        {"an unknown prior", "*PARAM L *RANGE 1 2 *PRIOR *BETA", false, "@ line 1: unknown prior *BETA"},
        {"an unknown queue", "*QUEUE PBS", false, "@ line 1: *QUEUE *LOCAL or *SLURM, found 'PBS'"},
        {"a queue item without its value", "*QUEUE *SLURM *PARTITION\n*TITLE t", false,
         "@ line 1: *QUEUE *SLURM *PARTITION: value expected"},
        {"an unknown queue item", "*QUEUE SLURM\n  *NODES 4", false,
         "@ line 2: *QUEUE *SLURM: unknown item *NODES (*PARTITION *ACCOUNT *TIME *MEMORY *POLL *RETRIES "
         "*SBATCH)"},
        {"a poll of no time", "*QUEUE SLURM *POLL 0", false,
         "@ line 1: *QUEUE *SLURM *POLL: seconds from 0.05 to 3600"},
        {"items on the local queue", "*QUEUE LOCAL *PARTITION p", false,
         "@ line 1: *QUEUE LOCAL takes no items"},
        {"a prior without a distribution", "*PARAM L *RANGE 1 2 *PRIOR", false,
         "@ line 1: *PRIOR *UNIFORM | *NORMAL mean sd | *LOGNORMAL median sdln | *TRIANGULAR mode"},
        {"an integer with more levels than an int holds", "*PARAM K *INTEGER 0 1e12", false,
         "@ line 1: *PARAM K: at most 2147483647 levels"},
        {"a log range through 0", "*PARAM L *RANGE 0 1 *LOG", false,
         "@ line 1: *PARAM L: *LOG needs a positive range"},
        {"bounds the wrong way round", "*PARAM R *RANGE 2 1", false,
         "@ line 1: *PARAM R: upper bound must exceed the lower bound"},
        {"*INIT outside the range", "*PARAM R *RANGE 1 2 *INIT 3", false,
         "@ line 1: *PARAM R: *INIT outside the range"},
        {"no kind", "*PARAM R *LOG", false, "@ line 1: *PARAM R: give *RANGE, *INTEGER, *VALUES or *CHOICES"},
        {"a parameter twice", "*PARAM R *RANGE 1 2\n*PARAM r *RANGE 1 2", false,
         "@ line 2: parameter r defined twice"},
        {"a missing upper bound", "*PARAM R *RANGE 1", false, "@ line 1: *PARAM: upper bound expected"},
        {"a zero weight", "*MATCH X *SIGMA 5 *WEIGHT 0", false,
         "@ line 1: *MATCH X: *WEIGHT must be positive"},
        {"no measurement error", "*MATCH X", false,
         "@ line 1: *MATCH X: give the measurement error *SIGMA and / or *RELATIVE"},
        {"an option without its value", "*MATCH X\n *SIGMA", false, "@ line 1: *MATCH: value expected"},
        {"a negative floor", "*MATCH X *SIGMA 1 *FLOOR -1", false,
         "@ line 1: *MATCH X: negative error model value"},
        {"an unknown match option", "*MATCH X *SIGMA 1\n*SD 2", false,
         "@ line 2: *MATCH X: unknown option *SD"},
        {"one analytic time", "*ANALYTIC *TIMES 0 100 1", false,
         "@ line 1: *ANALYTIC *TIMES t0 t1 n with n >= 2"},
        {"analytic times without their count", "*ANALYTIC *TIMES 0 100", false,
         "@ line 1: *ANALYTIC: missing value"},
        {"a stage value before its option", "*STAGE *LM 20", false,
         "@ line 1: *STAGE *LM: option keyword expected before '20'"},
        {"an unknown stage", "*STAGE *FOO", false, "@ line 1: unknown stage *FOO"},
        {"a stage without its type", "*STAGE LM", false,
         "@ line 1: *STAGE needs a type (*BASE *OAT *MORRIS *LHS *PROXY *SOBOL *CMAES *DE *PSO *LM *ESMDA)"},
        {"an include at a statement position", "*INCLUDE other.hmc", false,
         "@ line 1: keyword expected (one of *PARAM *MATCH *STAGE ...), found '*INCLUDE'"},
        {"an include after a parameter", "*PARAM x *RANGE 0 1\n*INCLUDE other.hmc", false,
         "@ line 2: *PARAM x: unknown option *INCLUDE"},
        {"an unknown keep-files word", "*KEEPFILES *SOME", false, "@ line 1: *KEEPFILES *ALL or *SUMMARY"},
        {"an unknown objective", "*OBJECTIVE mean", false, "@ line 1: *OBJECTIVE *NORMALIZED or *SUMSQ"},
        {"a title without its text", "*TITLE", false, "@ line 1: *TITLE: missing value"},
        {"an unterminated string", "*TITLE 'open", false, "@ line 1: unterminated string"},
        {"a negative seed", "*SEED -1", false, "@ line 1: *SEED needs a number from 0 to below 2^64"},
        {"a NaN seed", "*SEED nan", false, "@ line 1: number expected, found 'nan'"},
        {"a seed of 2^64", "*SEED 18446744073709551616", false,
         "@ line 1: *SEED needs a number from 0 to below 2^64"},
        {"an expression nested too deeply", "*DERIVED D '" + deep + "'", false,
         "@ line 1: expression '" + deep.substr(0, 40) + "...': nested too deeply"},
        {"a derived quantity named like a parameter",
         "*PARAM a *RANGE 0 1\n*DERIVED A 'a*2'\n*MATCH X *SIGMA 1\n"
         "*OBSERVED obs.csv\n*STAGE *BASE\n*TEMPLATE t.dat",
         true, "@ line 2: *DERIVED A: a parameter has this name"},
        {"no template and no analytic model",
         "*PARAM a *RANGE 0 1\n*MATCH X *SIGMA 1\n*OBSERVED obs.csv\n*STAGE *BASE", true,
         "@: no *TEMPLATE deck"},
        {"no stage", "*PARAM a *RANGE 0 1\n*MATCH X *SIGMA 1\n*OBSERVED obs.csv", true, "@: no *STAGE"},
        {"no observed file", "*PARAM a *RANGE 0 1\n*MATCH X *SIGMA 1", true, "@: no *OBSERVED file"},
        {"no match", "*PARAM a *RANGE 0 1", true, "@: no *MATCH"},
        {"a missing observed file",
         "*PARAM a *RANGE 0 1\n*MATCH X *SIGMA 1\n*OBSERVED obs.csv\n*STAGE *BASE\n"
         "*ANALYTIC X 'a'",
         true, "@ line 3: *OBSERVED: cannot read " + (folder_ / "obs.csv").string()},
    };
    for (const Case& c : cases) {
        std::string expected = c.message;
        if (expected.rfind("@", 0) == 0) expected = path() + expected.substr(1);
        EXPECT_EQ(errorOf([&] { read(c.text, c.complete); }), expected) << c.what;
    }
    // A control file that cannot be opened has no line to point at, so its message carries the
    // path at the end instead of the usual prefix.
    EXPECT_EQ(errorOf([&] { readControlFile((folder_ / "none.hmc").string(), false); }),
              "cannot read control file " + (folder_ / "none.hmc").string());
}

// Several cases are the accepted twins of refusals above. *INTEGER 1 1.4 is refused because both
// bounds round to 1, while 1 1.6 rounds to 1 and 2 and gives two levels. An unquoted b after *INIT
// is taken for a number and refused, while 'b' is looked up among the choices and stored as its
// position counted from 1, here 2.0.
TEST_F(HmControl, AcceptedStatementsFillTheRecords) {
    struct Case {
        const char* what;
        std::string text;
        // Receives the finished record and looks only at the fields its case is about. Some
        // lambdas capture the fixture to build expected paths, which works because they run inside
        // this test body.
        std::function<void(const ControlFile&)> check;
    };
    // A repeated *QUEUE, *THREADS or *ANALYTIC *TIMES replaces the earlier one, while *SIMARGS
    // adds to its list. *PARALLEL drops the fraction, so 2.9 gives 2, and falls back to 1 for 0,
    // for -3 and for 1e10, which does not fit an int. *SEED accepts hexadecimal floating point:
    // 0x1p63 is 2^63, a value beyond the signed 64-bit range that must still arrive exactly. An
    // unquoted title ends at the first blank.
    const std::vector<Case> cases = {
        {"an empty file reads to the defaults", "",
         [&](const ControlFile& f) {
             EXPECT_EQ(f.title, "History match");
             EXPECT_EQ(f.path, path());
             EXPECT_EQ(f.folder, folder_.lexically_normal().string());
             // The default work folder sits beside the control file and takes its name without the
             // extension plus "_hm": study.hmc gives study_hm.
             EXPECT_EQ(f.workDir, (folder_ / "study_hm").lexically_normal().string());
             EXPECT_EQ(f.parallel, 1);
             EXPECT_EQ(f.threads, 1);
             EXPECT_EQ(f.timeout, 0.0);
             EXPECT_EQ(f.seed, 20261006u);
             EXPECT_FALSE(f.keepAllFiles);
             EXPECT_EQ(f.observations.objective, Observations::Objective::Normalized);
         }},
        {"the Slurm queue with every item, sbatch words verbatim",
         "*QUEUE *SLURM *PARTITION 'long q' *ACCOUNT geo *TIME 2:00:00 *MEMORY 4G *POLL 2.5 *RETRIES 0 "
         "*SBATCH '--qos=x' \"$HOME;rm\" '*literal'\n*THREADS 2",
         [](const ControlFile& f) {
             EXPECT_TRUE(f.queue.slurm);
             EXPECT_EQ(f.queue.partition, "long q");
             EXPECT_EQ(f.queue.account, "geo");
             EXPECT_EQ(f.queue.time, "2:00:00");
             EXPECT_EQ(f.queue.memory, "4G");
             EXPECT_EQ(f.queue.poll, 2.5);
             // Zero retries is a legal setting, unlike a *POLL of 0, which is refused.
             EXPECT_EQ(f.queue.retries, 0);
             // Quotes take away the special meaning of a word: '*literal' stays an argument
             // instead of starting a new item, and $HOME is passed on without being expanded.
             EXPECT_EQ(f.queue.sbatchArgs, (std::vector<std::string>{"--qos=x", "$HOME;rm", "*literal"}));
             // The unquoted *THREADS ends the open-ended *SBATCH list and is read as a statement
             // of its own.
             EXPECT_EQ(f.threads, 2);
         }},
        {"the local queue by default and by name", "*QUEUE SLURM\n*QUEUE local",
         [](const ControlFile& f) { EXPECT_FALSE(f.queue.slurm); }},
        {"keywords and options in any case", "*param x *range 0 1",
         [](const ControlFile& f) {
             // ASSERT_EQ returns from this lambda only, so params[0] is not touched on an empty
             // list and the remaining cases still run.
             ASSERT_EQ(f.space.params.size(), 1u);
             EXPECT_EQ(f.space.params[0].name, "x");
             EXPECT_EQ(f.space.params[0].kind, Parameter::Kind::Range);
             EXPECT_EQ(f.space.params[0].high, 1.0);
         }},
        {"*PARALLEL 0", "*PARALLEL 0", [](const ControlFile& f) { EXPECT_EQ(f.parallel, 1); }},
        {"*PARALLEL -3", "*PARALLEL -3", [](const ControlFile& f) { EXPECT_EQ(f.parallel, 1); }},
        {"*PARALLEL 2.9", "*PARALLEL 2.9", [](const ControlFile& f) { EXPECT_EQ(f.parallel, 2); }},
        {"*PARALLEL beyond 32 bits", "*PARALLEL 1e10",
         [](const ControlFile& f) { EXPECT_EQ(f.parallel, 1); }},
        {"*THREADS 8, last wins", "*THREADS 3\n*THREADS 8",
         [](const ControlFile& f) { EXPECT_EQ(f.threads, 8); }},
        {"a large seed", "*SEED 0x1p63",
         [](const ControlFile& f) { EXPECT_EQ(f.seed, 9223372036854775808u); }},
        {"an unquoted two-word title", "*TITLE Two words",
         [](const ControlFile& f) { EXPECT_EQ(f.title, "Two"); }},
        {"a quoted title", "*TITLE \"Two words\"",
         [](const ControlFile& f) { EXPECT_EQ(f.title, "Two words"); }},
        {"a quoted expression with a comma", "*DERIVED D 'min(a,b)'",
         [](const ControlFile& f) {
             ASSERT_EQ(f.space.derived.size(), 1u);
             // Arguments are stored before the call that uses them, so the last node is the
             // outermost operation.
             EXPECT_EQ(f.space.derived[0].expr.nodes.back().name, "min");
         }},
        {"an integer of two levels", "*PARAM K *INTEGER 1 1.6",
         [](const ControlFile& f) { EXPECT_EQ(f.space.params.at(0).levelCount(), 2); }},
        {"a quoted label as *INIT", "*PARAM M *CHOICES a b c *INIT 'b'",
         [](const ControlFile& f) { EXPECT_EQ(f.space.params.at(0).init, 2.0); }},
        {"a number as *INIT of choices", "*PARAM M *CHOICES a b c *INIT 3",
         [](const ControlFile& f) { EXPECT_EQ(f.space.params.at(0).init, 3.0); }},
        {"priors with their numbers",
         "*PARAM N *RANGE 0 1 *PRIOR *NORMAL 0.5 0.2\n*PARAM L *RANGE 1 9 *PRIOR *LOGNORMAL 3 0.5\n"
         "*PARAM T *RANGE 0 1 *PRIOR *TRIANGULAR 0.3\n*PARAM V *VALUES 1 2 *PRIOR *UNIFORM",
         [](const ControlFile& f) {
             ASSERT_EQ(f.space.params.size(), 4u);
             EXPECT_EQ(f.space.params[0].prior, Parameter::Prior::Normal);
             // priorB holds the standard deviation. priorA holds the first number after the
             // distribution: the median 3 for *LOGNORMAL and the mode 0.3 for *TRIANGULAR.
             EXPECT_EQ(f.space.params[0].priorB, 0.2);
             EXPECT_EQ(f.space.params[1].prior, Parameter::Prior::LogNormal);
             EXPECT_EQ(f.space.params[1].priorA, 3.0);
             EXPECT_EQ(f.space.params[2].prior, Parameter::Prior::Triangular);
             EXPECT_EQ(f.space.params[2].priorA, 0.3);
             // *UNIFORM is accepted on a *VALUES parameter, whereas *TRIANGULAR on one is refused
             // in the test above.
             EXPECT_EQ(f.space.params[3].prior, Parameter::Prior::Uniform);
         }},
        {"a matched series with its options",
         "*MATCH 'WWCT:P1' *EXPR 'WWR:P1/(WOR:P1+WWR:P1)' *SIGMA 0.05 *TMIN 10 *TMAX 20",
         [](const ControlFile& f) {
             const MatchItem& m = f.observations.items.at(0);
             EXPECT_TRUE(m.hasExpr);
             // Three series references plus the operators + and / make five nodes. Brackets add
             // none, and WWR:P1 counts twice because it is written twice.
             EXPECT_EQ(m.expr.nodes.size(), 5u);
             EXPECT_EQ(m.sigma, 0.05);
             EXPECT_EQ(m.tmin, 10.0);
             EXPECT_EQ(m.tmax, 20.0);
             // Weight 1 and floor 0 are the defaults, as the statement gives neither.
             EXPECT_EQ(m.weight, 1.0);
             EXPECT_EQ(m.floor, 0.0);
         }},
        {"analytic times, the second replacing the first",
         "*ANALYTIC *TIMES 0 10 3\n*ANALYTIC *TIMES 0 100 5",
         [](const ControlFile& f) {
             // Both ends are included, so five times from 0 to 100 are 100 / (5 - 1) = 25 apart.
             // Nothing of the first statement's 0, 5, 10 remains.
             EXPECT_EQ(f.analyticTimes, (std::vector<double>{0, 25, 50, 75, 100}));
         }},
        {"stage options as written", "*STAGE *LM *ITER 20 *STEP 0.02 *NOTE a b\n*STAGE *lhs *RUNS 12.7 *SPAN",
         [](const ControlFile& f) {
             ASSERT_EQ(f.stages.size(), 2u);
             EXPECT_EQ(f.stages[0].type, "LM");
             // Options are kept as lists of words under their keyword without the star; they
             // become numbers only when number() is called.
             EXPECT_EQ(f.stages[0].options.at("ITER"), std::vector<std::string>{"20"});
             EXPECT_EQ(f.stages[0].options.at("STEP"), std::vector<std::string>{"0.02"});
             EXPECT_EQ(f.stages[0].options.at("NOTE"), (std::vector<std::string>{"a", "b"}));
             EXPECT_EQ(f.stages[1].type, "LHS");
             // The line on which the stage statement starts, counted from 1; later messages about
             // the stage use it.
             EXPECT_EQ(f.stages[1].line, 2);
             // The value comes back unrounded, so any cut to a whole number of runs is left to the
             // caller.
             EXPECT_EQ(f.stages[1].number("RUNS", 40), 12.7);
             // An option that is present but has no value yields the caller's default, just like
             // the option that is absent below.
             EXPECT_EQ(f.stages[1].number("SPAN", 40), 40.0);
             EXPECT_EQ(f.stages[1].number("MISSING", 5), 5.0);
             // Kept as written, but named as options their stages do not read.
             EXPECT_EQ(unreadStageOptions(f.stages[0]), std::vector<std::string>{"NOTE"});
             EXPECT_EQ(unreadStageOptions(f.stages[1]), std::vector<std::string>{"SPAN"});
         }},
        {"a relative observed file with ..",
         "*OBSERVED sub/../data/obs.csv\n*TEMPLATE /abs/t.dat\n*WORKDIR 'w d'",
         [&](const ControlFile& f) {
             // The path is simplified as text, so "sub/.." cancels out even though no folder sub
             // exists. Relative paths start at the control file's folder, not at the current
             // directory.
             EXPECT_EQ(f.observedFile, (folder_ / "data" / "obs.csv").lexically_normal().string());
             EXPECT_EQ(f.templateDeck, "/abs/t.dat");
             EXPECT_EQ(f.workDir, (folder_ / "w d").lexically_normal().string());
         }},
        {"word values with or without '*'", "*KEEPFILES all\n*OBJECTIVE *sumsq",
         [](const ControlFile& f) {
             EXPECT_TRUE(f.keepAllFiles);
             EXPECT_EQ(f.observations.objective, Observations::Objective::SumSq);
         }},
        {"lists that accumulate", "*SIMARGS --a, --b\n*SIMARGS\n*FORECAST FOPR 'WOPR:P 1'",
         [](const ControlFile& f) {
             // The comma only separates words and is dropped. The empty second *SIMARGS adds
             // nothing and does not clear the list.
             EXPECT_EQ(f.simArgs, (std::vector<std::string>{"--a", "--b"}));
             EXPECT_EQ(f.forecasts, (std::vector<std::string>{"FOPR", "WOPR:P 1"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is a temporary that lives until this statement ends, which is long enough for
        // check to use it by reference.
        c.check(read(c.text));
    }
}

// Numbers are checked in two places. The reader knows the file and reports path and line; number()
// knows only the stage, so its message starts at the line.
TEST_F(HmControl, StageNumberWithoutADigitNamesTheStageLine) {
    // The reader checks every numeric stage option; a stage built by other code is checked on use.
    EXPECT_EQ(errorOf([&] { read("*TITLE t\n\n*STAGE *LHS *RUNS abc"); }),
              path() + " line 3: number expected, found 'abc'");
    StageSpec stage;
    stage.line = 3;
    // Leading digits are not enough: the whole word must be a number, so "12abc" is refused
    // instead of being read as 12.
    stage.options["RUNS"] = {"12abc"};
    EXPECT_EQ(errorOf([&] { stage.number("RUNS", 40); }), "line 3: *RUNS needs a number");
}

// Round trip between two components: what the study translator writes must pass the reader's
// complete mode and keep its meaning. A change of keyword or default on either side can break it.
TEST_F(HmControl, ReadsTheControlFileThatTheStudyTranslatorWrites) {
    const std::string study = R"(study "Skin and porosity"
units field
grid 1 x 1 x 1
cells 100 x 100 x 20 top 5000
porosity 0.18 uncertain phi 0.1 .. 0.25
fluid oil-water
oil viscosity 3
water viscosity 0.6
relative permeability corey
initial equilibrium pressure 3000 psi at 5000 ft, water-oil contact 5100 ft
well P1 produces oil 200 at 1,1,1
run 30 days, report every 15 days
history
observed "history.csv"
match oil rate of P1 error 5 %
match bhp of P1 error 20 psi weight 3
steps base lhs 12 lm
seed 7
)";
    // The study text is handed over in memory, and study.zanl is not created here. The last
    // argument is the deck name written into the control text, so it has to match the name the
    // deck is saved under below.
    const zan::zanl::StudyTranslation written =
        zan::zanl::translateStudy("study.zanl", &study, "study_template.dat");
    ASSERT_FALSE(written.hmc.empty());
    file("study_template.dat", written.templateDeck);
    // The history must be on disk before the read, since complete mode loads it. Its column names
    // WOR:P1 and WBHP:P1 are what the two match lines refer to.
    file("history.csv",
         "# observed history from WCONHIST / WCONINJH (Zan Suite geology import)\n"
         "TIME_DAYS,WOR:P1,WBHP:P1\n15,200,2900\n30,180,2850\n");
    const ControlFile f = readControlFile(file("study.hmc", written.hmc), true);
    EXPECT_EQ(f.title, "Skin and porosity");
    EXPECT_EQ(f.templateDeck, (folder_ / "study_template.dat").lexically_normal().string());
    EXPECT_EQ(f.seed, 7u);
    ASSERT_EQ(f.space.params.size(), 1u);
    EXPECT_EQ(f.space.params[0].name, "PHI");
    // The starting value is the porosity given in the study, not the middle of the range 0.1 to
    // 0.25.
    EXPECT_EQ(f.space.params[0].init, 0.18);
    ASSERT_EQ(f.observations.items.size(), 2u);
    EXPECT_EQ(f.observations.items[0].times, (std::vector<double>{15, 30}));
    // The error is relative to each observed value: 5 % of the second oil rate, 180, is 9.
    EXPECT_DOUBLE_EQ(f.observations.items[0].sd.at(1), 9.0);
    // An error in psi is absolute, so it is the same at both times.
    EXPECT_EQ(f.observations.items[1].sd, (std::vector<double>{20, 20}));
    EXPECT_EQ(f.observations.items[1].weight, 3.0);
    // The line "steps base lhs 12 lm" leaves two entries; base adds none of its own. The 12
    // arrives as *RUNS, so the default 40 passed below is not used.
    ASSERT_EQ(f.stages.size(), 2u);
    EXPECT_EQ(f.stages[0].type, "LHS");
    EXPECT_EQ(f.stages[0].number("RUNS", 40), 12.0);
    EXPECT_EQ(f.stages[1].type, "LM");
}

}  // namespace
}  // namespace zan::hm
