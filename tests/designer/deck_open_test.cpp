/*
 * Tests the round trip between keyword deck text and the designer's model. Most cases start from
 * one small deck, change a statement or a model field, and compare the resulting model, notes,
 * error or regenerated text with exact expectations. Opening a file first looks for a model
 * embedded on a marker line and falls back to importing the statements when the two disagree.
 * Statements that the forms cannot reproduce must survive as text and be named in the notes.
 * Further tests call the schedule reader, the statement comparison, the number writer and the
 * validation directly, so a failure there can be told from one in the import.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <stdlib.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"
#include "designer/temp_folder.hpp"
#include "designer/units.hpp"

namespace fs = std::filesystem;
using studio::BuilderModel;
using Strings = std::vector<std::string>;

namespace {

// A small oil-water deck that the forms hold whole.
const char* const kDeck = R"(** A five-cell waterflood
*TITLE1 'five'
*INUNIT *METRIC
*GRID *CART 5 1 1
*KDIR *DOWN
*DI *CON 10
*DJ *CON 10
*DK *CON 5
*DEPTH *TOP 1 1 1 1000
*POR *CON 0.2
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 10
*MODEL *OILWATER
*PVT
  100 0 1.01 0.01 1 0.02
  300 0 1.00 0.004 1 0.03
*DENSITY *OIL 800
*DENSITY *WATER 1000
*REFPW 100
*BWI 1
*CW 4.5e-5
*VWI 0.5
*CVW 0
*ROCKFLUID
*RPT 1
*SWT
  0.2 0 1 0
  0.8 1 0 0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 200
*REFDEPTH 1000
*DWOC 1100
*NUMERICAL
*DTMAX 10
*RUN
*DATE 2020 1 1
*WELL 'I'
*INJECTOR 'I'
*INCOMP *WATER
*OPERATE *MAX *STW 10
*OPERATE *MAX *BHP 400
*GEOMETRY *K 0.1 0.249 1 0
*PERF *GEO 'I'
  1 1 1 1
*WELL 'P'
*PRODUCER 'P'
*OPERATE *MIN *BHP 100
*GEOMETRY *K 0.1 0.249 1 0
*PERF *GEO 'P'
  5 1 1 1
*TIME 100
*TIME 250
*STOP
)";

// The outcome of one import or open call, gathered so that a test can check all four results
// together. On success the tests read the model and the notes; on failure they read the error.
struct Imported {
    bool ok = false;
    BuilderModel model;
    Strings notes;
    std::string error;
};

// The text comes from memory, so nothing needs to exist at the path. Its file name still shows up
// in the notes, which is why the expectations below speak of "case.dat".
Imported import(const std::string& text, const std::string& path = "/tmp/case.dat") {
    Imported r;
    r.ok = studio::importDeck(text, path, r.model, r.notes, r.error);
    return r;
}

// Unlike import(), this reads a real file and may restore an embedded model, so callers write the
// file to a temporary folder first.
Imported open(const std::string& path) {
    Imported r;
    r.ok = studio::openDeckFile(path, r.model, r.notes, r.error);
    return r;
}

// Changes the first occurrence only. It throws when the pattern is absent, because a case would
// otherwise run on the unchanged deck and test nothing. Passing the same text twice is a way to
// use the deck as it is.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
}

// Gives a deck as the designer itself writes it, with the model embedded on its second line. It
// throws because a gtest ASSERT_ can't be used in a function that returns a value.
std::string designerDeck() {
    const Imported r = import(kDeck);
    if (!r.ok) throw std::runtime_error(r.error);
    return r.model.toDeck();
}

}  // namespace

TEST(OpenDeckFile, RestoreRoutes) {
    TempFolder tmp;
    const std::string saved = designerDeck();
    std::string crlf;
    // Doubles the line ends one character at a time, so the file differs from the saved text in
    // its line ends and in nothing else.
    for (char c : saved) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string lateMarker;  // the marker line moved below line 40
    {
        // Takes the deck apart into its first line, the marker line and the rest, so that the
        // marker can be put back at the very end.
        std::istringstream in(saved);
        std::string header, marker, line, rest;
        std::getline(in, header);
        std::getline(in, marker);
        while (std::getline(in, line)) rest += line + "\n";
        lateMarker = header + "\n" + std::string(45, '\n') + rest + marker + "\n";
    }
    // Each case is a variant of the same saved deck. The flag tells whether the embedded model
    // should be used or the statements imported.
    struct Case {
        const char* name;
        std::string file, text;
        bool restored;
    } cases[] = {
        {"unchanged", "a.dat", saved, true},
        {"CR LF line ends", "b.dat", crlf, true},
        {"no line feed at the end", "c.dat", saved.substr(0, saved.size() - 1), true},
        {"one changed character", "d.dat", replaced(saved, "*DTMAX 10", "*DTMAX 11"), false},
        {"indented marker", "e.dat", replaced(saved, "**#ZANSTUDIO ", " **#ZANSTUDIO "), false},
        {"marker past line 40", "f.dat", lateMarker, false},
        {"designer deck saved as .data", "g.data", saved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files keep separate names because d.dat and f.dat are opened again after the loop.
        const std::string path = tmp.write(c.file, c.text);
        const Imported r = open(path);
        ASSERT_TRUE(r.ok) << r.error;
        if (c.restored) {
            // A restore gives this single note and nothing else, so comparing the whole list also
            // rules out import notes.
            EXPECT_EQ(r.notes, Strings{"Model Designer model restored from " + path});
            continue;
        }
        ASSERT_FALSE(r.notes.empty());
        EXPECT_EQ(r.notes.front().find("Model Designer model restored"), std::string::npos);
        // The value 11 stands only in the edited statement, so finding it in the model proves that
        // the text won over the embedded data.
        EXPECT_EQ(r.model.numerical.dtmax, std::string(c.name) == "one changed character" ? 11 : 10);
    }
    // The changed character: the import's summary first, then the differs note.
    const Imported changed = open((tmp.path() / "d.dat").string());
    ASSERT_GE(changed.notes.size(), 2u);
    // A search with rfind from position 0 can match only at the start of the string, so a result
    // of 0 means "begins with". The same idiom is used throughout the tests.
    EXPECT_EQ(changed.notes[0].rfind("Imported d.dat: 7 of 7 sections", 0), 0u) << changed.notes[0];
    EXPECT_EQ(
        changed.notes[1],
        "The deck text differs from its embedded Model Designer model (edited outside the Model Designer, or "
        "written by an older version): the deck text was imported");
    // The marker past line 40 of a native deck is still found: the file differs from its model,
    // so the text is imported after the differs note.
    const Imported late = open((tmp.path() / "f.dat").string());
    ASSERT_GE(late.notes.size(), 2u);
    EXPECT_EQ(late.notes[1].rfind("The deck text differs", 0), 0u);
}

// A FIELD designer deck of an earlier version stored the metric 2650 as its unset rock densities:
// it is restored (its model reads them as the FIELD default and writes the same statements);
// a deck whose statements differ from its model is still imported.
TEST(OpenDeckFile, RestoresFieldDecksWithTheEarlierRockDensity) {
    TempFolder tmp;
    BuilderModel m;
    m.title = "field";
    // The polymer switch makes the deck write its *POLYMER line, which the edited case below needs
    // as the place for its extra statement.
    m.fluid.polymer = true;
    m.relabelUnits(studio::ModelUnits::Field);
    const std::string now = m.toDeck();
    std::string earlier = now;
    for (const std::string key : {"\"rockRho\":", "\"surfRockRho\":"}) {
        // The old value runs from the end of the key to the next comma, so the replacement works
        // only while another member follows each of these keys in the JSON.
        const std::size_t at = earlier.find(key) + key.size();
        earlier.replace(at, earlier.find(',', at) - at, "2650.0");
    }
    // Guards the test itself: if the replacement changed nothing, the "earlier version" case would
    // merely repeat the first one.
    ASSERT_NE(earlier, now);
    const struct {
        const char* name;
        std::string text;
        bool restored;
    } cases[] = {
        {"this version", now, true},
        {"earlier version", earlier, true},
        {"earlier version, edited", replaced(earlier, "*POLYMER\n", "*POLYMER\n*PLYROCK 0.1 1 900 1 0\n"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = open(tmp.write("f.dat", c.text));
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_FALSE(r.notes.empty());
        EXPECT_EQ(r.notes.front().rfind("Model Designer model restored", 0) == 0, c.restored)
            << r.notes.front();
        // In the edited case the third value of the inserted *PLYROCK, 900, must arrive in the
        // model, which shows that the statements were read. In the other two the density must
        // equal the one of the FIELD model, not the 2650 stored in the JSON.
        EXPECT_EQ(r.model.fluid.rockRho, c.restored ? m.fluid.rockRho : 900);
        EXPECT_EQ(r.model.rockFluid.surfRockRho, m.rockFluid.surfRockRho);
    }
}

TEST(OpenDeckFile, StudiesMissingFilesAndBadMarkers) {
    TempFolder tmp;
    // A study whose extension is in capitals takes the study route.
    std::ifstream study(fs::path(ZAN_SOURCE_DIR) / "examples/spe1/spe1.zanl", std::ios::binary);
    std::ostringstream text;
    text << study.rdbuf();
    // The example is copied under a new name because the extension decides the route, and the note
    // must quote the file name with its capitals.
    const Imported s = open(tmp.write("SPE1.ZANL", text.str()));
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.notes.front().rfind("Imported SPE1.ZANL: ", 0), 0u) << s.notes.front();

    const std::string missing = (tmp.path() / "none.dat").string();
    const Imported m = open(missing);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, "cannot open " + missing);

    const std::string badPath = tmp.write("bad.dat", "** x\n**#ZANSTUDIO {not json\n");
    const Imported bad = open(badPath);
    EXPECT_FALSE(bad.ok);
    // The marker stands on the second line of this file, hence the ":2:" after the path.
    EXPECT_EQ(bad.error.rfind(badPath + ":2: Model Designer model data: ", 0), 0u) << bad.error;
    // A marker that cannot be parsed ends the open with an error. There is no fallback to
    // importing the text, so no notes may be left behind.
    EXPECT_TRUE(bad.notes.empty());
}

// A marker line nested 200 000 deep (once a stack overflow) is refused at its line while it is
// parsed; the model's own nesting still reads.
TEST(OpenDeckFile, DeepMarkerJsonIsRefusedAtItsLine) {
    TempFolder tmp;
    const std::size_t deep = 200000;
    const std::string arrays = std::string(deep, '[') + std::string(deep, ']');
    std::string objects;
    // Builds the nesting from the outside in. With a depth of 2 the finished text would be
    // {"a":{"a":1}}.
    for (std::size_t i = 0; i < deep; ++i) objects += "{\"a\":";
    objects += "1" + std::string(deep, '}');
    // The cases put the deep nesting at the top, under a known key and inside a well record, since
    // a limit checked at the top level alone would miss the last two. The accepted case nests five
    // levels: object, wells, well, perfs and one perforation row.
    const struct {
        const char* name;
        std::string json;
        bool ok;
    } cases[] = {
        {"arrays at the top", arrays, false},
        {"objects at the top", objects, false},
        {"arrays under a key", "{\"wells\":" + arrays + "}", false},
        {"objects in a record list", "{\"wells\":[{\"perfs\":" + objects + "}]}", false},
        {"unclosed arrays", std::string(deep, '['), false},
        {"the model's own depth", R"({"wells":[{"name":"P1","perfs":[[1,1,1,1,0]]}]})", true},
    };
    // The number is taken from the model's constant, so the expected message follows when the
    // limit is changed.
    const std::string limit =
        "values nested deeper than " + std::to_string(BuilderModel::kMaxJsonDepth) + " levels";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            tmp.write("deep.dat", "** a deck\n** with comments\n**#ZANSTUDIO " + c.json + "\n");
        const Imported r = open(path);
        if (c.ok) {
            // Valid JSON of an ordinary depth: restored or imported, never refused for its depth.
            EXPECT_EQ(r.error.find("nested"), std::string::npos) << r.error;
            continue;
        }
        EXPECT_FALSE(r.ok);
        // This text is both too deep and cut off. The test pins the place of the error and leaves
        // open which of the two is reported.
        if (std::string(c.name) == "unclosed arrays") {
            // The failure output is cut to 200 characters, since a message that quoted the data
            // could be hundreds of thousands long.
            EXPECT_EQ(r.error.rfind(path + ":3: Model Designer model data: ", 0), 0u)
                << r.error.substr(0, 200);
            continue;
        }
        EXPECT_EQ(r.error, path + ":3: Model Designer model data: " + limit);
    }
}

// A marker line the JSON parser refuses names one place: the file's line, and the character within
// the model data; never the parser's own "line 1", which counts within the data.
TEST(OpenDeckFile, MarkerJsonErrorsNameTheFileLineOnly) {
    TempFolder tmp;
    // The character numbers count from 1 within the JSON. In "{not json" the parser takes n as the
    // start of null and stops at o, the third character. The twenty brackets end before character
    // 21, and the cut object has 22 characters, so its missing brace is reported at 23.
    const struct {
        const char* name;
        std::string json;
        std::string message;  // after "<path>:3: Model Designer model data: "
    } cases[] = {
        {"a word for a key", "{not json",
         "syntax error while parsing object key - invalid literal; last read: "
         "'{no'; expected string literal (character 3 of the model data)"},
        {"deep unclosed arrays", std::string(20, '['),
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal "
         "(character 21 of the model data)"},
        {"a cut object", R"({"wells":[{"name":"P1")",
         "syntax error while parsing object - unexpected end of input; expected '}' (character 23 of the "
         "model data)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            tmp.write("cut.dat", "** a deck\n** with comments\n**#ZANSTUDIO " + c.json + "\n");
        const Imported r = open(path);
        EXPECT_FALSE(r.ok);
        // The whole message is compared, so a change in the JSON library's wording would show up
        // here as well.
        EXPECT_EQ(r.error, path + ":3: Model Designer model data: " + c.message);
        EXPECT_EQ(r.error.find("line 1"), std::string::npos) << r.error;
    }
}

TEST(ImportDeck, CaseSetupTemperatureAndSolverStatements) {
    struct Case {
        const char* name;
        std::string from, to;
        // The default of 288.71 K is 15.56 in Celsius (288.71 - 273.15) and 60.008 in Fahrenheit
        // (15.56 * 1.8 + 32). A deck without *INUNIT must give the Fahrenheit value, the same as
        // *FIELD.
        double temper, dtmax;
        // The text expected to stay outside the forms, in the section with index 5, the one that
        // *NUMERICAL opens. An empty string means that the forms hold the whole deck.
        std::string solver, extra5;
    } cases[] = {
        {"field units", "*INUNIT *METRIC", "*INUNIT *FIELD", 60.008, 10, "CPR", ""},
        {"no units", "*INUNIT *METRIC", "", 60.008, 10, "CPR", ""},
        {"metric units", "*TITLE1", "*TITLE1", 15.56, 10, "CPR", ""},
        {"two values after DTMAX", "*DTMAX 10", "*DTMAX 30 5", 15.56, 365, "CPR", "*DTMAX 30 5\n"},
        {"unknown solver", "*DTMAX 10", "*DTMAX 10\n*SOLVER *AMG", 15.56, 10, "CPR", "*SOLVER *AMG\n"},
        {"direct solver", "*DTMAX 10", "*DTMAX 10\n*SOLVER *DIRECT", 15.56, 10, "DIRECT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = import(replaced(kDeck, c.from, c.to));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.model.initial.temper, c.temper);
        // The reader's default 288.71 K in its shortest deck text, never 60.00800000000001.
        const std::string temper = std::string("\n*TEMPER ") + (c.temper > 50 ? "60.008\n" : "15.56\n");
        // Checking the model's number is not enough, because a conversion residue in the last
        // digits would appear only in the written text.
        EXPECT_NE(r.model.toDeck().find(temper), std::string::npos) << r.model.toDeck();
        // The *DTMAX with two values must not reach the form field, which then holds 365 and not
        // 30.
        EXPECT_EQ(r.model.numerical.dtmax, c.dtmax);
        EXPECT_EQ(std::string(studio::word(r.model.numerical.solver)), c.solver);
        // A statement without a form stays as text: as free text of the section, or with the whole
        // section when the forms' own statement of that keyword does not match it.
        const std::string kept = r.model.extra[5] + r.model.raw[5];
        if (c.extra5.empty()) {
            EXPECT_EQ(r.notes.front().rfind("Imported case.dat: 7 of 7 sections in the forms", 0), 0u)
                << r.notes.front();
        } else {
            EXPECT_NE(kept.find(c.extra5), std::string::npos) << kept;
        }
    }
}

TEST(ImportDeck, SectionKeptAsTextAndFailures) {
    // The forms write one DTMAX: a deck with two is kept as text.
    const Imported twice = import(replaced(kDeck, "*DTMAX 10", "*DTMAX 100\n*DTMAX 100"));
    ASSERT_TRUE(twice.ok) << twice.error;
    EXPECT_EQ(
        twice.notes.front(),
        "Imported case.dat: 6 of 7 sections in the forms; the saved deck reproduces the original statements");
    EXPECT_EQ(twice.notes[1],
              "Solver Controls: kept as text (deck has *DTMAX 100 that the forms do not reproduce)");
    // The raw text holds the complete section with its opening keyword and both statements. The
    // extra text is then empty, as the statements would otherwise be held twice.
    EXPECT_EQ(twice.model.raw[5], "*NUMERICAL\n*DTMAX 100\n*DTMAX 100\n");
    EXPECT_TRUE(twice.model.extra[5].empty());

    TempFolder tmp;
    // The deck itself is never written. Its path only gives the folder in which the relative
    // include is looked up, and the name that the error quotes.
    const std::string deck = (tmp.path() / "with_include.dat").string();
    // The model gets a title that sets it apart from a default one, so the comparison below
    // notices a failed import that changed or reset it.
    BuilderModel before;
    before.title = "untouched";
    BuilderModel model = before;
    Strings notes;
    std::string error;
    const std::string withInclude = replaced(kDeck, "*POR *CON 0.2", "*INCLUDE 'missing.inc'");
    EXPECT_FALSE(studio::importDeck(withInclude, deck, model, notes, error));
    // The simulator's reader locates the include that cannot be read.
    const auto line =
        std::count(withInclude.begin(), withInclude.begin() + withInclude.find("*INCLUDE"), '\n') + 1;
    // The line number is the count of line feeds before the statement plus one. The include is
    // reported with the deck's folder in front of it, not as it was typed.
    EXPECT_EQ(error, "import failed: " + deck + ":" + std::to_string(line) +
                         ": cannot open deck file: " + (tmp.path() / "missing.inc").string());
    EXPECT_EQ(model, before);

    // An empty text and a deck that lacks just its *RUN line are refused with the same message.
    for (const std::string& text : {std::string(), replaced(kDeck, "*RUN", "")}) {
        const Imported r = import(text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "not a Zan Suite keyword deck (no *GRID or no *RUN section)");
    }
}

TEST(ImportDeck, RptBelowOneNeverAddressesANegativeRegion) {
    struct Case {
        const char* name;
        std::string rockFluid;
        // The number of saturation regions expected in the model. Region numbers count from 1, so
        // *RPT 2 needs two entries even though only the second has a table. After *RPT 0 the table
        // belongs to no region and the count is 0.
        std::size_t regions;
        std::string sectionKept;
    } cases[] = {
        {"RPT 0", "*RPT 0\n*SWT\n  0.2 0 1 0\n  0.8 1 0 0\n*SWFN 1 2", 0,
         "*RPT 0\n*SWT\n  0.2 0 1 0\n  0.8 1 0 0\n*SWFN 1 2\n"},
        {"RPT -3 then RPT 2", "*RPT -3\n*SWFN 1\n*RPT 2\n*SWT\n  0.2 0 1 0\n  0.8 1 0 0", 2,
         "*RPT -3\n*SWFN 1\n"},
        {"RPT 'A'", "*RPT 'A'\n*SWT\n  0.2 0 1 0\n  0.8 1 0 0", 1, "*RPT 'A'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Imported r = import(replaced(kDeck, "*RPT 1\n*SWT\n  0.2 0 1 0\n  0.8 1 0 0", c.rockFluid));
        ASSERT_TRUE(r.ok) << r.error;
        // The size is checked before anything else because a number below 1 used as an index would
        // reach outside the list.
        EXPECT_EQ(r.model.rockFluid.sat.size(), c.regions);
        // Either the section is in the forms with the statements as its kept text, or kept whole.
        if (r.model.raw[3].empty()) {
            EXPECT_EQ(r.model.extra[3], c.sectionKept);
        }
    }
}

TEST(ApplySchedule, PeriodsFromTimesAndOperateErrors) {
    // Runs the schedule steps without the rest of the import: split the text into statements, scan
    // them, then apply the result to the model. That leaves the reason for a refusal visible to
    // the test, without the wording that a note puts around it.
    auto schedule = [](const std::string& run, std::string& reason, BuilderModel& m) {
        std::size_t end = 0;
        const auto st = studio::splitStatements("*RUN\n" + run, end);
        return studio::applySchedule(m, studio::scanSchedule(st), reason);
    };
    const std::string wells = "*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MIN *BHP 50\n*PERF *WI 'P'\n  1 1 1 1\n";
    // Report times at equal steps share one period. Times 100 and 200 become one period ending at
    // 200 with 2 reports, while 100 and 250 have steps of 100 and 150 and need two. In binary,
    // three steps of 0.1 give 0.30000000000000004, so the time 0.3 gets a period of its own.
    struct Times {
        const char* times;
        std::vector<std::pair<double, int>> periods;
    } timesCases[] = {
        {"*TIME 100\n*TIME 200\n", {{200, 2}}},
        {"*TIME 100\n*TIME 250\n", {{100, 1}, {250, 1}}},
        {"*TIME 0.1\n*TIME 0.2\n*TIME 0.3\n", {{0.2, 2}, {0.3, 1}}},
    };
    for (const Times& c : timesCases) {
        SCOPED_TRACE(c.times);
        BuilderModel m;
        std::string reason;
        ASSERT_TRUE(schedule(wells + c.times, reason, m)) << reason;
        ASSERT_EQ(m.schedule.periods.size(), c.periods.size());
        for (std::size_t p = 0; p < c.periods.size(); ++p) {
            // Exact comparison is intended: an end that is off in its last digit would be written
            // as another *TIME.
            EXPECT_EQ(m.schedule.periods[p].tEnd, c.periods[p].first);
            EXPECT_EQ(m.schedule.periods[p].reports, c.periods[p].second);
        }
    }
    // Schedules that the forms cannot express, each with the reason expected. The order of the
    // controls counts: a producer with *MIN *BHP 50 alone is accepted in the cases above, but the
    // same line followed by a rate limit is refused.
    struct Operate {
        const char* well;
        const char* reason;
    } operateCases[] = {
        {"*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MAX *BHP 300\n*PERF *WI 'P'\n 1 1 1\n",
         "*OPERATE controls of well P"},
        {"*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MIN *BHP 50\n*OPERATE *MAX *STO 10\n*PERF *WI 'P'\n 1 1 1\n",
         "*OPERATE controls of well P"},
        {"*WELL 'I'\n*INJECTOR 'I'\n*OPERATE *MAX *STW 10\n*OPERATE *MIN *BHP 50\n*PERF *WI 'I'\n 1 1 1\n",
         "*OPERATE order/limits of well I"},
        {"*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MAX *STO\n*PERF *WI 'P'\n 1 1 1\n", "*OPERATE options"},
        {"*WELL 'P'\n*PRODUCER 'P'\n*PERF *WI 'P'\n 1 1 1\n", "*OPERATE controls of well P"},
        {"*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MIN *BHP 50\n", "well P without *PERF"},
        // A control or an injected fluid the forms do not offer keeps the section as text.
        {"*WELL 'P'\n*PRODUCER 'P'\n*OPERATE *MAX *DRAWDOWN 10\n*PERF *WI 'P'\n 1 1 1\n",
         "*OPERATE *MAX *DRAWDOWN of well P"},
        {"*WELL 'I'\n*INJECTOR 'I'\n*INCOMP *STEAM\n*OPERATE *MAX *STW 10\n*PERF *WI 'I'\n 1 1 1\n",
         "*INCOMP *STEAM"},
    };
    for (const Operate& c : operateCases) {
        SCOPED_TRACE(c.well);
        BuilderModel m;
        std::string reason;
        // The added *TIME gives each case a report time, so that the fault under test is the
        // reason for the refusal and not a schedule without an end.
        EXPECT_FALSE(schedule(std::string(c.well) + "*TIME 10\n", reason, m));
        EXPECT_EQ(reason, c.reason);
    }
    BuilderModel m;
    std::string reason;
    ASSERT_TRUE(
        schedule("*WELL 'I'\n*INJECTOR 'I'\n*OPERATE *MAX *STW 500\n*OPERATE *MAX *BHP 300\n*PERF *WI 'I'\n"
                 " 1 1 1\n 1 1 2\n 1 1 3\n*TIME 10\n*ALTER 'I' 250\n*TIME 20\n",
                 reason, m))
        << reason;
    EXPECT_EQ(m.schedule.periods[0].ctl[0].rateType, studio::RateType::Stw);
    EXPECT_EQ(m.schedule.periods[0].ctl[0].rate, 500);
    EXPECT_EQ(m.schedule.periods[0].ctl[0].bhp, 300);
    // *ALTER comes after the first *TIME, so it changes the rate of the second period and leaves
    // the first at 500.
    EXPECT_EQ(m.schedule.periods[1].ctl[0].rate, 250);
    // The three rows for layers 1, 2 and 3 of one column merge into a single perforation from K 1
    // to 3. Rows without a fourth value get the factor 1.0.
    EXPECT_EQ(m.schedule.wells[0].perfs, (std::vector<BuilderModel::Perforation>{{1, 1, 1, 3, 1.0}}));
}

TEST(RoundTripCheck, LongTextsAndDebugOutput) {
    // The four lines of the equilibrium setup are swapped for *USER_INPUT, under which the deck
    // gives its own pressures and saturation.
    const std::string kVertical =
        "*VERTICAL *BLOCK_CENTER *WATER_OIL\n*REFPRES 200\n*REFDEPTH 1000\n*DWOC 1100";
    // A duplicated array of 30 cells: the note shows the first 87 characters and "...".
    std::string cells;
    for (int c = 0; c < 5; ++c) cells += " " + std::to_string(3000 + c);
    const std::string pres = "*PRES *ALL" + cells;
    // The pressure array is written twice while the forms write it once, so the second copy is
    // what the note has to report.
    const Imported r =
        import(replaced(kDeck, kVertical, "*USER_INPUT\n" + pres + "\n" + pres + "\n*SW *CON 0.2"));
    ASSERT_TRUE(r.ok) << r.error;
    const std::string full = "PRES ALL 3000 3001 3002 3003 3004";
    // Makes sure that this text is short enough to be shown whole; the case after it covers the
    // cut.
    ASSERT_LE(full.size(), 90u);
    EXPECT_EQ(r.notes[1],
              "Initialization: kept as text (deck has *" + full + " that the forms do not reproduce)");

    std::string longCells;
    for (int c = 0; c < 5; ++c) longCells += " 3000.123456789012" + std::to_string(c);
    const std::string longPres = "*PRES *ALL" + longCells;
    const Imported l =
        import(replaced(kDeck, kVertical, "*USER_INPUT\n" + longPres + "\n" + longPres + "\n*SW *CON 0.2"));
    ASSERT_TRUE(l.ok) << l.error;
    // The expected text is built from the parsed numbers, because the note shows each value as it
    // reads back and its last digits may differ from the typed ones.
    std::string text = "PRES ALL";
    for (int c = 0; c < 5; ++c)
        text += " " + studio::fullNumberText(std::stod("3000.123456789012" + std::to_string(c)));
    ASSERT_GT(text.size(), 90u);
    // A text above 90 characters is cut to 87, which with the three dots makes 90 again.
    EXPECT_EQ(l.notes[1], "Initialization: kept as text (deck has *" + text.substr(0, 87) +
                              "... that the forms do not reproduce)");

    setenv("ZAN_RT_DEBUG", "", 1);
    testing::internal::CaptureStderr();
    const Imported d = import(replaced(kDeck, "*DTMAX 10", "*DTMAX 100\n*DTMAX 100"));
    const std::string err = testing::internal::GetCapturedStderr();
    // Cleared before the first assertion: a failing ASSERT_ leaves the test at once, and the
    // variable would then stay set for the tests that follow in this process.
    unsetenv("ZAN_RT_DEBUG");
    ASSERT_TRUE(d.ok);
    // The listing sets the deck's two statements against the single one of the forms, which is the
    // difference that made the section stay text.
    EXPECT_EQ(err, "== Solver Controls: deck\n  0 DTMAX 100\n  0 DTMAX 100\n== forms\n  0 DTMAX 100\n");
}

// Numbers are written with the least precision from 10 to 17 digits that reads back to the same double;
// a negative zero as zero ("-0" would read as a negative value rounded away).
TEST(DeckWriter, ShortestNumberTextFollowsTheTenToSeventeenDigitRule) {
    // A slow but plain reference for the writer. The value 60.00800000000001 prints as 60.008 at
    // 10 digits, which reads back as another double, so the precision grows until it fits. The
    // smallest subnormal already fits at 10 digits and comes out as 4.940656458e-324, not as
    // 5e-324.
    auto byRule = [](double v) {
        // The comparison is true for -0.0 too, so this line drops the sign.
        if (v == 0) v = 0.0;
        char buf[64];
        for (int p = 10; p <= 17; ++p) {
            std::snprintf(buf, sizeof buf, "%.*g", p, v);
            if (std::strtod(buf, nullptr) == v) return std::string(buf);
        }
        return std::string(buf);
    };
    std::vector<double> values{0,
                               -0.0,
                               1,
                               0.1,
                               1.0 / 3,
                               60.00800000000001,
                               15.560000000000002,
                               1e-300,
                               5e-324,
                               1.7976931348623157e308,
                               123456789012,
                               4.64876033057851E-008,
                               -2.5e-7,
                               1e22};
    // The fixed seed makes the values the same on each run, and unsigned arithmetic wraps around
    // without undefined behaviour.
    unsigned seed = 12345;
    for (int n = 0; n < 2000; ++n) {
        seed = seed * 1103515245u + 12345u;
        // Gives values from 0 to about 100, scaled by a power of ten from -20 to 20. The cast
        // comes before the subtraction because an unsigned remainder below 20 would wrap to a huge
        // number.
        const double x = (seed % 100000) / 997.0 * std::pow(10.0, static_cast<int>(seed % 41) - 20);
        values.push_back(x);
        // The next double upwards usually needs 16 or 17 digits, which tests the long end of the
        // rule as well.
        values.push_back(std::nextafter(x, 1e300));
    }
    for (double v : values) EXPECT_EQ(studio::shortestNumberText(v), byRule(v)) << v;
}

TEST(RoundTripCheck, ArraysCompareAsTheirTexts) {
    // Reads one statement for a grid of 3 x 1 x 1 cells, so an array with three values is
    // complete.
    auto entry = [](const std::string& text) {
        std::size_t end = 0;
        const auto st = studio::splitStatements(text, end);
        return studio::canonicalEntry(st.at(0), 3, 1, 1);
    };
    // The list mixes arrays whose numeric and text order differ (10 is above 3, yet its text sorts
    // first), zeros with and without a sign, and arrays with too few or too many values for the
    // grid.
    const std::vector<std::string> statements = {
        "*POR *ALL 1 2 3",     "*POR *ALL 1 2 10",   "*POR *ALL 1 20 3", "*POR *ALL 0 -0 1",
        "*POR *ALL -0 0 1",    "*POR *ALL 1 2",      "*POR *CON 0.25",   "*POR 0.25",
        "*POR *ALL 1e300 2 3", "*PERMI *IVAR 1 2 3", "*PORX *ALL 1 2 3", "*POR *ALL 1 2 3 4",
    };
    for (const std::string& a : statements)
        for (const std::string& b : statements) {
            SCOPED_TRACE(a + " / " + b);
            const auto ea = entry(a), eb = entry(b);
            // Entries may be compared without building their texts, but the outcome must be the
            // same for each pair in both directions. Otherwise a sorted comparison of deck and
            // forms would pair the wrong statements.
            EXPECT_EQ(ea < eb, ea.fullText() < eb.fullText());
            EXPECT_EQ(ea == eb, ea.fullText() == eb.fullText());
        }
    EXPECT_EQ(entry("*POR *ALL 1 2 3").fullText(), "POR ALL 1 2 3");
    // The argument limits the length: nine characters end right after the first value.
    EXPECT_EQ(entry("*POR *ALL 1 2 3").fullText(9), "POR ALL 1");
    EXPECT_EQ(entry("*POR *IVAR 0.5 0.5 0.5").fullText(), "POR CON 0.5");
}

TEST(DeckWriter, RichModelsImportBackIntoTheForms) {
    // Imports the deck anew for each case, so that no change carries over to the next one. Its two
    // report times give two periods, and in each period control 0 belongs to the injector and
    // control 1 to the producer.
    auto base = [] {
        const Imported r = import(kDeck);
        if (!r.ok) throw std::runtime_error(r.error);
        return r.model;
    };
    struct Case {
        const char* name;
        void (*change)(BuilderModel&);
    } cases[] = {
        {"as imported", [](BuilderModel&) {}},
        {"arrays and rock",
         [](BuilderModel& m) {
             m.grid.por = {studio::ArrayMode::All, 0.1, {0.1, 0.2, 0.3, 0.2, 0.1}};
             // The grid has a single layer, so a list by layer holds one value here.
             m.grid.permK = {studio::ArrayMode::Kvar, 5, {5}};
             m.grid.di = {10, 20, 30, 20, 10};
             m.grid.ntg = 0.9;
             m.grid.cpor = 1e-5;
             m.grid.prpor = 150;
             m.grid.kdir = studio::LayerOrder::Up;
         }},
        {"polymer",
         [](BuilderModel& m) {
             m.fluid.polymer = true;
             m.fluid.plyvisc = {{0, 1}, {1, 5}};
             m.fluid.plyads = {{0, 0}, {1, 0.1}};
             m.fluid.ipv = 0.1;
             m.fluid.cmax = 2;
             m.schedule.periods[1].ctl[0].poly = 0.5;
         }},
        {"schedule changes",
         [](BuilderModel& m) {
             m.schedule.periods[1].ctl[1].open = false;
             m.schedule.periods[1].ctl[0].rate = 20;
             m.schedule.periods[1].dtwell = 0.5;
             // The copy is made after the changes above, so the third period starts with rate 20
             // and a closed producer, and the lines below then reopen it. Its four reports up to
             // day 400 fall at 287.5, 325, 362.5 and 400.
             m.schedule.periods.push_back(m.schedule.periods[1]);
             m.schedule.periods[2].tEnd = 400;
             m.schedule.periods[2].reports = 4;
             m.schedule.periods[2].ctl[1].open = true;
             m.schedule.wells[1].bhpDepth = 1002;
         }},
        {"user input and numerical",
         [](BuilderModel& m) {
             m.initial.vertical = false;
             m.initial.initP = {studio::ArrayMode::All, 200, {200, 201, 202, 203, 204}};
             m.initial.initSw = {studio::ArrayMode::Con, 0.25, {}};
             m.numerical.dtmin = 0.01;
             m.numerical.cnvtol = 1e-4;
             m.numerical.normPress = 50;
             m.numerical.maxsteps = 999;
             m.numerical.threads = 2;
             m.numerical.solver = studio::LinearSolver::Direct;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuilderModel m = base();
        c.change(m);
        // The sections are joined without a marker line, so the model can only come back through
        // the statements.
        const auto sections = m.generateSections();
        std::string text;
        for (const auto& s : sections) text += s;
        const Imported back = import(text);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.notes.front().rfind("Imported case.dat: 7 of 7", 0), 0u)
            << back.notes.front() << "\n"
            << (back.notes.size() > 1 ? back.notes[1] : "");
        // The second writing must equal the first, section by section. This compares the texts and
        // so allows for models that differ inside yet give the same deck.
        EXPECT_EQ(back.model.generateSections(), sections);
    }
}

TEST(Validate, FirstRules) {
    struct Case {
        const char* name;
        // Each change breaks one thing in a default model, which has a 20 x 1 x 5 grid and the
        // wells INJ and PROD.
        void (*change)(BuilderModel&);
        // The index of the section at fault, counted from 0 in the same order as the model's raw
        // and extra texts: 1 is the grid, 2 the fluid, 3 the saturation tables and 6 the schedule.
        int section;
        std::string message;
    } cases[] = {
        {"perforation outside the grid", [](BuilderModel& m) { m.schedule.wells[1].perfs[0].i = 21; }, 6,
         "well PROD: perforation 21 1 1:5 lies outside the 20 x 1 x 5 grid"},
        {"period ends not increasing",
         [](BuilderModel& m) {
             m.schedule.periods.push_back(m.schedule.periods[0]);
             // The end equals that of the first period, which shows that the ends must strictly
             // increase.
             m.schedule.periods[1].tEnd = 365;
         },
         6, "period 2 ends at day 365, not after day 365"},
        {"PVT pressures not increasing", [](BuilderModel& m) { m.fluid.pvt[2][0] = 150; }, 2,
         "*PVT row 3: pressure 150 does not increase over the row before (150)"},
        {"swc + sorw reach 1",
         [](BuilderModel& m) {
             // The two halves add up to exactly 1, the first value that is refused.
             m.rockFluid.sat[0].swc = 0.5;
             m.rockFluid.sat[0].sorw = 0.5;
         },
         3, "saturation region 1: swc + sorw is 1, no mobile oil is left (must be below 1)"},
        {"cell-size count", [](BuilderModel& m) { m.grid.dk.pop_back(); }, 1,
         "*DK holds 4 cell sizes for 5 cells"},
        {"EOS bin length",
         [](BuilderModel& m) {
             m.fluid.model = studio::ModelKind::Pr;
             m.fluid.comps.assign(3, BuilderModel::Component{"C1", 190.6, 45.4, 0.099, 0.008, 16.04});
             // Three components form 3 * 2 / 2 = 3 pairs, so two coefficients are one short.
             m.fluid.bin = {0.1, 0.2};
         },
         2, "*BIN holds 2 interaction coefficients; 3 components need 3"},
        // Inputs that used to pass as "No problems found" while the deck lost or changed them.
        {"two wells of one name", [](BuilderModel& m) { m.schedule.wells[1].name = "INJ"; }, 6,
         "wells 1 and 2 are both named 'INJ': the deck would read the second as the first (give each well "
         "its own name)"},
        {"a well without a name", [](BuilderModel& m) { m.schedule.wells[0].name = ""; }, 6,
         "well 1 has no name (give it one on the Wells page)"},
        {"a perforation cell typed x",
         [](BuilderModel& m) {
             m.schedule.wells[1].perfs[0] = {0, 1, 1, 5, 1.0, {"x", "1", "1", "5", "1"}};
         },
         6,
         "well PROD: perforation row 1 (x | 1 | 1 | 5 | 1) has a cell that is not a number (I, J, K top and "
         "K "
         "bottom are whole cell numbers)"},
        {"a deleted schedule", [](BuilderModel& m) { m.raw[6] = " "; }, 6,
         "the section is kept as text and that text is empty: the deck has no Wells & Schedule section (type "
         "it, or use the forms for this section instead)"},
        {"a kept schedule without *RUN", [](BuilderModel& m) { m.raw[6] = "** wells\n*TIME 10\n"; }, 6,
         "the kept schedule text has no *RUN line: the deck has no schedule to simulate"},
        {"a period end typed x",
         [](BuilderModel& m) {
             m.schedule.periods[0].typed = {"x", "1", ""};
         },
         6,
         "period 1 (x | 1 | ) has a cell that is not a number (the end in days, the reports a whole number, "
         "the "
         "first step in days or empty)"},
        {"a negative porosity", [](BuilderModel& m) { m.grid.por.con = -0.1; }, 1,
         "*POR: -0.1 is not a porosity (a fraction from 0 to 1)"},
        {"a porosity above one in a layer",
         [](BuilderModel& m) {
             m.grid.por = {studio::ArrayMode::Kvar, 0.2, {0.2, 0.2, 1.5, 0.2, 0.2}};
         },
         1, "*POR: 1.5 (value 3 of *KVAR) is not a porosity (a fraction from 0 to 1)"},
        {"a porosity box holding -0 of a typed -0.1", [](BuilderModel& m) { m.grid.por.con = -0.0; }, 1,
         "*POR: -0 (a negative value typed) is not a porosity (a fraction from 0 to 1)"},
        {"a negative permeability", [](BuilderModel& m) { m.grid.permK.con = -5; }, 1,
         "*PERMK: -5 is negative"},
    };
    // The default model has to pass first, or the cases below could not put their one issue down
    // to their change.
    EXPECT_TRUE(BuilderModel().validate().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuilderModel m;
        c.change(m);
        const auto issues = m.validate();
        // Exactly one issue is expected, so a single mistake must not set off further rules.
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].section, c.section);
        EXPECT_EQ(issues[0].severity, 2);
        EXPECT_EQ(issues[0].message, c.message);
    }
}

// What the validation reports stays in the deck and in the stored model as the user gave it: a
// negative porosity as its value (never a rounded "-0"), a perforation row with a cell that is not a
// number as typed, so that the reader stops at it instead of the row leaving the deck unseen.
TEST(DeckWriter, KeepsWhatValidateReports) {
    BuilderModel m;
    m.grid.por.con = -0.1;
    m.schedule.wells[1].perfs.push_back({0, 1, 1, 1, 1.0, {"x", "1", "1", "1", "0.5"}});
    // Cells that would break up the row are written as a question mark: the empty one, the one
    // that looks like a keyword and the quoted one. The row keeps its five places and the reader
    // stops at it.
    m.schedule.wells[1].perfs.push_back({0, 1, 1, 1, 1.0, {"2", "", "*SHUTIN", "'a'", "1"}});
    const std::string deck = m.toDeck();
    EXPECT_NE(deck.find("*POR *CON -0.1\n"), std::string::npos);
    // The good perforation covers K 1 to 5 and is written as one row per layer; the two typed rows
    // follow in their order.
    EXPECT_NE(deck.find("*PERF *GEO 'PROD'\n  20 1 1 1\n  20 1 2 1\n  20 1 3 1\n  20 1 4 1\n  20 1 5 1\n"
                        "  x 1 1 1 0.5\n  2 ? ? ? 1\n"),
              std::string::npos)
        << deck;
    m.schedule.periods.push_back(m.schedule.periods[0]);
    m.schedule.periods[1].typed = {"2y", "1", ""};
    // The typed end goes out unchanged after the valid *TIME 365, even though it is not a number.
    EXPECT_NE(m.toDeck().find("\n*TIME 365\n*TIME 2y\n*STOP\n"), std::string::npos) << m.toDeck();
    BuilderModel back;
    std::string error;
    ASSERT_TRUE(back.fromJson(m.toJson(), error)) << error;
    // The typed cells must also pass through the JSON, since a restored model would otherwise lose
    // what the user has to correct.
    EXPECT_EQ(back.schedule.wells[1].perfs, m.schedule.wells[1].perfs);
    EXPECT_EQ(back.schedule.periods, m.schedule.periods);

    m.grid.por.con = -0.0;  // what a spin box leaves of a typed "-0"
    // The deck gets a plain 0, while the validation still reports the negative sign of the same
    // value.
    EXPECT_NE(m.toDeck().find("*POR *CON 0\n"), std::string::npos);
}
