/*
 * Exercises the zanl study commands end to end: most checks run a command in this process through
 * runCommand and compare its exit code and its printed text, then look at the files left in a
 * scratch folder. The fixture points TMPDIR at that folder, and the ZANSIM variable selects a
 * simulator, so a shell script can take its place and record the decks it was started with. Where
 * ZANSIM is not set, the simulator beside the test program is used. The last entry-point check
 * starts the built program as a process of its own, and the summary and location tests call their
 * functions directly on texts.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "deck/tokenizer.hpp"
#include "support/scratch_folder.hpp"
#include "zanl/numbers.hpp"
#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/simulator.hpp"

// posix_spawn takes the child's environment as an argument. Passing environ hands down what setenv
// changed in this process, so the started program sees the test's TMPDIR and ZANSIM.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using zan::zanl::Strings;

// What a command leaves behind: its exit code and its text. Through zanl() the text is what was
// written to the stream; in the entry-point test it is standard output and standard error
// together.
struct Outcome {
    int code = 0;
    std::string out;
};

// Builds an argument vector with the program name at index 0, so the command is at index 1 and an
// empty args means zanl without a command. The pointers refer to the strings in args, which
// outlive the call. An exception thrown by runCommand passes through to the test; one of the usage
// checks relies on that.
Outcome zanl(const Strings& args) {
    std::vector<const char*> argv{"zanl"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out;
    const int code = zan::zanl::runCommand(static_cast<int>(argv.size()), argv.data(), out);
    return {code, out.str()};
}

using zan::testing::readText;

// The newline that ends the output gives no empty last element, so back() is the last printed line
// and size() counts the printed lines.
Strings lines(const std::string& text) {
    return zan::zanl::splitLines(text);
}

class ZanlCommand : public zan::testing::ScratchFolderTest {
  protected:
    // The comparer's work folders go below the scratch folder, so they are removed with it.
    void SetUp() override {
        // The base part comes first because the new TMPDIR value is taken from folder_. In
        // TearDown the order is reversed: the environment is put back before the base part ends
        // the scratch folder's use.
        ScratchFolderTest::SetUp();
        // The old value is copied into a string at once, since the pointer from getenv may no
        // longer be valid after the setenv below.
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process. Without this a stub chosen by one test
        // would still be the simulator of the next, and the tests that need the real one would run
        // a script that is gone.
        unsetenv("ZANSIM");
        if (oldTmp_)
            setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        ScratchFolderTest::TearDown();
    }
    // Empty when TMPDIR was not set before the test. That differs from a variable set to an empty
    // text: the first is restored by unsetenv, the second by setenv.
    std::optional<std::string> oldTmp_;
    // An executable shell script standing in for the simulator.
    std::string stub(const std::string& name, const std::string& body) {
        // The name may contain folders that exist already. The permissions are replaced by read,
        // write and execute for the owner; without the execute bit the script could not be
        // started. The body must be plain shell code, as the interpreter line is put in front of
        // it here.
        const std::string path = file(name, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string deck(const std::string& name, const std::string& text) { return file(name, text); }
};

// A deck of two cells. It has one keyword for the header (*INUNIT), six for the geology (*GRID to
// *POR) and two for the controls; the comparer's report counts them so. The text ends with a
// newline, so tests can append further lines, and "0.25" occurs in it once, so tests can find and
// change the porosity by that text.
const char* kSmallDeck =
    "*INUNIT *FIELD\n*GRID *CART 2 1 1\n*DI *CON 10\n*DJ *CON 10\n*DK *CON 5\n*DEPTH *TOP 1 1 1 1000\n"
    "*POR *CON 0.25\n*NUMERICAL\n*DTMAX 30\n";

// A study variant of ow.zanl: one line of it replaced.
std::string owVariant(const std::string& line, const std::string& replacement) {
    // Replaces the first occurrence of line, which may be part of a line or include its newline to
    // remove it altogether. The text must be in ow.zanl: otherwise find gives npos and replace
    // throws std::out_of_range, so an edit of ow.zanl that drops a text used here fails the test
    // instead of leaving the study unchanged.
    std::string study = zan::zanl::readTextFile(fs::path(ZAN_SOURCE_DIR) / "tests/zanl/ow.zanl");
    study.replace(study.find(line), line.size(), replacement);
    return study;
}

TEST_F(ZanlCommand, UsageForMissingOrUnknownCommands) {
    const std::vector<Strings> cases = {
        {}, {"translate"}, {"frobnicate", "x.zanl"}, {"from-deck"}, {"compare"}};
    for (const Strings& args : cases) {
        const Outcome o = zanl(args);
        EXPECT_EQ(o.code, 2);
        // rfind with position 0 can match at the very start and nowhere else, so a result of 0
        // means "begins with". The same form is used for prefixes in the tests below.
        EXPECT_EQ(o.out.rfind("zanl - the Zan Suite study language (ZANL, docs/language/ZANL_SPEC.md)", 0),
                  0U);
        EXPECT_NE(o.out.find("(--run: also run both with the simulator and compare the summaries)"),
                  std::string::npos);
    }
    // One model for compare is not answered with the usage, unlike compare without any: the error
    // leaves runCommand as an exception. The entry-point test at the end shows what the program
    // makes of it.
    EXPECT_THROW(zanl({"compare", "only.zanl"}), std::invalid_argument);
    // Asked for, the usage is the answer: exit 0.
    for (const Strings& args :
         std::vector<Strings>{{"--help"}, {"-h"}, {"check", "--help"}, {"translate", "-h"}}) {
        const Outcome o = zanl(args);
        EXPECT_EQ(o.code, 0) << args.front();
        EXPECT_EQ(o.out.rfind("zanl - the Zan Suite study language", 0), 0U) << args.front();
    }
}

// An argument a command does not take is refused before anything is done: a second study is not
// passed over behind an OK, a misspelt option does not write the default output.
TEST_F(ZanlCommand, UnexpectedArgumentsAreRefused) {
    const std::string ow = ZAN_SOURCE_DIR "/tests/zanl/ow.zanl";
    const std::string study = file("s.zanl", zan::zanl::readTextFile(ow));
    const std::string other = (folder_ / "other.dat").string();
    struct Case {
        Strings args;
        std::string report;
    };
    // The report names the first argument that does not fit and adds the command's own usage. In
    // the from-deck case the deck does not exist, yet the report is about the argument, so the
    // arguments are looked at before the deck is read. A long argument is cut: of 50 characters,
    // 40 are printed, followed by "...".
    const std::vector<Case> cases = {
        {{"check", study, ow},
         "zanl check: unexpected argument '" + ow + "' (zanl check STUDY.zanl [--defaults])"},
        {{"translate", study, "--out", other},
         "zanl translate: unexpected argument '--out' (zanl translate STUDY.zanl [-o OUT.dat])"},
        {{"from-deck", other, "-o", study, "--defaults"},
         "zanl from-deck: unexpected argument '--defaults' (zanl from-deck DECK.dat [-o OUT.zanl])"},
        {{"compare", study, ow, "--runs"},
         "zanl compare: unexpected argument '--runs' (zanl compare A B [--run])"},
        {{"show", study, std::string(50, 'x')},
         "zanl show: unexpected argument '" + std::string(40, 'x') + "...' (zanl show STUDY.zanl)"},
    };
    for (const Case& c : cases) {
        const Outcome o = zanl(c.args);
        EXPECT_EQ(o.code, 2) << c.report;
        EXPECT_EQ(o.out, c.report + "\n");
    }
    // s.dat is where translate writes without -o, and other is where the misspelt option pointed.
    // Neither may exist after the refusals. The two calls that follow use the accepted spellings,
    // so the refusals above come from the arguments and not from the study.
    EXPECT_FALSE(fs::exists(folder_ / "s.dat"));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(zanl({"check", study, "--defaults"}).code, 0);
    EXPECT_EQ(zanl({"translate", study, "-o", other}).code, 0);
}

TEST_F(ZanlCommand, TranslateUncertainStudyIntoAnotherFolder) {
    std::string study = zan::zanl::readTextFile(fs::path(ZAN_SOURCE_DIR) / "tests/zanl/ow.zanl");
    // The counts are the lengths of the replaced texts: "porosity 0.22" has 13 characters and
    // "permeability 150 md" has 19. The uncertain range goes behind the value it belongs to, and
    // each of the two replacements adds one parameter to the count in the report.
    study.replace(study.find("porosity 0.22"), 13, "porosity 0.22 uncertain PORO 0.1 .. 0.3");
    study.replace(study.find("permeability 150 md"), 19, "permeability 150 md uncertain PERM 50 .. 300");
    const std::string path = file("case.zanl", study);
    fs::create_directory(folder_ / "out");
    // One -o names the deck, and the other two files take their names and folder from it, not from
    // the study: out/case.dat brings out/case_template.dat and out/case.hmc. As the template lies
    // beside the control file, the control file names it without a folder.
    const Outcome o = zanl({"translate", path, "-o", (folder_ / "out/case.dat").string()});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(lines(o.out).front(), "wrote case.dat, case_template.dat and case.hmc (2 parameters)");
    EXPECT_TRUE(fs::exists(folder_ / "out/case_template.dat"));
    EXPECT_NE(readText(folder_ / "out/case.hmc").find("*TEMPLATE 'case_template.dat'"), std::string::npos);

    // Without uncertain values only the deck is written, beside the study; a final -o is ignored.
    const std::string plain =
        file("plain.zanl", zan::zanl::readTextFile(fs::path(ZAN_SOURCE_DIR) / "tests/zanl/ow.zanl"));
    EXPECT_EQ(lines(zanl({"translate", plain, "-o"}).out).front(), "wrote plain.dat");
    EXPECT_TRUE(fs::exists(folder_ / "plain.dat"));
    EXPECT_FALSE(fs::exists(folder_ / "plain.hmc"));
}

TEST_F(ZanlCommand, TranslateElsewhereKeepsIncludedFilesFound) {
    const std::string study = file(
        "inc.zanl", "zanl 1.0\nunits field\ndefaults simulator\ngeology\n  porosity from \"por.inc\"\nend\n");
    fs::create_directory(folder_ / "out");
    // A relative include is resolved from the deck that holds it, so a deck written into out/
    // would look for out/por.inc. The name is therefore made absolute from the study's folder.
    // por.inc is not created here: translating rewrites the name without needing the file.
    ASSERT_EQ(zanl({"translate", study, "-o", (folder_ / "out/inc.dat").string()}).code, 0);
    EXPECT_NE(readText(folder_ / "out/inc.dat").find("*INCLUDE '" + (folder_ / "por.inc").string() + "'"),
              std::string::npos);
    // Beside the study the name stays as written.
    ASSERT_EQ(zanl({"translate", study}).code, 0);
    EXPECT_NE(readText(folder_ / "inc.dat").find("*INCLUDE 'por.inc'"), std::string::npos);
}

TEST_F(ZanlCommand, CheckAndStudyErrors) {
    const std::string ow = ZAN_SOURCE_DIR "/tests/zanl/ow.zanl";
    // show prints the native deck, so its number of lines is the count check has to report. Taking
    // it from there keeps the expectation right when ow.zanl changes.
    const Outcome shown = zanl({"show", ow});
    const Outcome checked = zanl({"check", ow, "--defaults"});
    EXPECT_EQ(checked.code, 0);
    const Strings report = lines(checked.out);
    ASSERT_GE(report.size(), 2U);
    EXPECT_EQ(report[0], "ow.zanl: OK (" + std::to_string(lines(shown.out).size()) +
                             " native lines, 0 uncertain value(s))");
    EXPECT_EQ(report[1], "  default: water viscosibility = 0");
    EXPECT_EQ(lines(zanl({"check", ow}).out).size(), 1U);

    const Outcome bad = zanl({"check", ZAN_SOURCE_DIR "/tests/zanl/bad.zanl"});
    // Exit code 1 stands for a study that could not be translated; the usage and argument errors
    // above give 2. The location counts lines of the study, and the study is named without its
    // folder.
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out.rfind("bad.zanl: error: line 7: unknown statement 'porosty'", 0), 0U) << bad.out;
}

TEST_F(ZanlCommand, FromDeckReportsAndRefusals) {
    const std::string small = deck("small.dat", kSmallDeck);
    const Outcome o = zanl({"from-deck", small});
    EXPECT_EQ(o.out, "wrote small.zanl: exact round trip; every section written in ZANL statements\n");
    EXPECT_EQ(o.code, 0);
    // The study translates back to a deck the comparer finds identical.
    const Outcome same = zanl({"compare", (folder_ / "small.zanl").string(), small});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(lines(same.out).back(), "same model (every keyword and number equal)");

    // Without -o, from-deck writes beside its input with the ending .zanl, as small.dat became
    // small.zanl. For s.zanl that would be the input itself, which is why its text is read again
    // after the refusal.
    const std::string study = file("s.zanl", "zanl 1.0\n");
    fs::create_directory(folder_ / "elsewhere");
    deck("inc.inc", "*POR *CON 0.2\n");
    const std::string withInclude =
        deck("inc.dat", "*INUNIT *FIELD\n*GRID *CART 1 1 1\n*INCLUDE 'inc.inc'\n");
    struct Refusal {
        Strings args;
        std::string message;
    };
    // Messages are compared as prefixes, since the second goes on with a folder that changes from
    // run to run. Its include is found beside the deck but not from elsewhere/, so the study is
    // refused rather than written with a reference that no longer resolves.
    const std::vector<Refusal> refusals = {
        {{"from-deck", study}, "s.zanl: error: from-deck reads a native deck; s.zanl is a study"},
        {{"from-deck", withInclude, "-o", (folder_ / "elsewhere/inc.zanl").string()},
         "inc.dat: error: the relative reference 'inc.inc' would not be found from "},
    };
    for (const Refusal& r : refusals) {
        const Outcome refused = zanl(r.args);
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.out.rfind(r.message, 0), 0U) << refused.out;
    }
    EXPECT_EQ(readText(study), "zanl 1.0\n");
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere/inc.zanl"));
    EXPECT_EQ(zanl({"from-deck", withInclude}).code, 0);  // beside the deck the include still resolves
}

TEST_F(ZanlCommand, FromDeckModeChoiceAndFailures) {
    // The set starts with an entry that must disappear: fromDeck replaces the contents instead of
    // adding to them. The same set goes into the later calls, and the last one has to hold exactly
    // the one section kept native in that deck.
    std::set<std::string> native{"stale"};
    const std::string small = zan::zanl::fromDeck(deck("small.dat", kSmallDeck), &native);
    EXPECT_TRUE(native.empty());
    EXPECT_EQ(small.find("# Kept in native form"), std::string::npos);
    // A deck without the parts a designer study needs is written for the simulator defaults.
    EXPECT_NE(small.find("\ndefaults simulator\n"), std::string::npos);

    // A designer deck keeps the designer defaults; its Corey tables come back as their statement.
    const std::string ow = zan::zanl::fromDeck(ZAN_SOURCE_DIR "/tests/zanl/ow.dat", &native);
    EXPECT_TRUE(native.empty());
    EXPECT_NE(ow.find("(checked when this file was written).\n"
                      "# relative permeability: the tables are the Corey tables of the statement (checked).\n"
                      "zanl 1.0\n"),
              std::string::npos);
    EXPECT_NE(ow.find("\ndefaults designer\n"), std::string::npos);
    EXPECT_NE(ow.find("\n  relative permeability corey swc 0.2, sorw 0.25, nw 2, now 2.5, krw 0.4, krow 0.9, "
                      "points 11\n"),
              std::string::npos);

    // SPE1's schedule has several *TIME keywords on a line: the run section stays native, named "plan".
    const std::string spe1 = zan::zanl::fromDeck(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat", &native);
    EXPECT_EQ(native, (std::set<std::string>{"run"}));
    EXPECT_NE(
        spe1.find("\n# Kept in native form (no ZANL statement yet for some of their keywords): plan.\n"),
        std::string::npos);

    // Returns the message of the exception, or "no error" when there is none, so a missing refusal
    // shows up as two texts that differ. The null pointer tells fromDeck that the list of native
    // sections is not wanted.
    auto errorOf = [](const std::string& path) {
        try {
            zan::zanl::fromDeck(path, nullptr);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(errorOf(deck("empty.dat", "** only a comment\n")),
              "the deck could not be translated exactly (please report this deck)");
    EXPECT_EQ(errorOf((folder_ / "missing.dat").string()),
              "cannot read " + (folder_ / "missing.dat").string());
}

// The native reader's tokens of the deck and of the study's deck: equal, numbers by value, includes
// expanded.
TEST_F(ZanlCommand, StudyDeckReadsAsTheOriginalDeck) {
    for (const char* example : {"spe1/spe1.dat", "spe9/spe9.dat"}) {
        const fs::path source = fs::path(ZAN_SOURCE_DIR) / "examples" / example;
        // The whole example folder is copied so that files the deck includes are beside the copy,
        // and the study is written into the scratch folder instead of the source tree. Both
        // examples share that folder; without overwrite_existing a file name found in both would
        // make the second copy throw.
        for (const auto& entry : fs::directory_iterator(source.parent_path()))
            fs::copy_file(entry.path(), folder_ / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        const fs::path deckPath = folder_ / source.filename();
        const fs::path studyPath = fs::path(deckPath).replace_extension(".zanl");
        ASSERT_EQ(zanl({"from-deck", deckPath.string()}).code, 0);
        const std::string studyDeck = zan::zanl::translateStudy(studyPath.string(), nullptr, "").deck;

        std::vector<zan::deckread::Token> original, back;
        zan::deckread::Tokenizer::tokenize(original, deckPath.string(), nullptr);
        // The study's deck exists as a text in memory, so it is passed in place of a file. The
        // path given with it lies in the same folder as the deck copy, which lets relative
        // includes lead to the same files.
        zan::deckread::Tokenizer::tokenize(back, studyPath.string(), &studyDeck);
        ASSERT_EQ(original.size(), back.size()) << example;
        // Differences are counted and checked once per example. A check for each token could print
        // thousands of failures for a long deck.
        std::size_t differ = 0;
        for (std::size_t i = 0; i < original.size(); ++i) {
            double a = 0.0, b = 0.0;
            // Numbers are compared by value when both tokens are unquoted and both parse, so 10
            // and 10.0 are equal. Otherwise the text and the quoting have to match: '10' in quotes
            // is a text and differs from the number 10.
            const bool numbers = !original[i].quoted && !back[i].quoted &&
                                 zan::zanl::tryParseFloat(original[i].text, a) &&
                                 zan::zanl::tryParseFloat(back[i].text, b);
            if (numbers ? !(a == b)
                        : original[i].text != back[i].text || original[i].quoted != back[i].quoted)
                ++differ;
        }
        EXPECT_EQ(differ, 0U) << example;
    }
}

TEST_F(ZanlCommand, CompareListsTheChangedRecords) {
    // With *THREADS the deck has 1 + 6 + 3 = 10 keywords. The second deck differs in letter case,
    // in a comment and in how numbers are written: 10, 10.0 and 1e1 are one value. None of that
    // may count as a change.
    const std::string a = deck("a.dat", std::string(kSmallDeck) + "*THREADS 2\n");
    const std::string same =
        deck("same.dat",
             "** the same model, written differently\n*inunit *field\n*grid *cart 2 1 1\n"
             "*di *con 10.0\n*dj *con 1e1\n*dk *con 5\n*depth *top 1 1 1 1000\n"
             "*por *con 0.25\n*numerical\n*dtmax 30\n*threads 2\n");
    const Outcome o = zanl({"compare", a, same});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(lines(o.out),
              (Strings{"  study header   identical (1 keywords)", "  geology        identical (6 keywords)",
                       "  fluids         identical (0 keywords)", "  rock-fluid     identical (0 keywords)",
                       "  geomechanics   identical (0 keywords)", "  initial state  identical (0 keywords)",
                       "  controls       identical (3 keywords)", "  plan           identical (0 keywords)",
                       "same model (every keyword and number equal)"}));

    std::string changed = std::string(kSmallDeck) + "*THREADS 2\n";
    changed.replace(changed.find("0.25"), 4, "0.26");
    changed += "** a long record\n";
    const Outcome d =
        zanl({"compare", a, deck("b.dat", changed + "*NOTE '" + std::string(190, 'n') + "'\n")});
    // Exit code 3 means both models were read and differ, which keeps it apart from 1 for a
    // failure and 2 for a refused call.
    EXPECT_EQ(d.code, 3);
    const Strings report = lines(d.out);
    // An identical section takes one line, a different one is followed by its records. Index 0 is
    // the header, 1 to 3 are the geology with the old and the new *POR record, 4 to 7 are four
    // identical sections, and 8 and 9 are the controls with the added *NOTE.
    EXPECT_EQ(report[1], "  geology        DIFFERENT");
    EXPECT_EQ(report[2], "      -*POR *CON 0.25");
    EXPECT_EQ(report[3], "      +*POR *CON 0.26");
    EXPECT_EQ(report[4].rfind("  fluids ", 0), 0U);
    EXPECT_EQ(report[8], "  controls       DIFFERENT");
    // The added record has 7 + 190 + 1 = 198 characters, or 199 with its plus sign. It is cut to
    // 160 characters, the sign and the closing "..." included, behind an indent of 6.
    EXPECT_EQ(report[9].size(), 6U + 160U);
    EXPECT_EQ(report[9].substr(report[9].size() - 3), "...");
    EXPECT_EQ(report.back(), "the models differ (see above)");
}

// Two decks of one text in two folders are one model only when the files they include hold the same.
TEST_F(ZanlCommand, CompareReadsTheIncludedFiles) {
    for (const char* folder : {"x", "y", "z"}) fs::create_directory(folder_ / folder);
    const std::string text = std::string(kSmallDeck) + "*INCLUDE 'por.inc'\n";
    file("x/por.inc", "*POR *CON 0.25\n");
    file("y/por.inc", "*POR *CON 0.30\n");
    file("z/por.inc", "*POR *CON 0.25\n");
    const std::string x = deck("x/m.dat", text), y = deck("y/m.dat", text), z = deck("z/m.dat", text);
    const Outcome differ = zanl({"compare", x, y});
    EXPECT_EQ(differ.code, 3);
    const Strings report = lines(differ.out);
    // The decks' own records are equal, so the eight sections take indexes 0 to 7. Then come the
    // line for the named files, the pair that differs and the verdict, 11 lines in all. A
    // different path alone does not matter, as the comparison of x and z shows.
    ASSERT_EQ(report.size(), 11U) << differ.out;
    EXPECT_EQ(report[8], "  named files    DIFFERENT");
    EXPECT_EQ(report[9], "      " + (folder_ / "x/por.inc").string() + " and " +
                             (folder_ / "y/por.inc").string() + " differ");
    EXPECT_EQ(report[10], "the models differ (see above)");
    const Outcome same = zanl({"compare", x, z});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(lines(same.out).back(), "same model (every keyword and number equal)");
}

// A stub simulator that writes a summary of ROWS rows; FOPR is 98.77 in row 5 of model A.
std::string summaryStub(const std::string& marker) {
    // The script gets the deck as its first argument and the base name of its results as the
    // third. Each run adds its deck path to the marker file, so a test can tell how often and
    // where it ran. Rows count from 1, and v is 100 except in row 5, where it is f: A writes 10
    // rows with 98.77 there, B 12 rows with 100. The NOTE column holds a text, so the comparer
    // also meets a field that is not a number.
    return "case \"$1\" in *A.dat) n=10; f=98.77;; *) n=12; f=100;; esac\n"
           "echo \"$1\" >> '" +
           marker +
           "'\n"
           "echo TIME_DAYS,FPR,FOPR,WBHP:P1,NOTE > \"$3_summary.csv\"\n"
           "i=1; while [ $i -le $n ]; do v=100; [ $i -eq 5 ] && v=$f\n"
           "  echo $i,3000,$v,1500,x >> \"$3_summary.csv\"; i=$((i+1)); done\n";
}

TEST_F(ZanlCommand, CompareRunsWithAStubSimulator) {
    // A folder name with shell syntax in it: the simulator is started from an argument list.
    fs::create_directory(folder_ / "sim \"$(x)`y`");
    const std::string marker = (folder_ / "runs.txt").string();
    setenv("ZANSIM", stub("sim \"$(x)`y`/zansim", summaryStub(marker)).c_str(), 1);
    const std::string a = deck("a.dat", kSmallDeck);
    std::ostringstream out;
    // The return value follows the comparison of the models, not that of the results: one deck
    // against itself gives 0 although the stub's summaries differ.
    EXPECT_EQ(zan::zanl::compareModels(a, a, true, out), 0);
    const Strings report = lines(out.str());
    // Rows pair by time: the two days only B reports are named, FOPR of day 5 is the difference.
    ASSERT_GE(report.size(), 3U);
    EXPECT_EQ(report[report.size() - 3], "summaries have 10 and 12 rows");
    EXPECT_EQ(report[report.size() - 2], "times only in B (TIME_DAYS): 11, 12");
    // The difference is divided by the larger of the two values: |98.77 - 100| / 100 = 0.0123.
    // Dividing by 98.77 would give 0.0125.
    EXPECT_EQ(report.back(), "largest relative difference of the results 0.0123 (FOPR)");

    // The work folder is private to this user.
    const fs::path work = fs::path(lines(readText(marker)).front()).parent_path();
    EXPECT_EQ(work.parent_path(), folder_);
    EXPECT_EQ(work.filename().string().rfind("zanl_cmp_", 0), 0U);
    EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ZanlCommand, CompareRunsIdenticalAndFailingSimulators) {
    const std::string marker = (folder_ / "runs.txt").string();
    const std::string a = deck("a.dat", kSmallDeck);
    std::string b = std::string(kSmallDeck);
    b.replace(b.find("0.25"), 4, "0.3");
    const std::string bPath = deck("b.dat", b);
    // Writes the same single row whatever the deck is, so the results agree while the two decks
    // differ in porosity.
    const std::string same =
        "echo \"$1\" >> '" + marker + "'\nprintf 'TIME_DAYS,FOPR\\n1,5\\n' > \"$3_summary.csv\"\n";
    setenv("ZANSIM", stub("same", same).c_str(), 1);
    std::ostringstream out;
    EXPECT_EQ(zan::zanl::compareModels(a, bPath, true, out), 3);  // the text differs, the results not
    EXPECT_EQ(lines(out.str()).back(), "results identical");

    struct Failing {
        const char* what;
        std::string body;
        std::string line;
    };
    // The first script explains itself on standard error, and that text becomes the reason. The
    // second kills its own shell and prints nothing, so the reason is the signal, with nothing
    // after the semicolon.
    const std::vector<Failing> failing = {
        {"exit status", "echo \"$1\" >> '" + marker + "'\necho 'ERROR: no deck' >&2\nexit 2\n",
         "simulator failed on A: ERROR: no deck"},
        {"signal", "echo \"$1\" >> '" + marker + "'\nkill -9 $$\n",
         "simulator failed on A: terminated by signal 9; "},
    };
    for (const Failing& f : failing) {
        // The run before left its lines in the marker. Without removing it the count of one line
        // below could not show that B was not started after A failed.
        fs::remove(marker);
        setenv("ZANSIM", stub(std::string("fail_") + f.what, f.body).c_str(), 1);
        std::ostringstream failed;
        EXPECT_EQ(zan::zanl::compareModels(a, a, true, failed), 1) << f.what;
        EXPECT_EQ(lines(failed.str()).back(), f.line) << f.what;
        EXPECT_EQ(lines(readText(marker)).size(), 1U) << f.what;  // B is not run
    }
    setenv("ZANSIM", (folder_ / "no such simulator").c_str(), 1);
    std::ostringstream missing;
    EXPECT_EQ(zan::zanl::compareModels(a, a, true, missing), 1);
    EXPECT_EQ(lines(missing.str()).back().rfind("simulator failed on A: cannot start ", 0), 0U);
}

TEST_F(ZanlCommand, CompareRunRebasesRelativeIncludes) {
    const std::string marker = (folder_ / "deck.txt").string();
    // The script saves the deck it was given and then fails on purpose. As B is not run after a
    // failure of A, the file keeps A's deck, and the return value of the comparison is of no
    // interest here.
    setenv("ZANSIM", stub("copy", "cat \"$1\" > '" + marker + "'\nexit 1\n").c_str(), 1);
    deck("por.inc", "*POR *CON 0.2\n");
    // One include stands in the middle of a line with a quoted name; the other is written in small
    // letters with its unquoted name on the next line. Both names have to become absolute and
    // quoted, while the line breaks and the rest of the text stay as they are.
    const std::string a = deck("a.dat", "*GRID *CART 1 1 1 *INCLUDE 'por.inc'\n*include\npor.inc\n");
    std::ostringstream out;
    zan::zanl::compareModels(a, a, true, out);
    const std::string absolute = "'" + (folder_ / "por.inc").string() + "'";
    EXPECT_EQ(readText(marker), "*GRID *CART 1 1 1 *INCLUDE " + absolute + "\n*include\n" + absolute + "\n");
}

// The runs with zansim: a 700-day and a 600-day run of one study are not "identical".
TEST_F(ZanlCommand, CompareRunsOfDifferentLengthsWithTheSimulator) {
    const std::string longer = file(
        "r700.zanl", owVariant("run 360 days, report every 30 days", "run 700 days, report every 100 days"));
    const std::string shorter = file(
        "r600.zanl", owVariant("run 360 days, report every 30 days", "run 600 days, report every 100 days"));
    std::ostringstream out;
    // The two run statements differ, so the models differ and the code is 3, whatever the results
    // say. The results agree at the 8 times that both runs report, and day 700 is the one row that
    // A has more.
    EXPECT_EQ(zan::zanl::compareModels(longer, shorter, true, out), 3);
    const Strings report = lines(out.str());
    ASSERT_GE(report.size(), 3U) << out.str();
    EXPECT_EQ(report[report.size() - 3], "summaries have 9 and 8 rows");
    EXPECT_EQ(report[report.size() - 2], "times only in A (TIME_DAYS): 700");
    EXPECT_EQ(
        report.back(),
        "results equal at the 8 report time(s) of both runs, in the columns of both (not identical: see "
        "above)");
}

// A deck copied elsewhere (compare --run, check, translate -o into another folder) reads the same
// files: includes always name the deck's folder; files the reader also looks for elsewhere (imports,
// trajectories, tables, databases) only where they are found beside the deck.
TEST_F(ZanlCommand, RebasedReferencesReadTheSameFiles) {
    // Just these three files exist. The other names in the cases are absent on purpose, to show
    // which references are rewritten regardless and which stay as written.
    for (const char* name : {"model.grdecl", "p1.dev", "vfp.ecl"}) file(name, "x\n");
    const std::string at = folder_.string() + "/";
    struct Case {
        std::string line, rebased;
    };
    const std::vector<Case> cases = {
        {"*GRID *IMPORT 'model.grdecl'", "*GRID *IMPORT '" + at + "model.grdecl'"},
        {"*GRID *IMPORT 'absent.grdecl'", "*GRID *IMPORT 'absent.grdecl'"},
        {"*TRAJECTORY P1 'p1.dev' *MAP", "*TRAJECTORY P1 '" + at + "p1.dev' *MAP"},
        {"*VFPTABLES vfp.ecl *FIELD", "*VFPTABLES '" + at + "vfp.ecl' *FIELD"},
        {"*GCDATABASE 'phreeqc.dat'", "*GCDATABASE 'phreeqc.dat'"},
        {"*INCLUDE 'missing.inc'", "*INCLUDE '" + at + "missing.inc'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zan::zanl::rebaseReferences(c.line + "\n", folder_.string()), c.rebased + "\n") << c.line;
    // This function gets the text alone and no folder, so it cannot look for files: the import is
    // listed although it does not exist, while the database name is left out.
    EXPECT_EQ(zan::zanl::relativeReferences("*GCDATABASE 'phreeqc.dat'\n*GRID *IMPORT 'g.grdecl'\n"),
              Strings{"g.grdecl"});
}

TEST_F(ZanlCommand, CompareRunWithTheSimulatorOnSpe1) {
    // zansim sits beside this test program in the build's bin folder.
    fs::copy_file(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat", folder_ / "spe1.dat");
    // The run section of this deck is kept in native form, so the run below also covers a study
    // that mixes statements with native text.
    ASSERT_EQ(zanl({"from-deck", (folder_ / "spe1.dat").string()}).code, 0);
    std::ostringstream out;
    EXPECT_EQ(zan::zanl::compareModels((folder_ / "spe1.zanl").string(), (folder_ / "spe1.dat").string(),
                                       true, out),
              0);
    EXPECT_EQ(lines(out.str()).back(), "results identical") << out.str();
}

// The entry point: driver output comes first, then "zanl: MESSAGE" on standard error, exit 1.
TEST_F(ZanlCommand, EntryPointReportsEscapingErrors) {
    std::error_code ec;
    // The link names the running test program, so zanl is looked for in the same folder whatever
    // the working directory is. With the error code argument a failed read gives an empty path
    // instead of an exception.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "zanl";
    ASSERT_TRUE(fs::exists(program));
    auto run = [&](const Strings& args) {
        const std::string log = (folder_ / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions are carried out in the order they are added: first standard output goes to
        // the log, then standard error is made a copy of it. In the other order errors would go to
        // the test's own output. As both share one open file, they also share its position and do
        // not overwrite each other.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // posix_spawn asks for pointers to char that are not const but does not change the texts,
        // hence the casts. The list has to end with a null pointer, since no count is passed.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The log is read after the child has ended, so its text is complete.
        waitpid(pid, &status, 0);
        return Outcome{WEXITSTATUS(status), readText(log)};
    };
    const Outcome one = run({"compare", "only.zanl"});
    EXPECT_EQ(one.code, 1);
    EXPECT_EQ(one.out, "zanl: compare needs two models: zanl compare A B [--run]\n");

    // A stub run that leaves no summary: the comparison is printed before the error line.
    setenv("ZANSIM", stub("nosummary", "exit 0\n").c_str(), 1);
    const std::string a = deck("a.dat", kSmallDeck);
    const Outcome late = run({"compare", a, a, "--run"});
    EXPECT_EQ(late.code, 1);
    const Strings report = lines(late.out);
    // Eight section lines, the verdict and the error make 10. The stub ends with success but
    // writes no file, so the failure appears when the summary of A is read, after the comparison
    // was printed. The last 14 characters of that line are the name of the summary with its slash.
    ASSERT_EQ(report.size(), 10U) << late.out;
    EXPECT_EQ(report[8], "same model (every keyword and number equal)");
    EXPECT_EQ(report[9].rfind("zanl: cannot read ", 0), 0U);
    EXPECT_EQ(report[9].substr(report[9].size() - 14), "/A_summary.csv");
}

// A summary text with a row per day of days: FOPR = 100 + day, FPR = 3000 - day (the same run, whatever
// rows it reports).
std::string summaryOfDays(const std::vector<int>& days, const std::string& extraColumn = "") {
    // Day 100 gives the row "100,2900,200". The extra column holds 7 in each row and appears in
    // the header and in the rows together, so the number of fields stays the same throughout.
    std::string text = "TIME_DAYS,FPR,FOPR" + (extraColumn.empty() ? "" : "," + extraColumn) + "\n";
    for (int day : days) {
        text += std::to_string(day) + "," + std::to_string(3000 - day) + "," + std::to_string(100 + day);
        if (!extraColumn.empty()) text += ",7";
        text += "\n";
    }
    return text;
}

TEST(ZanlSummaryCompare, RowsPairByReportTime) {
    std::vector<int> days600, days700;
    // Days 0 to 600 go into the first list and 700 into the second; the first list is then put in
    // front of the second. That gives 7 and 8 days, both in rising order and equal except for the
    // last.
    for (int d = 0; d <= 700; d += 100) (d <= 600 ? days600 : days700).push_back(d);
    days700.insert(days700.begin(), days600.begin(), days600.end());
    struct Case {
        const char* what;
        std::string a, b;
        Strings report;
    };
    const std::string equalAtTimes =
        "results equal at the 7 report time(s) of both runs, in the columns of both (not identical: see "
        "above)";
    // The row counts are reported when they differ, then times or columns found on one side, then
    // the verdict on what both share. Times are matched by value, so 1e2 pairs with 100. FOPR 200
    // against 202 gives 2 / 202 = 0.0099, again relative to the larger value. A list of times
    // stops after eight and ends with the total. "results identical" needs the same times and
    // columns as well as equal values.
    const std::vector<Case> cases = {
        {"a 700-day and a 600-day run",
         summaryOfDays(days700),
         summaryOfDays(days600),
         {"summaries have 8 and 7 rows", "times only in A (TIME_DAYS): 700", equalAtTimes}},
        {"one run reports day 50 as well",
         summaryOfDays({0, 50, 100, 200}),
         summaryOfDays({0, 100, 200}),
         {"summaries have 4 and 3 rows", "times only in A (TIME_DAYS): 50",
          "results equal at the 3 report time(s) of both runs, in the columns of both (not identical: see "
          "above)"}},
        {"a column only one run has",
         summaryOfDays(days600),
         summaryOfDays(days600, "WBHP:P2"),
         {"columns only in B: WBHP:P2", equalAtTimes}},
        {"no time in both",
         summaryOfDays({1, 2}),
         summaryOfDays({3}),
         {"summaries have 2 and 1 rows", "times only in A (TIME_DAYS): 1, 2",
          "times only in B (TIME_DAYS): 3", "no report time is in both summaries"}},
        {"the same rows, times written differently",
         summaryOfDays({0, 100}),
         "TIME_DAYS,FPR,FOPR\n0,3000,100\n1e2,2900,200\n",
         {"results identical"}},
        {"one number differs at a time of both",
         summaryOfDays({0, 50, 100}),
         "TIME_DAYS,FPR,FOPR\n0,3000,100\n100,2900,202\n",
         {"summaries have 3 and 2 rows", "times only in A (TIME_DAYS): 50",
          "largest relative difference of the results 0.0099 (FOPR)"}},
        {"a field that is not a number differs",
         "TIME_DAYS,NOTE\n0,x\n",
         "TIME_DAYS,NOTE\n0,y\n",
         {"fields that are not both numbers differ in 1 place(s), first NOTE at TIME_DAYS 0"}},
        {"many times only in one run",
         summaryOfDays({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         summaryOfDays({0}),
         {"summaries have 11 and 1 rows",
          "times only in A (TIME_DAYS): 1, 2, 3, 4, 5, 6, 7, 8, ... (10 in all)",
          "results equal at the 1 report time(s) of both runs, in the columns of both (not identical: see "
          "above)"}},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        zan::zanl::compareSummaries(c.a, c.b, out);
        EXPECT_EQ(lines(out.str()), c.report) << c.what;
    }
}

// zansim's deck locations become the study's lines: the line each deck line came from, else the deck
// line with the command that shows the deck.
TEST(ZanlStudyLocations, DeckLinesBecomeStudyLines) {
    const std::vector<std::int32_t> sources = {0, 4, 0, 9};
    struct Case {
        std::string text;
        std::vector<std::int32_t> sources;
        std::string located;
    };
    const std::vector<Case> cases = {
        {"ERROR: /t/s.dat:2: keyword *POR before *GRID", sources,
         "ERROR: s.zanl:4: keyword *POR before *GRID"},
        {"ERROR: /t/s.dat:4: *TIME/*DATE goes backwards", sources,
         "ERROR: s.zanl:9: *TIME/*DATE goes backwards"},
        {"ERROR: /t/s.dat:3: x", sources, "ERROR: s.zanl: line 3 of its deck (zanl show s.zanl): x"},
        {"ERROR: /t/s.dat:40: x", sources, "ERROR: s.zanl: line 40 of its deck (zanl show s.zanl): x"},
        {"ERROR: /t/s.dat:2: x", {}, "ERROR: s.zanl: line 2 of its deck (zanl show s.zanl): x"},
        {"/t/s.dat:2: a\n/t/s.dat:4: b", sources, "s.zanl:4: a\ns.zanl:9: b"},
        {"/t/s.dat: cannot read; /t/s.dat:x: y; /t/other.dat:2: z", sources,
         "s.zanl: cannot read; s.zanl:x: y; /t/other.dat:2: z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zan::zanl::studyLocations(c.text, "/t/s.dat", "s.zanl", c.sources), c.located) << c.text;
}

// check runs zansim --check on the study's deck (zansim sits beside this test program): studies the
// run refuses are refused at their line with exit 2, never "OK".
TEST_F(ZanlCommand, CheckRefusesWhatTheSimulatorRefuses) {
    struct Case {
        const char* name;
        std::string study;
        int code;  // 1: the translator refuses the study, 2: zansim refuses its deck
        std::string message;
    };
    // The first study fails in the translator, which knows the study line itself. The second has
    // its grid line taken out, newline included: it translates, and the missing grid is noticed
    // when the simulator checks the deck.
    const std::vector<Case> cases = {
        {"negative.zanl", owVariant("on day 180: P1 rate 300", "on day -5: P1 rate 300"), 1,
         "line 30: an event day cannot be negative (-5 here)"},
        {"nogrid.zanl", owVariant("  grid 5 x 5 x 2, cells 200 x 200 x 25 ft top 5000 ft\n", ""), 2,
         "keyword *POR before *GRID"},
    };
    for (const Case& c : cases) {
        const Outcome o = zanl({"check", file(c.name, c.study)});
        EXPECT_EQ(o.code, c.code) << o.out;
        EXPECT_EQ(o.out.rfind(std::string(c.name) + ":", 0), 0U) << o.out;
        EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("OK"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find(folder_.string()), std::string::npos) << o.out;  // no private deck path
    }
    // The deck's folder is removed again: check writes nothing.
    for (const auto& entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename().string().rfind("zanl_check_", 0), std::string::npos)
            << entry.path();
    // The study the two variants were made from passes, so the refusals above come from the
    // changed lines.
    EXPECT_EQ(zanl({"check", ZAN_SOURCE_DIR "/tests/zanl/ow.zanl"}).code, 0);
}

TEST_F(ZanlCommand, CheckWithoutAWorkingSimulatorIsNotOk) {
    const std::string study = file("s.zanl", owVariant("porosity 0.22", "porosity from \"por.inc\""));
    file("por.inc", "*POR *CON 0.22\n");
    // check works in a private folder that it removes again, so the script has to copy the deck
    // out for the test to read it afterwards.
    const std::string deckCopy = (folder_ / "deck.txt").string();
    struct Case {
        const char* what;
        std::string simulator;
        int code;
        std::string report;
    };
    // Exit code 2 from the simulator is a verdict on the deck and becomes the study's error, with
    // the deck location turned into a study line. A simulator that is missing, killed or ends with
    // another failure has given no verdict: the report then says "not checked" and the code is 1.
    // Text from standard error is added when there is some.
    const std::vector<Case> cases = {
        {"missing", (folder_ / "no zansim").string(), 1,
         "s.zanl: not checked: zansim was not found at " + (folder_ / "no zansim").string()},
        {"refusing",
         stub("refusing", "cp \"$1\" '" + deckCopy + "'\necho \"ERROR: $1:3: bad\" >&2\nexit 2\n"), 2,
         "s.zanl:7: bad"},  // deck line 3, *GRID, is written by the study's grid statement
        {"killed", stub("killed", "kill -9 $$\n"), 1,
         "s.zanl: not checked: zansim --check was ended by signal 9"},
        {"failing", stub("failing", "echo 'out of memory' >&2\nexit 1\n"), 1,
         "s.zanl: not checked: zansim --check ended with exit code 1: out of memory"},
    };
    for (const Case& c : cases) {
        setenv("ZANSIM", c.simulator.c_str(), 1);
        const Outcome o = zanl({"check", study});
        EXPECT_EQ(o.code, c.code) << c.what;
        EXPECT_EQ(o.out, c.report + "\n") << c.what;
    }
    // The checked deck finds the study's include from its private folder.
    EXPECT_NE(readText(deckCopy).find("*INCLUDE '" + (folder_ / "por.inc").string() + "'"),
              std::string::npos);
}

// No command writes over one of its inputs: the study, the deck, a file they include or import, or
// another output of the same command; exit 2, the input unchanged and nothing written.
TEST_F(ZanlCommand, OutputsNeverReplaceInputs) {
    const std::string study = file("s.zanl", owVariant("porosity 0.22", "porosity from \"por.inc\""));
    const std::string porosity = file("por.inc", "*POR *CON 0.22\n");
    std::string uncertainText = owVariant("porosity 0.22", "porosity 0.22 uncertain PORO 0.1 .. 0.3");
    const std::string uncertain = file("u.zanl", uncertainText);
    fs::create_directory(folder_ / "inc");
    // b.inc is reached through a.inc and is named there without a folder, so it is found from the
    // folder of a.inc. An input two includes deep has to be protected like the deck itself.
    const std::string nested = file("inc/b.inc", "*POR *CON 0.2\n");
    file("inc/a.inc", "*INCLUDE 'b.inc'\n");
    const std::string withIncludes =
        deck("d.dat", "*INUNIT *FIELD\n*GRID *CART 1 1 1\n*INCLUDE 'inc/a.inc'\n");
    const std::string grid = file("model.grdecl", "SPECGRID\n1 1 1 1 F /\n");
    const std::string imported = deck("g.dat", "*INUNIT *FIELD\n*GRID *IMPORT 'model.grdecl'\n");
    // A hard link is a second name for the same file, so writing to link.dat would change the
    // study although the two paths have nothing in common. Comparing names would not notice it.
    fs::create_hard_link(study, folder_ / "link.dat");
    struct Case {
        Strings args;
        std::string output, input;  // the refused output and the input it names
    };
    // The same file again, this time by a path with a "." step in it. The report repeats the
    // output as it was typed and the input under its own name.
    const std::string dotted = (folder_ / "." / "s.zanl").string();
    const std::vector<Case> cases = {
        {{"translate", study, "-o", study}, study, study},
        {{"translate", study, "-o", dotted}, dotted, study},
        {{"translate", study, "-o", (folder_ / "link.dat").string()}, (folder_ / "link.dat").string(), study},
        {{"translate", study, "-o", porosity}, porosity, (folder_ / "por.inc").string()},
        {{"from-deck", withIncludes, "-o", withIncludes}, withIncludes, withIncludes},
        {{"from-deck", withIncludes, "-o", nested}, nested, (folder_ / "inc/b.inc").string()},
        {{"from-deck", imported, "-o", grid}, grid, (folder_ / "model.grdecl").string()},
    };
    for (const Case& c : cases) {
        const std::string before = readText(c.output);
        const Outcome o = zanl(c.args);
        // The argument at index 3 is the value of -o in each of these cases, so it names the case
        // in a failure.
        EXPECT_EQ(o.code, 2) << c.args[3];
        EXPECT_EQ(o.out,
                  c.output + ": is an input of this command (" + c.input + "); choose another output\n")
            << c.args[3];
        EXPECT_EQ(readText(c.output), before) << c.args[3];
    }
    // The deck and the control file of an uncertain study would be one file.
    const std::string hmc = (folder_ / "u.hmc").string();
    // An uncertain study gives a deck, a template and a control file ending in .hmc. With u.hmc as
    // the deck's name, two of the three would have the same path. The refusal comes before the
    // first file is written, so the template is missing as well.
    const Outcome twice = zanl({"translate", uncertain, "-o", hmc});
    EXPECT_EQ(twice.code, 2);
    EXPECT_EQ(twice.out,
              hmc + ": is written twice by this command (also as " + hmc + "); choose another output\n");
    EXPECT_FALSE(fs::exists(hmc));
    EXPECT_FALSE(fs::exists(folder_ / "u_template.dat"));
    EXPECT_EQ(readText(uncertain), uncertainText);
}

}  // namespace
