// What a study means and what it refuses: uncertain ranges in their value's unit, lab times, gas
// statements of an oil-water study, values out of their range, short statements, the study line of
// each deck line, and the step control of a history match's template deck.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "zanl/numbers.hpp"
#include "zanl/text.hpp"
#include "zanl/translator.hpp"

namespace zanl_study_checks {
namespace {

using zan::zanl::splitLines;
using zan::zanl::Strings;
using zan::zanl::StudyTranslation;

StudyTranslation translated(const std::string& study) {
    return zan::zanl::translateStudy("study.zanl", &study, "study_template.dat");
}

std::string refusalOf(const std::string& study) {
    try {
        translated(study);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The words of the first line of text that begins with prefix; empty when none does.
Strings wordsOfLine(const std::string& text, const std::string& prefix) {
    for (const std::string& line : splitLines(text))
        if (line.rfind(prefix, 0) == 0) return zan::zanl::split(line);
    return {};
}

double numberAfter(const Strings& words, const std::string& word, std::size_t offset = 1) {
    for (std::size_t k = 0; k + offset < words.size(); ++k)
        if (words[k] == word) return zan::zanl::toFloat(words[k + offset]);
    ADD_FAILURE() << "no '" << word << "' in '" << zan::zanl::join(words, " ") << "'";
    return NAN;
}

// A complete designer study of the unit system, one statement a line; `extra` ends it.
std::string designerStudy(const std::string& units, const std::string& extra,
                          const std::string& plan = "run 30 days, report every 10 days\n") {
    return "units " + units +
           "\ngrid 2 x 1 x 1\ncells 100 x 100 x 10\ntop 2000\nfluid oil-water\n"
           "oil viscosity 3 formation volume factor 1.2\nwater viscosity 0.5\n"
           "relative permeability corey points 3\n"
           "initial equilibrium pressure 200 bar at 2000 m, water-oil contact 2100 m\n"
           "well P1 produces oil 100 at 2,1,1\n" +
           plan + extra;
}

constexpr double kPsi = 6894.757293168361;  // Pa

// The range, init and prior of an uncertain value are written in the value's unit: the control file
// holds them in the deck's unit, as the template's placeholder stands for a deck value. Once the
// range was taken as written: 180 .. 220 bar became 180 .. 220 psia in a field study.
TEST(zanlStudyChecks, UncertainRangesTakeTheUnitOfTheirValue) {
    struct Case {
        const char* label;
        std::string units;
        std::string statement;
        const char* keyword;  // the deck line of the value
        const char* name;
        double lo, hi, init;  // in the deck's unit, by hand
    };
    const double barPsi = 1e5 / kPsi;
    const std::vector<Case> cases = {
        {"bar in a field study", "field",
         "initial temperature 80 C\ninitial equilibrium pressure 200 bar uncertain P0 "
         "180 .. 220 at 2000 m, water-oil contact 2100 m",
         "*REFPRES", "P0", 180 * barPsi, 220 * barPsi, 200 * barPsi},
        {"darcy in md", "metric", "permeability 0.15 darcy uncertain KH 0.1 .. 0.3", "*PERMI", "KH", 100, 300,
         150},
        {"metres of depth in feet", "field", "grid 1 x 1 x 1\ntop 600 m uncertain TOP 500 .. 700", "*DEPTH",
         "TOP", 500 / 0.3048, 700 / 0.3048, 600 / 0.3048},
        {"Celsius in Fahrenheit", "field", "initial temperature 80 C uncertain T0 60 .. 100", "*TEMPER", "T0",
         140, 212, 176},
        {"cubic metres a day in barrels a day", "field",
         "well P2 produces oil 10 m3/day uncertain Q 5 .. 20 at 1,1,1 radius 0.3", "*OPERATE", "Q",
         5 / 0.158987294928, 20 / 0.158987294928, 10 / 0.158987294928},
        {"hours in days", "metric", "max time step 12 hour uncertain DT 6 .. 24", "*DTMAX", "DT", 0.25, 1,
         0.5},
        {"psi in a metric study, init written", "metric",
         "rock compressibility 4e-5 1/bar at 3000 psi uncertain PR 2000 .. 4000 init 3000", "*PRPOR", "PR",
         2000 * kPsi / 1e5, 4000 * kPsi / 1e5, 3000 * kPsi / 1e5},
        {"a viscosity in its own unit", "metric", "fluid oil-water\noil viscosity 3 cp uncertain MUO 2 .. 4",
         "*PVT", "MUO", 2, 4, 3},
        {"a number without unit", "metric", "porosity 0.2 uncertain PHI 0.1 .. 0.3", "*POR", "PHI", 0.1, 0.3,
         0.2},
    };
    for (const Case& c : cases) {
        const StudyTranslation t =
            translated("defaults simulator\nunits " + c.units + "\n" + c.statement + "\n");
        const Strings param = wordsOfLine(t.hmc, std::string("*PARAM ") + c.name + " ");
        ASSERT_FALSE(param.empty()) << c.label << "\n" << t.hmc;
        EXPECT_NEAR(numberAfter(param, "*RANGE"), c.lo, 1e-9 * std::fabs(c.lo)) << c.label;
        EXPECT_NEAR(numberAfter(param, "*RANGE", 2), c.hi, 1e-9 * std::fabs(c.hi)) << c.label;
        EXPECT_NEAR(numberAfter(param, "*INIT"), c.init, 1e-9 * std::fabs(c.init)) << c.label;
        // The plain deck holds the written value in the same unit as the control file's init.
        if (std::string(c.keyword) != "*PVT" && std::string(c.keyword) != "*OPERATE") {
            const Strings written = wordsOfLine(t.deck, c.keyword);
            ASSERT_FALSE(written.empty()) << c.label << "\n" << t.deck;
            EXPECT_NEAR(zan::zanl::toFloat(written.back()), c.init, 1e-9 * std::fabs(c.init)) << c.label;
        }
    }
    // The study: the template's placeholder and the control file's range are both in psia.
    const StudyTranslation field =
        translated(designerStudy("field", "")
                       .replace(designerStudy("field", "").find("pressure 200 bar"), 16,
                                "pressure 200 bar uncertain P0 180 .. 220"));
    EXPECT_EQ(wordsOfLine(field.templateDeck, "*REFPRES"), (Strings{"*REFPRES", "<<P0|%.10g>>"}));
    EXPECT_NEAR(numberAfter(wordsOfLine(field.deck, "*REFPRES"), "*REFPRES"), 2900.7547546, 1e-6);
    const Strings p0 = wordsOfLine(field.hmc, "*PARAM P0");
    EXPECT_NEAR(numberAfter(p0, "*RANGE"), 2610.6792791, 1e-6);
    EXPECT_NEAR(numberAfter(p0, "*RANGE", 2), 3190.8302301, 1e-6);
    // A multiplier's range holds factors; a prior's mean converts with the value and its spread by
    // the unit's scale alone (5 C of spread are 9 F).
    EXPECT_EQ(
        wordsOfLine(
            translated("defaults simulator\nunits field\npermeability 0.15 darcy uncertain KM x 0.5 .. 2\n")
                .hmc,
            "*PARAM"),
        (Strings{"*PARAM", "KM", "*RANGE", "0.5", "2", "*INIT", "1"}));
    const Strings prior = wordsOfLine(translated("defaults simulator\nunits field\ninitial temperature 80 C "
                                                 "uncertain T0 60 .. 100 prior normal 80 5\n")
                                          .hmc,
                                      "*PARAM");
    EXPECT_NEAR(numberAfter(prior, "*NORMAL"), 176, 1e-9);
    EXPECT_NEAR(numberAfter(prior, "*NORMAL", 2), 9, 1e-9);
}

// A lab study counts time in minutes: 'day' and 'days' mean days, and a time without its unit is
// refused. Once 'on day 5' shut a well at minute 5 and 'run 10' ran 10 minutes.
TEST(zanlStudyChecks, LabTimesAreDaysWhenTheySayDaysAndNeedTheirUnit) {
    const std::string shut = "on day 5: shut well P1\n";
    const StudyTranslation lab = translated(designerStudy("lab", shut, "run 10 days, report every 2 days\n"));
    Strings times;
    for (const std::string& line : splitLines(lab.deck))
        if (line.rfind("*TIME", 0) == 0 || line.rfind("*SHUTIN", 0) == 0) times.push_back(line);
    EXPECT_EQ(times, (Strings{"*TIME 2880", "*TIME 5760", "*TIME 7200", "*SHUTIN 'P1'", "*TIME 8640",
                              "*TIME 11520", "*TIME 14400"}));
    // A unit after the day gives the time in that unit.
    EXPECT_NE(
        translated(designerStudy("lab", "on day 30 min: shut well P1\n", "run 60 min, report every 30 min\n"))
            .deck.find("*TIME 30\n*SHUTIN 'P1'"),
        std::string::npos);
    // Lab defaults are reported in minutes, the unit the deck holds them in.
    for (const char* reported : {"max time step = 30 min", "first step after changes = 0.1 min"}) {
        bool found = false;
        for (const std::string& d : lab.defaultsApplied) found = found || d == reported;
        EXPECT_TRUE(found) << reported;
    }
    const std::string unitless =
        "line 11: a time in a lab study needs its unit (min, hour, day or year): lab "
        "times are in minutes\n    ";
    EXPECT_EQ(refusalOf(designerStudy("lab", "", "run 10, report every 2\n")),
              unitless + "run 10, report every 2");
    EXPECT_EQ(refusalOf(designerStudy("lab", "", "report at 1 2 3\n")), unitless + "report at 1 2 3");
    EXPECT_EQ(refusalOf(designerStudy("lab", "max time step 5\n")),
              "line 12: a time in a lab study needs its unit (min, hour, day or year): lab times are in "
              "minutes\n    max time step 5");
    // The other unit systems keep bare times in days.
    const StudyTranslation field = translated(designerStudy("field", shut, "run 10, report every 2\n"));
    EXPECT_NE(field.deck.find("*TIME 4\n*TIME 5\n*SHUTIN 'P1'\n*TIME 6"), std::string::npos) << field.deck;
}

// Statements about the gas change nothing in an oil-water study: each is refused on its line, as the
// oil properties a model does not use already were.
TEST(zanlStudyChecks, GasStatementsOfAnOilWaterStudyAreRefusedOnTheirLine) {
    const std::string no =
        " is not used: 'fluid oil-water' has no gas (a study with gas is 'fluid black-oil')\n    ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"initial equilibrium pressure 200 bar at 2000 m, water-oil contact 2100 m, gas-oil contact 1900 m",
         "the gas-oil contact"},
        {"initial equilibrium pressure 200 bar at 2000 m, water-oil contact 2100 m, bubble point 150 bar",
         "the bubble point"},
        {"gas density 0.9", "the gas density"},
        {"three-phase oil stone2", "a three-phase oil model"},
        {"end-point scaling sgcr 0.05", "the gas end point SGCR"},
        {"table gas-oil", "the table 'gas-oil'"},
        {"table dry gas", "the table 'dry gas'"},
        {"table live oil", "the table 'live oil'"},
    };
    const std::map<std::string, std::string> rows = {
        {"table gas-oil", "\n0 0 1\n0.8 1 0\nend"},
        {"table dry gas", "\n100 0.01 0.02\n300 0.005 0.025\nend"},
        {"table live oil", "\n10 100 1.1 2\n20 200 1.2 1.8\n300 1.19 1.9\nend"}};
    for (const auto& [statement, what] : cases) {
        const auto table = rows.find(statement);
        const std::string study =
            designerStudy("metric", statement + (table != rows.end() ? table->second : "") + "\n");
        EXPECT_EQ(refusalOf(study), "line 12: " + what + no + statement) << statement;
    }
}

// Values outside their own range, a let name that is a direction word, event days that are negative
// or go back, and short statements are refused on their line; a short statement once fell into
// "list index out of range".
TEST(zanlStudyChecks, ValuesAndShortStatementsAreRefusedOnTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"porosity 0.35 uncertain PHI 0.1 .. 0.3",
         "the written value 0.35 lies outside the range 0.1 .. 0.3 of 'PHI'"},
        {"units field\ninitial equilibrium pressure 250 bar uncertain P0 180 .. 220 at 2000 m, water-oil "
         "contact 2100 m",
         "the written value 250 lies outside the range 180 .. 220 of 'P0'"},
        {"porosity 0.2 uncertain PHI 0.1 .. 0.3 init 0.5",
         "the initial value 0.5 lies outside the range 0.1 .. 0.3 of 'PHI'"},
        {"porosity 0.2 uncertain PHI 0.3 .. 0.1", "the range 0.3 .. 0.1 of 'PHI' must rise from LO to HI"},
        {"permeability 100 uncertain KM x 2 .. 4",
         "the written value (a factor of 1) lies outside the range 2 .. 4 of 'KM'"},
        {"let I = 5", "'I' is a direction word (i, j, k) and cannot be a let name"},
        {"let k = 5", "'k' is a direction word (i, j, k) and cannot be a let name"},
        {"well P1 produces oil at 1,1,1\non day -5: shut well P1",
         "an event day cannot be negative (-5 here)"},
        {"well P1 produces oil at 1,1,1\non day 20: shut well P1\non day 10: open well P1",
         "the event day 10 is before the day 20 of the event on line 3 (events are written in time order)"},
        {"units", "a value is missing (expected field, metric, si or lab after 'units')"},
        {"porosity", "a value is missing (expected a value, 'by layer V ...' or 'from FILE')"},
        {"initial", "a value is missing (expected 'equilibrium ...' or 'temperature T' after 'initial')"},
        {"well", "a value is missing (expected a well name after 'well')"},
        {"porosity 0.2 uncertain PHI 0.1 .. 0.3 init",
         "a value is missing (expected the initial value after 'init')"},
        {"porosity 0.2 uncertain PHI 0.1 .. 0.3 prior normal 0.2",
         "a value is missing (expected the standard deviation of the normal prior of 'PHI')"},
        {"well P1 produces oil at 1,1,1\non day 5: shut",
         "a value is missing (expected a well name after 'shut')"},
        {"history\nmatch bhp of", "a value is missing (expected a well name after 'of')"},
        {"newton iterations", "a value is missing (expected a number of newton iterations)"},
        {"report at 10 30 20", "report times rise from the start of the run (20 after 30)"},
        {"report at -10 20", "report times rise from the start of the run (-10 is not after 0)"},
    };
    for (const auto& [study, message] : cases) {
        const Strings lines = splitLines(study);
        EXPECT_EQ(refusalOf("defaults simulator\n" + study + "\n"),
                  "line " + std::to_string(lines.size() + 1) + ": " + message + "\n    " + lines.back())
            << study;
    }
}

// Every statement of the stored studies, cut short by its last word, is refused with a located
// message and never with an index error of the translator's own.
TEST(zanlStudyChecks, StatementsCutShortGiveALocatedMessage) {
    const std::string root = ZAN_SOURCE_DIR;
    std::size_t tried = 0;
    for (const std::string name : {"/tests/zanl/ow.zanl", "/tests/zanl/polymer.zanl",
                                   "/tests/zanl/geomech.zanl", "/examples/spe1/spe1.zanl"}) {
        const Strings lines = splitLines(zan::zanl::readTextFile(root + name));
        bool inBlock = false;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const Strings tokens = zan::zanl::studyTokens(lines[n].substr(0, lines[n].find('#')));
            if (tokens.empty()) continue;
            const std::string first = zan::zanl::lower(tokens[0]);
            // Table rows and native lines are no statements.
            if (first == "table" || first == "native" || zan::zanl::lower(tokens.back()) == "native")
                inBlock = true;
            if (first == "end") inBlock = false;
            if (inBlock || tokens.size() < 2) continue;
            Strings cut = lines;
            cut[n] = zan::zanl::join(zan::zanl::slice(tokens, 0, tokens.size() - 1), " ");
            const std::string message = refusalOf(zan::zanl::join(cut, "\n") + "\n");
            ++tried;
            if (message == "no error") continue;
            EXPECT_EQ(message.find("index"), std::string::npos) << name << ":" << n + 1 << ": " << message;
            EXPECT_EQ(message.find("map::at"), std::string::npos) << name << ":" << n + 1 << ": " << message;
            EXPECT_EQ(message.rfind("line ", 0), 0u) << name << ":" << n + 1 << ": " << message;
        }
    }
    EXPECT_GT(tried, 60u);
}

// The study line of each deck line: zanl check maps the simulator's "deck:LINE" back through it.
TEST(zanlStudyChecks, DeckLinesNameTheStatementThatWroteThem) {
    const std::string study = designerStudy("metric",
                                            "porosity 0.2\n"
                                            "native grid\n*NETGROSS *CON 0.9\nend native\n"
                                            "on day 15: P1 rate 50\n"
                                            "max time step 5 days\n");
    const StudyTranslation t = translated(study);
    const Strings deck = splitLines(t.deck);
    ASSERT_EQ(t.deckLineSources.size(), deck.size());
    const auto sourceOf = [&](const std::string& line) {
        for (std::size_t k = 0; k < deck.size(); ++k)
            if (deck[k] == line) return t.deckLineSources[k];
        ADD_FAILURE() << "no deck line '" << line << "'";
        return -1;
    };
    EXPECT_EQ(sourceOf("*INUNIT *METRIC"), 1);
    EXPECT_EQ(sourceOf("*GRID *CART 2 1 1"), 2);
    EXPECT_EQ(sourceOf("*DI *CON 100"), 3);
    EXPECT_EQ(sourceOf("*DEPTH *TOP 1 1 1 2000"), 4);
    EXPECT_EQ(sourceOf("*MODEL *OILWATER"), 5);
    EXPECT_EQ(sourceOf("*PVT"), 6);
    EXPECT_EQ(sourceOf("*VWI 0.5"), 7);
    EXPECT_EQ(sourceOf("*SWT"), 8);
    EXPECT_EQ(sourceOf("*REFPRES 200"), 9);
    EXPECT_EQ(sourceOf("*WELL 'P1'"), 10);
    EXPECT_EQ(sourceOf("*TIME 10"), 11);
    EXPECT_EQ(sourceOf("*POR *CON 0.2"), 12);
    EXPECT_EQ(sourceOf("*NETGROSS *CON 0.9"), 14);
    EXPECT_EQ(sourceOf("*TIME 15"), 16);
    EXPECT_EQ(sourceOf("*ALTER 'P1'"), 16);
    EXPECT_EQ(sourceOf("*DTMAX 5"), 17);
    // Lines no single statement wrote: the section headings and the defaults.
    EXPECT_EQ(sourceOf("*INITIAL"), 0);
    EXPECT_EQ(sourceOf("*NEWTONCYC 12"), 0);
    EXPECT_EQ(sourceOf("*STOP"), 0);
    // In a whole study every deck line has its entry, and each named line is a statement of the
    // study: a keyword line comes from a line that is neither blank nor a comment.
    const std::string spe1 =
        zan::zanl::readTextFile(std::string(ZAN_SOURCE_DIR) + "/examples/spe1/spe1.zanl");
    const StudyTranslation s = zan::zanl::translateStudy("spe1.zanl", &spe1, "");
    const Strings studyLines = splitLines(spe1);
    const Strings spe1Deck = splitLines(s.deck);
    ASSERT_EQ(s.deckLineSources.size(), spe1Deck.size());
    std::size_t named = 0;
    for (std::size_t k = 0; k < spe1Deck.size(); ++k) {
        const std::int32_t n = s.deckLineSources[k];
        if (n == 0) continue;
        ++named;
        ASSERT_LE(static_cast<std::size_t>(n), studyLines.size());
        const std::string line = zan::zanl::strip(studyLines[n - 1]);
        EXPECT_FALSE(line.empty() || line[0] == '#') << "deck line " << k + 1 << " '" << spe1Deck[k] << "'";
    }
    EXPECT_GT(named, spe1Deck.size() * 3 / 4);
}

// The template deck of a history match takes steps that depend on the report times alone (the
// step-change targets off, at least four steps to the shortest report interval), so that a small
// change of a parameter never adds or moves a step: once MUO 3.220 -> 3.225 added 7 steps and moved
// the oil rate by 1.4 %. The normal deck keeps the study's step control.
TEST(zanlStudyChecks, TemplateDeckStepsDependOnTheReportTimesOnly) {
    struct Case {
        std::string plan;
        std::string extra;
        Strings dtmax;  // of the template
    };
    const std::vector<Case> cases = {
        {"run 100 days, report every 20 days\n", "", {"*DTMAX", "5"}},
        {"report at 10 20 26 40 days\n", "", {"*DTMAX", "1.5"}},
        {"run 100 days, report every 20 days\n", "max time step 2 days\n", {"*DTMAX", "2"}},
        {"run 100 days, report every 20 days\n",
         "max time step 10 days uncertain DT 5 .. 20\n",
         {"*DTMAX", "<<DT|%.10g>>"}},
    };
    for (const Case& c : cases) {
        std::string study = designerStudy("field", c.extra, c.plan);
        study.replace(study.find("oil viscosity 3"), 15, "oil viscosity 3 uncertain MUO 2 .. 4");
        const StudyTranslation t = translated(study);
        EXPECT_EQ(wordsOfLine(t.templateDeck, "*NORM"), (Strings{"*NORM", "*PRESS", "0", "*SATUR", "0"}))
            << c.plan;
        EXPECT_EQ(wordsOfLine(t.templateDeck, "*DTMAX"), c.dtmax) << c.plan << c.extra;
        EXPECT_TRUE(wordsOfLine(t.deck, "*NORM").empty());
    }
    // Apart from the step control, the filled template is the normal deck.
    std::string study = designerStudy("field", "");
    study.replace(study.find("oil viscosity 3"), 15, "oil viscosity 3 uncertain MUO 2 .. 4");
    const StudyTranslation t = translated(study);
    std::string filled;
    for (const std::string& line : splitLines(t.templateDeck))
        if (line.rfind("*NORM", 0) != 0) filled += (line == "*DTMAX 2.5" ? "*DTMAX 30" : line) + "\n";
    for (std::size_t at = filled.find("<<MUO|%.10g>>"); at != std::string::npos;
         at = filled.find("<<MUO|%.10g>>"))
        filled.replace(at, 13, "3");
    EXPECT_EQ(filled, t.deck);
}

}  // namespace
}  // namespace zanl_study_checks
