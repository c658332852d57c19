/*
 * Checks BuilderModel in the forms it takes outside memory: the JSON it is saved as and the deck
 * text it generates, together with the text and table helpers around it. Most JSON tests load a
 * text through read or readError, look at the fields or the message, and then write the model back
 * and compare. Each schedule period holds one control per well, so code that edits wells or
 * periods by hand has to call syncControls before it indexes the controls, whereas fromJson does
 * this itself. The strings from generateSections use the same numbering from 0 to 6 as
 * sectionTitle.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "designer/builder_model.hpp"

using studio::BuilderModel;
using studio::ModelKind;

namespace {

// Uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value.
// After a failed load the test therefore goes on with whatever the model holds, and the reported
// error text explains the later failures.
BuilderModel read(const std::string& json, bool expectOk = true) {
    BuilderModel m;
    std::string error;
    EXPECT_EQ(m.fromJson(json, error), expectOk) << error;
    return m;
}

// Fails the test if the text loads, and otherwise hands back the message so that callers can
// compare it whole or by its start.
std::string readError(const std::string& json) {
    BuilderModel m;
    std::string error;
    EXPECT_FALSE(m.fromJson(json, error));
    return error;
}

}  // namespace

// The full messages quote the JSON library's own wording and error number, so a library upgrade
// that rewords them changes these expectations. A null error asks only for the common prefix.
// Those rows cover trailing text after the object, a well that is no object, a perforation with
// four values instead of five, lists of the wrong length and a cell count too large for an int.
TEST(ModelJson, ErrorsNameTheLibraryMessage) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"thermal":1})",
         "Model Designer model data: [json.exception.type_error.302] type must be boolean, but is number"},
        // A parse error names its place in the model data once, not as the parser's "line 1":
        // the caller gives the file's line.
        {"{",
         "Model Designer model data: syntax error while parsing object key - unexpected end of input; "
         "expected "
         "string literal (character 2 of the model data)"},
        {R"({"title":3})",
         "Model Designer model data: [json.exception.type_error.302] type must be string, but is number"},
        {R"({} x)", nullptr},
        {R"({"wells":[3]})", nullptr},
        {R"({"wells":[{"perfs":[[1,1,1,1]]}]})", nullptr},
        {R"({"wells":[{"perfs":[5]}]})", nullptr},
        {R"({"extra":["a","b"]})", nullptr},
        {R"({"watdentV":[1,2]})", nullptr},
        {R"({"nx":1e12})", nullptr},
    };
    for (const auto& c : cases) {
        const std::string error = readError(c.json);
        if (c.error)
            EXPECT_EQ(error, c.error) << c.json;
        else
            EXPECT_EQ(error.rfind("Model Designer model data: ", 0), 0u) << c.json << " -> " << error;
    }
}

TEST(ModelJson, EmptyObjectGivesDefaultsWithEmptiedListsAndPermJFromPermI) {
    BuilderModel fresh;
    // Puts one entry in each list first, so that the test can tell a load that empties the lists
    // from one that leaves them alone.
    fresh.fluid.kvComps.push_back({});
    fresh.fluid.comps.push_back({});
    BuilderModel m = fresh;
    std::string error;
    ASSERT_TRUE(m.fromJson("{}", error));
    BuilderModel expected = fresh;
    expected.fluid.kvComps.clear();
    expected.fluid.comps.clear();
    // A missing permJ key copies permI as it stands after loading, not the default permJ. The next
    // case shows it with given values: permI of 5, 6, 7 appears in permJ too.
    expected.grid.permJ = expected.grid.permI;
    EXPECT_EQ(m, expected);

    const BuilderModel p = read(R"({"permI":{"mode":"KVAR","con":5,"values":[5,6,7]}})");
    EXPECT_EQ(p.grid.permJ, p.grid.permI);
    EXPECT_EQ(p.grid.permJ.values, (std::vector<double>{5, 6, 7}));
    // A value that is not an object is no error: defaults, permJ from permI, synchronised controls.
    const BuilderModel array = read("[1,2]");
    // The two default wells survive, and the single default period ends up with one control for
    // each.
    EXPECT_EQ(array.schedule.wells.size(), 2u);
    EXPECT_EQ(array.schedule.periods[0].ctl.size(), 2u);
}

// Feeds bare numbers for arrays, a float for an integer, booleans for numbers and lists with
// missing parts. What a missing part becomes depends on where it is missing, so the expectations
// below differ from the defaults of a new model in several places.
TEST(ModelJson, ReadsOlderAndLooserForms) {
    const BuilderModel m =
        read(R"({"porFrac":0.05,"por":0.3,"permFrac":250,"initP":{"mode":"KVAR","values":[1,2]},
        "nx":10.0,"thermal":true,"cpor":true,
        "wells":[{"type":"INJECTOR"},{"name":"B","perfs":[[2,3,1,4,0.5]]}],
        "periods":[{"tEnd":10,"ctl":[{"rateType":"BHP"},{},{}]},{"ctl":[]}],
        "sat":[{"swc":0.1}]})");
    EXPECT_EQ(m.grid.porFrac, 0.05);
    EXPECT_EQ(m.grid.por, BuilderModel().grid.por);
    // A bare number becomes a constant array: 250 reads as mode Con with con 250 and no values.
    EXPECT_EQ(m.grid.permFrac, (studio::ArraySpec{studio::ArrayMode::Con, 250, {}}));
    // The constant is not in the JSON, so it keeps the default of initP although the mode is now
    // Kvar.
    EXPECT_EQ(m.initial.initP,
              (studio::ArraySpec{studio::ArrayMode::Kvar, BuilderModel().initial.initP.con, {1, 2}}));
    EXPECT_EQ(m.grid.nx, 10);
    EXPECT_TRUE(m.thermal.enabled);
    // A JSON true counts as the number 1 here, while thermal above needs a real boolean.
    EXPECT_EQ(m.grid.cpor, 1.0);
    ASSERT_EQ(m.schedule.wells.size(), 2u);
    // A well without a name is called "W", and one without perfs gets an empty list, unlike a
    // default-constructed Well, which starts with one perforation.
    EXPECT_EQ(m.schedule.wells[0].name, "W");
    EXPECT_TRUE(m.schedule.wells[0].perfs.empty());
    ASSERT_EQ(m.schedule.wells[1].perfs.size(), 1u);
    EXPECT_EQ(m.schedule.wells[1].perfs[0], (BuilderModel::Perforation{2, 3, 1, 4, 0.5}));
    ASSERT_EQ(m.schedule.periods.size(), 2u);
    ASSERT_EQ(m.schedule.periods[0].ctl.size(), 2u);  // the third control is dropped
    EXPECT_EQ(m.schedule.periods[0].ctl[0].rateType, studio::RateType::Bhp);
    // A control that is present but names no rate gets 0. One that syncControls has to add gets
    // 100 instead, as the second period shows.
    EXPECT_EQ(m.schedule.periods[0].ctl[0].rate, 0);
    EXPECT_EQ(m.schedule.periods[0].ctl[1].rate, 0);
    EXPECT_EQ(m.schedule.periods[1].tEnd, 365);
    ASSERT_EQ(m.schedule.periods[1].ctl.size(), 2u);  // added by the synchronisation
    // The added control follows the well type: the injector gets a water rate and the other well
    // an oil rate.
    EXPECT_EQ(m.schedule.periods[1].ctl[0].rateType, studio::RateType::Stw);
    EXPECT_EQ(m.schedule.periods[1].ctl[0].rate, 100);
    EXPECT_EQ(m.schedule.periods[1].ctl[1].rateType, studio::RateType::Sto);
    ASSERT_EQ(m.rockFluid.sat.size(), 1u);
    // Only swc was given, so the region must fall back to Corey curves with 11 points rather than
    // to empty tables.
    EXPECT_TRUE(m.rockFluid.sat[0].corey);
    EXPECT_EQ(m.rockFluid.sat[0].npts, 11);
    EXPECT_EQ(m.rockFluid.sat[0].swc, 0.1);
}

// Fills every section with values that are easy to lose: quotes and non-ASCII letters, line ends
// inside texts, unset optionals, and numbers such as 1/3 and 4e-300 that come back equal only if
// enough digits are written.
TEST(ModelJson, RoundTripsAFullModel) {
    BuilderModel m;
    m.title = "Three wells, \"quoted\" and ünïcode";
    m.relabelUnits(studio::ModelUnits::Field);
    m.fluid.rockRho = 900;
    m.grid.nx = 3;
    m.grid.di = {1.5, 2.5, 1.0 / 3.0};
    m.grid.permK = {studio::ArrayMode::All, 1, {1, 2, 3, 4e-300}};
    m.fluid.pvt = {{14.7, 0, 1.05, 0.005, 1, 0.01}, {3000, 500, 1.2, 0.001, 0.8, 0.02}};
    m.fluid.comps = {{"C1", 190.6, 45.99, 0.099, 0.011, 16.04}};
    m.fluid.kvComps = {BuilderModel::KvComponent{}};
    m.fluid.gcSolutions = {{"SEA", 25, 8.1, std::nullopt, "Na 10 Cl 10"}};
    m.fluid.gcKinetic = {{"Calcite", 1, 1, 0.5, "acid"}};
    m.thermal.watdentV = {300, 1e-4, 2e-6};
    m.rockFluid.sat.push_back(m.rockFluid.sat[0]);
    m.rockFluid.sat[1].corey = false;
    m.rockFluid.sat[1].swt = {{0.2, 0, 1, 3}, {1, 1, 0, 0}};
    m.rockFluid.sat[1].extra = "*SLT\n1 2\n";
    BuilderModel::Well third;
    third.name = "OBS";
    third.perfMode = studio::PerfMode::Wi;
    third.perfs = {{1, 1, 1, 5, 2.5}, {2, 1, 3, 3, 1}};
    m.schedule.wells.push_back(third);
    m.schedule.periods.push_back({730, 4, 0.5, {}});
    // The new period has no controls and the new well has none in the first period. This call
    // brings both periods to three, and ctl[2] below would be out of range without it.
    m.syncControls();
    m.schedule.periods[1].ctl[2].open = false;
    m.schedule.periods[1].ctl[0].tinj = 250;
    m.extra[3] = "*KROIL *STONE2\n";
    m.raw[6] = "*RUN\n*TIME 10\n";
    // Guards the setup itself: if the counts were off, the comparison at the end could pass on a
    // smaller model than intended.
    ASSERT_EQ(m.schedule.wells.size(), 3u);
    ASSERT_EQ(m.schedule.periods.size(), 2u);
    ASSERT_EQ(m.rockFluid.sat.size(), 2u);

    const std::string json = m.toJson();
    // The JSON is stored on a single marker line of the deck, so line ends inside texts such as
    // extra and raw must be written as escapes. A real line break would cut the model data in two.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    BuilderModel back;
    std::string error;
    ASSERT_TRUE(back.fromJson(json, error)) << error;
    EXPECT_EQ(back, m);
}

// Changes nested lists in the copy and then looks at the source, at three depths: a list in a
// well, a control in a period and a table in a saturation region. A shared pointer anywhere on
// these paths would show up here.
TEST(ModelValues, CopiesAreDeep) {
    BuilderModel a;
    BuilderModel b = a;
    b.schedule.wells[0].perfs.push_back({});
    b.schedule.periods[0].ctl[1].rate = 7;
    b.rockFluid.sat[0].swt.push_back({1, 2, 3, 4});
    EXPECT_EQ(a.schedule.wells[0].perfs.size(), 1u);
    EXPECT_EQ(a.schedule.periods[0].ctl[1].rate, 100);
    EXPECT_TRUE(a.rockFluid.sat[0].swt.empty());

    // The default objects matter beyond this test: push_back({}) inserts exactly these values, one
    // perforation and no bhpDepth for a well, and the properties of water for a component.
    const BuilderModel::Well well;
    EXPECT_EQ(well.perfs.size(), 1u);
    EXPECT_FALSE(well.bhpDepth);
    const BuilderModel::KvComponent kv;
    EXPECT_EQ(kv.name, "WATER");
    EXPECT_EQ(kv.cmm, 0.018015);
    EXPECT_EQ(kv.tcrit, 374.15);
}

TEST(ModelValues, NewModelAndControls) {
    BuilderModel m;
    EXPECT_EQ(m.title, "new_model");
    EXPECT_EQ(std::string(studio::word(m.units)), "METRIC");
    EXPECT_EQ(m.grid.nx * m.grid.ny * m.grid.nz, 100);
    ASSERT_EQ(m.schedule.wells.size(), 2u);
    EXPECT_EQ(m.schedule.wells[0].name, "INJ");
    EXPECT_EQ(m.schedule.wells[1].name, "PROD");
    EXPECT_EQ(m.schedule.periods.size(), 1u);
    EXPECT_EQ(m.schedule.periods[0].tEnd, 365);
    EXPECT_EQ(m.fluid.model, studio::ModelKind::OilWater);
    EXPECT_EQ(std::string(studio::word(m.rockFluid.kroil)), "STONE2");
    EXPECT_EQ(m.initial.gcUnits, studio::GeochemUnits::Pv);
    // Packs the date into one number: 2025 * 10000 + 1 * 100 + 1 = 20250101.
    EXPECT_EQ(m.schedule.startY * 10000 + m.schedule.startM * 100 + m.schedule.startD, 20250101);

    // Turns the first well into a solvent injector and adds a copy as the third well. The controls
    // are cleared so that syncControls must build all three from the wells alone: a gas rate for
    // the solvent injectors and an oil rate for the producer between them.
    m.schedule.wells[0].fluid = studio::InjectedFluid::Solvent;
    m.schedule.wells.push_back(m.schedule.wells[0]);
    m.schedule.periods[0].ctl.clear();
    m.syncControls();
    ASSERT_EQ(m.schedule.periods[0].ctl.size(), 3u);
    EXPECT_EQ(m.schedule.periods[0].ctl[0].rateType, studio::RateType::Stg);
    EXPECT_EQ(m.schedule.periods[0].ctl[1].rateType, studio::RateType::Sto);
    // Limits that nobody entered stay unset in a generated control, so they are not mistaken for a
    // pressure or temperature of zero.
    EXPECT_FALSE(m.schedule.periods[0].ctl[2].tinj);
    EXPECT_FALSE(m.schedule.periods[0].ctl[2].bhp);

    EXPECT_TRUE(read(R"({"model":"PR78"})").isCubicEos());
}

TEST(ModelTexts, SectionTitles) {
    const char* titles[] = {"Case Setup",     "Grid & Rock",     "Fluids & Processes", "Saturation Functions",
                            "Initialization", "Solver Controls", "Wells & Schedule"};
    for (int s = 0; s < 7; ++s) EXPECT_STREQ(studio::sectionTitle(s), titles[s]);
    // Indexes on either side of 0 to 6 give "?" instead of reading outside the table.
    EXPECT_STREQ(studio::sectionTitle(7), "?");
    EXPECT_STREQ(studio::sectionTitle(-1), "?");
}

TEST(ModelTexts, NormalisesLineEndsAndLatin1) {
    // Only a CR directly before an LF is removed, one for each line end, so "a\r\r\nb" keeps its
    // first CR. A line that is not valid UTF-8 is taken byte by byte as Latin-1: E9 becomes C3 A9,
    // and a lone C3 becomes C3 83. Valid sequences of two or four bytes are left as they are.
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\r\r\nb", "a\r\nb"},
        {"caf\xc3\xa9\n", "caf\xc3\xa9\n"},  // valid UTF-8 stays
        {"caf\xe9\nok", "caf\xc3\xa9\nok"},  // a Latin-1 line is rewritten
        {"\xc3", "\xc3\x83"},                // a lead byte without its follower
        {"x\xf0\x9f\x98\x80", "x\xf0\x9f\x98\x80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        studio::normalizeText(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
    // The same rules applied through the model, which must reach texts nested in a saturation
    // region as well as the raw section texts.
    BuilderModel m;
    m.rockFluid.sat[0].extra = "\xb5m\r\n";
    m.raw[2] = "x\r\n";
    m.normalizeTexts();
    EXPECT_EQ(m.rockFluid.sat[0].extra, "\xc2\xb5m\n");
    EXPECT_EQ(m.raw[2], "x\n");

    // Trailing spaces and line ends are replaced by exactly one line end, while text made only of
    // them becomes empty. A tab is not stripped, so "a\t" just gains the line end.
    EXPECT_EQ(studio::trimTrailingBlanks("abc  \n\n "), "abc\n");
    EXPECT_EQ(studio::trimTrailingBlanks(" \n"), "");
    EXPECT_EQ(studio::trimTrailingBlanks("a\t"), "a\t\n");
}

TEST(ModelTexts, DesignerMarkerWithinFortyLines) {
    // A writable array rather than a string literal, because mkdtemp replaces the six X characters
    // in place.
    char dir[] = "/tmp/zan_designer_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/deck.dat";
    // Truncates the file on each call and puts the marker on line blankLines + 1, with ordinary
    // comment lines above it.
    auto write = [&](int blankLines, const std::string& marker) {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < blankLines; ++i) out << "** header\n";
        out << marker << "\n*GRID *CART 1 1 1\n";
    };
    write(39, "**#ZANSTUDIO {}");
    EXPECT_TRUE(studio::hasDesignerModel(path));
    write(40, "**#ZANSTUDIO {}");
    EXPECT_FALSE(studio::hasDesignerModel(path));
    // The marker must start in the first column, and the case after this one shows that the bare
    // word without any model data behind it is not enough.
    write(0, " **#ZANSTUDIO {}");
    EXPECT_FALSE(studio::hasDesignerModel(path));
    write(0, "**#ZANSTUDIO");
    EXPECT_FALSE(studio::hasDesignerModel(path));
    EXPECT_FALSE(studio::hasDesignerModel(std::string(dir) + "/missing.dat"));
    // The file has to go first, since rmdir removes only an empty directory.
    std::remove(path.c_str());
    rmdir(dir);
}

TEST(Corey, WaterOilAndGasOilTables) {
    BuilderModel::SatRegion r;  // npts 11, swc 0.2, sorw 0.2
    r.pcmax = 2;
    const studio::Table wo = studio::coreyWaterOilTable(r, true);
    // Eleven points run from Sw 0.2 to 0.8 in steps of (1 - 0.2 - 0.2) / 10 = 0.06. Because
    // residual oil leaves the curve short of full water saturation, one more row at Sw = 1 closes
    // the table, which makes 12.
    ASSERT_EQ(wo.size(), 12u);
    for (int i = 0; i <= 10; ++i) EXPECT_NEAR(wo[i][0], 0.2 + 0.06 * i, 1e-12);
    EXPECT_EQ(wo[5][0], 0.5);  // 12 significant digits remove the rounding noise
    EXPECT_EQ(wo[10][1], 0.5);
    EXPECT_EQ(wo[0][2], 1.0);
    EXPECT_EQ(wo[0][3], 2.0);
    // The closing row repeats the end-point water permeability of 0.5, with no oil flow and no
    // capillary pressure.
    EXPECT_EQ(wo[11], (std::vector<double>{1, 0.5, 0, 0}));
    // The second argument decides whether pcmax is used: the same first row has 2 with it and 0
    // without.
    EXPECT_EQ(studio::coreyWaterOilTable(r, false)[0][3], 0.0);
    // Prints each value with 12 significant digits and reads it back. Equality means that the
    // table already holds the rounded number, so writing it with 12 digits loses nothing.
    for (const auto& row : wo)
        for (double v : row) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.12g", v);
            EXPECT_EQ(std::strtod(buf, nullptr), v);
        }
    // Without residual oil the curve itself ends at Sw = 1, so an extra row would duplicate the
    // last saturation.
    r.sorw = 0;
    EXPECT_EQ(studio::coreyWaterOilTable(r, true).size(), 11u);

    // Three points and no critical gas saturation give exactly three rows. The last is at Sg = 1 -
    // 0.2 - 0.1 = 0.7, where oil no longer flows and gas has its end-point value.
    r.npts = 3;
    r.sgc = 0;
    const studio::Table go = studio::coreyGasOilTable(r, 0.2);
    ASSERT_EQ(go.size(), 3u);
    EXPECT_EQ(go[2][0], 0.7);  // 1 - Swc - Sorg, rounded to 12 digits
    EXPECT_EQ(go[2][2], 0.0);
    EXPECT_EQ(go[2][1], 0.8);
    // With a critical saturation above zero the curve starts at 0.05, so a row at Sg = 0 with
    // immobile gas goes in front and the count rises from 3 to 4.
    r.sgc = 0.05;
    const studio::Table go2 = studio::coreyGasOilTable(r, 0.2);
    ASSERT_EQ(go2.size(), 4u);
    EXPECT_EQ(go2[0], (std::vector<double>{0, 0, 1, 0}));
    EXPECT_EQ(go2[1][0], 0.05);

    // With corey off both functions hand back the entered tables unchanged, and the Corey
    // parameters and the extra argument no longer matter.
    r.corey = false;
    r.swt = {{0.1, 0, 1, 0}};
    r.sgt = {{0, 0, 1, 0}, {0.5, 1, 0, 0}};
    EXPECT_EQ(studio::coreyWaterOilTable(r, true), r.swt);
    EXPECT_EQ(studio::coreyGasOilTable(r, 0.1), r.sgt);
}

// Marker lines of earlier designers hold -1 (or -1e30) for a number left out: each reads back as
// unset, a given number as given, and the JSON written again holds the same key and value text.
TEST(ModelJson, UnsetNumbersOfEarlierFilesReadBackAndWriteTheSameText) {
    using Get = std::optional<double> (*)(const BuilderModel&);
    // The number that means unset depends on the field. For cpor, pb and dtwell it is -1, while
    // bhpDepth and tinj use -1e30 because -1 is an ordinary depth or temperature there. A missing
    // key is a third case: dtwell then takes its default of 1. Where the expected text ends in a
    // comma, the comma makes sure that the whole number matched and not just its first digits.
    const struct {
        const char* json;
        Get field;
        std::optional<double> value;
        const char* written;
    } cases[] = {
        {R"({"cpor":-1})", [](const BuilderModel& m) { return m.grid.cpor; }, std::nullopt, R"("cpor":-1.0)"},
        {R"({"cpor":-1.0})", [](const BuilderModel& m) { return m.grid.cpor; }, std::nullopt,
         R"("cpor":-1.0)"},
        {R"({"cpor":2e-5})", [](const BuilderModel& m) { return m.grid.cpor; }, 2e-5, R"("cpor":2e-05)"},
        {R"({"cpor":true})", [](const BuilderModel& m) { return m.grid.cpor; }, 1.0, R"("cpor":1.0)"},
        {R"({"cpor":0})", [](const BuilderModel& m) { return m.grid.cpor; }, 0.0, R"("cpor":0.0)"},
        {R"({"pb":-1})", [](const BuilderModel& m) { return m.initial.pb; }, std::nullopt, R"("pb":-1.0)"},
        {R"({"pb":180})", [](const BuilderModel& m) { return m.initial.pb; }, 180.0, R"("pb":180.0)"},
        {R"({"viscRefP":-1,"viscRefRs":50})", [](const BuilderModel& m) { return m.thermal.viscRefP; },
         std::nullopt, R"("viscRefP":-1.0,"viscRefRs":50.0)"},
        {R"({"gcPchem":-1})", [](const BuilderModel& m) { return m.fluid.gcPchem; }, std::nullopt,
         R"("gcPchem":-1.0)"},
        {R"({"dtmin":0.01})", [](const BuilderModel& m) { return m.numerical.dtmin; }, 0.01,
         R"("dtmin":0.01)"},
        {R"({"normSatur":-1})", [](const BuilderModel& m) { return m.numerical.normSatur; }, std::nullopt,
         R"("normSatur":-1.0)"},
        {R"({"dtwell":-1})", [](const BuilderModel& m) { return m.numerical.dtwell; }, std::nullopt,
         R"("dtwell":-1.0,)"},
        {R"({})", [](const BuilderModel& m) { return m.numerical.dtwell; }, 1.0, R"("dtwell":1.0,)"},
        {R"({"maxsteps":-1})",
         [](const BuilderModel& m) {
             // maxsteps has another value type than the other fields, so it is converted by hand
             // to fit the common getter, and an unset value stays unset instead of becoming 0.
             return m.numerical.maxsteps ? std::optional<double>(*m.numerical.maxsteps) : std::nullopt;
         },
         std::nullopt, R"("maxsteps":-1,)"},
        {R"({"maxsteps":500})",
         [](const BuilderModel& m) {
             return m.numerical.maxsteps ? std::optional<double>(*m.numerical.maxsteps) : std::nullopt;
         },
         500.0, R"("maxsteps":500,)"},
        {R"({"wells":[{"bhpDepth":-1e30}]})",
         [](const BuilderModel& m) { return m.schedule.wells[0].bhpDepth; }, std::nullopt,
         R"("bhpDepth":-1e+30)"},
        // The writer has always taken everything at or below -1e29 as no depth.
        {R"({"wells":[{"bhpDepth":-2e29}]})",
         [](const BuilderModel& m) { return m.schedule.wells[0].bhpDepth; }, std::nullopt,
         R"("bhpDepth":-1e+30)"},
        {R"({"wells":[{"bhpDepth":-1}]})", [](const BuilderModel& m) { return m.schedule.wells[0].bhpDepth; },
         -1.0, R"("bhpDepth":-1.0)"},
        {R"({"wells":[{}],"periods":[{"ctl":[{"tinj":-1e30,"bhp":-1}]}]})",
         [](const BuilderModel& m) { return m.schedule.periods[0].ctl[0].tinj; }, std::nullopt,
         R"("bhp":-1.0,"tinj":-1e+30,"qual":-1.0,"poly":-1.0,"surf":-1.0,"alk":-1.0)"},
        {R"({"wells":[{}],"periods":[{"ctl":[{"tinj":-1,"qual":0.7}]}]})",
         [](const BuilderModel& m) { return m.schedule.periods[0].ctl[0].tinj; }, -1.0,
         R"("tinj":-1.0,"qual":0.7,)"},
        {R"({"wells":[{}],"periods":[{"dtwell":0.5,"ctl":[{"poly":0}]}]})",
         [](const BuilderModel& m) { return m.schedule.periods[0].ctl[0].poly; }, 0.0, R"("poly":0.0,)"},
        {R"({"gcSolutions":[{"name":"SEA","pres":-1}]})",
         [](const BuilderModel& m) { return m.fluid.gcSolutions[0].pres; }, std::nullopt, R"("pres":-1.0,)"},
        {R"({"gcSolutions":[{"name":"SEA","pres":300}]})",
         [](const BuilderModel& m) { return m.fluid.gcSolutions[0].pres; }, 300.0, R"("pres":300.0,)"},
    };
    for (const auto& c : cases) {
        // Each row goes through a full cycle: read, compare the field, write, look for the text,
        // read again. The second model must equal the first, and writing it must give the
        // identical string, so repeated saving does not alter a file.
        const BuilderModel m = read(c.json);
        EXPECT_EQ(c.field(m), c.value) << c.json;
        const std::string json = m.toJson();
        EXPECT_NE(json.find(c.written), std::string::npos) << c.json << "\n" << json;
        BuilderModel back;
        std::string error;
        ASSERT_TRUE(back.fromJson(json, error)) << error;
        EXPECT_EQ(back, m) << c.json;
        EXPECT_EQ(back.toJson(), json) << c.json;
    }
}

// The closed choices read from the words earlier designers wrote and write the same words; a word
// the choice does not have is refused with the key and the words it takes.
TEST(ModelJson, ClosedChoicesReadAndWriteTheirWords) {
    // The two raw strings are joined by the compiler into one JSON object.
    const BuilderModel m = read(R"({"units":"FIELD","kdir":"UP","kroil":"ECLDEFAULT","solver":"CPR",)"
                                R"("wells":[{"type":"INJECTOR","perfMode":"WI"}]})");
    EXPECT_EQ(m.units, studio::ModelUnits::Field);
    EXPECT_EQ(m.grid.kdir, studio::LayerOrder::Up);
    EXPECT_EQ(m.rockFluid.kroil, studio::OilRelPerm::EclDefault);
    EXPECT_EQ(m.numerical.solver, studio::LinearSolver::Cpr);
    ASSERT_EQ(m.schedule.wells.size(), 1u);
    EXPECT_EQ(m.schedule.wells[0].type, studio::WellType::Injector);
    EXPECT_EQ(m.schedule.wells[0].perfMode, studio::PerfMode::Wi);
    const std::string json = m.toJson();
    for (const char* text : {R"("units":"FIELD")", R"("kdir":"UP")", R"("kroil":"ECLDEFAULT")",
                             R"("solver":"CPR")", R"("type":"INJECTOR")", R"("perfMode":"WI")"})
        EXPECT_NE(json.find(text), std::string::npos) << text;
    // Words are matched with their case, so "pr78" and "down" are refused although PR78 and DOWN
    // exist. For an array the message names the outer key as well, as in "por: mode:", while a key
    // inside a well or a component stands alone. A value of the wrong type never reaches the word
    // check and gives the library's type error.
    const struct {
        const char* json;
        const char* error;
    } refused[] = {
        {R"({"units":"LAB"})", "Model Designer model data: units: unknown value 'LAB' (METRIC, FIELD, SI)"},
        {R"({"model":"pr78"})",
         "Model Designer model data: model: unknown value 'pr78' (OILWATER, BLACKOIL, PR, "
         "PR78, SRK, CO2STORE, STEAM, KVTHERMAL)"},
        {R"({"model":"GASWATER"})",
         "Model Designer model data: model: unknown value 'GASWATER' (OILWATER, "
         "BLACKOIL, PR, PR78, SRK, CO2STORE, STEAM, KVTHERMAL)"},
        {R"({"kdir":"down"})", "Model Designer model data: kdir: unknown value 'down' (DOWN, UP)"},
        {R"({"wells":[{"dir":"Z"}]})", "Model Designer model data: dir: unknown value 'Z' (K, I, J)"},
        {R"({"kvComps":[{"name":"HEAVY","kind":"OIL"}]})",
         "Model Designer model data: kind: unknown value 'OIL' (WATER, OLEIC, GAS)"},
        {R"({"por":{"mode":"con","con":0.3}})",
         "Model Designer model data: por: mode: unknown value 'con' (CON, IVAR, JVAR, KVAR, ALL, EQUALSI)"},
        {R"({"permFrac":{"mode":"LAYER"}})",
         "Model Designer model data: permFrac: mode: unknown value 'LAYER' (CON, IVAR, JVAR, KVAR, ALL, "
         "EQUALSI)"},
        {R"({"wells":[{"perfMode":"KH"}]})",
         "Model Designer model data: perfMode: unknown value 'KH' (GEO, WI)"},
        {R"({"solver":3})",
         "Model Designer model data: [json.exception.type_error.302] type must be string, but is number"},
    };
    for (const auto& c : refused) EXPECT_EQ(readError(c.json), c.error) << c.json;
}

// Every fluid model reads from its word, writes the same word to the JSON and the deck, and is
// black-oil or a cubic equation of state as the deck reader takes it.
TEST(ModelJson, FluidModelsReadAndWriteTheirWords) {
    // The two flags are not opposites: CO2STORE, STEAM and KVTHERMAL are neither black-oil nor
    // cubic, so code may not derive one flag from the other.
    const struct {
        const char* name;
        bool blackOil, cubic;
    } kinds[] = {{"OILWATER", true, false}, {"BLACKOIL", true, false},  {"PR", false, true},
                 {"PR78", false, true},     {"SRK", false, true},       {"CO2STORE", false, false},
                 {"STEAM", false, false},   {"KVTHERMAL", false, false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const BuilderModel m = read(std::string(R"({"model":")") + k.name + R"("})");
        EXPECT_STREQ(studio::word(m.fluid.model), k.name);
        EXPECT_EQ(studio::isBlackOilKind(m.fluid.model), k.blackOil);
        EXPECT_EQ(m.isCubicEos(), k.cubic);
        // The closing quote belongs to the search text, so PR is not satisfied by a written PR78.
        EXPECT_NE(m.toJson().find(std::string(R"("model":")") + k.name + "\""), std::string::npos);
        EXPECT_NE(m.toDeck().find(std::string("*MODEL *") + k.name), std::string::npos);
    }
}

// A model saved before its choices were closed (well fluid and control, PVT head, porosity model,
// wettability driver, geochemical units) loads to the same choices and writes the same deck.
TEST(ModelJson, SavedChoicesLoadAndWriteTheSameDeck) {
    const std::string folder = std::string(ZAN_SOURCE_DIR) + "/tests/designer/fixtures/";
    // Reads in binary mode so that line ends reach the comparison unchanged. A file that does not
    // open fails the test with its path but still returns a string, since the lambda has a result.
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in) << path;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const BuilderModel m = read(slurp(folder + "saved_choices.json"));
    EXPECT_EQ(m.grid.poroModel, studio::PorosityModel::Quadratic);
    EXPECT_EQ(m.fluid.pvtKind, studio::PvtKind::EgTableOne);
    EXPECT_EQ(m.fluid.gcSolvent, studio::GeochemSolvent::Water);
    EXPECT_EQ(m.rockFluid.wetDriver, studio::WettabilityDriver::Dle);
    EXPECT_EQ(m.initial.gcUnits, studio::GeochemUnits::Kgw);
    ASSERT_EQ(m.schedule.wells.size(), 2u);
    EXPECT_EQ(m.schedule.wells[0].fluid, studio::InjectedFluid::Gas);
    ASSERT_EQ(m.schedule.periods.size(), 2u);
    EXPECT_EQ(m.schedule.periods[0].ctl[0].rateType, studio::RateType::Stg);
    EXPECT_EQ(m.schedule.periods[0].ctl[1].rateType, studio::RateType::Bhp);
    EXPECT_EQ(m.schedule.periods[1].ctl[1].rateType, studio::RateType::Mass);
    // Joins the sections in index order without separators, so the fixture must match byte for
    // byte, including the line end of every section. A deliberate change to the deck text of this
    // model needs a new saved_choices_sections.txt.
    std::string sections;
    for (const std::string& s : m.generateSections()) sections += s;
    EXPECT_EQ(sections, slurp(folder + "saved_choices_sections.txt"));
    EXPECT_TRUE(read(m.toJson()) == m);
}

// The PVT head is read by its parts, as every earlier writer spelled it, and written by its row.
TEST(ModelJson, PvtHeadsReadByTheirParts) {
    // The star before BG may be missing in saved data but is always present in the deck. An empty
    // word is a valid choice and writes a bare *PVT.
    const struct {
        const char* saved;
        studio::PvtKind kind;
        const char* deck;
    } cases[] = {
        {"BG", studio::PvtKind::Bg, "*PVT *BG\n"},
        {"*BG", studio::PvtKind::Bg, "*PVT *BG\n"},
        {"*EG", studio::PvtKind::Eg, "*PVT *EG\n"},
        {"", studio::PvtKind::None, "*PVT\n"},
        {"1", studio::PvtKind::TableOne, "*PVT 1\n"},
        {"*BG 1", studio::PvtKind::BgTableOne, "*PVT *BG 1\n"},
        {"*EG 1", studio::PvtKind::EgTableOne, "*PVT *EG 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        const BuilderModel m = read(std::string(R"({"model":"BLACKOIL","pvtKind":")") + c.saved + "\"}");
        EXPECT_EQ(m.fluid.pvtKind, c.kind);
        // The line end in the expected text separates the heads from each other: "*PVT *BG\n" is
        // not found in "*PVT *BG 1\n".
        EXPECT_NE(m.generateSections()[2].find(c.deck), std::string::npos) << m.generateSections()[2];
        // Reading the model's own output must lead to the same kind, whatever spelling the saved
        // text had.
        EXPECT_EQ(read(m.toJson()).fluid.pvtKind, c.kind);
    }
}

// The new closed choices refuse a word that is not theirs, naming the words they take.
TEST(ModelJson, NewChoicesRefuseOtherWords) {
    // Where the empty word is itself a choice, as for poroModel and gcSolvent, the message lists
    // it as a pair of quotes so that it can be seen. STEAM is a fluid model but not a well fluid,
    // so each key checks against its own list.
    const struct {
        const char* json;
        const char* error;
    } refused[] = {
        {R"({"wells":[{"fluid":"STEAM"}]})",
         "Model Designer model data: fluid: unknown value 'STEAM' (WATER, GAS, OIL, SOLVENT, CYCLING)"},
        {R"({"periods":[{"ctl":[{"rateType":"sto"}]}]})",
         "Model Designer model data: rateType: unknown value 'sto' (STO, STW, STG, STL, BHF, MASS, BHP, THP, "
         "WHP)"},
        {R"({"poroModel":"CUBIC"})",
         "Model Designer model data: poroModel: unknown value 'CUBIC' (\"\", LINEAR, QUADRATIC, "
         "EXPONENTIAL)"},
        {R"({"wetDriver":"IONIC"})",
         "Model Designer model data: wetDriver: unknown value 'IONIC' (MIE, DLE)"},
        {R"({"gcUnits":"MOL"})", "Model Designer model data: gcUnits: unknown value 'MOL' (PV, KGW)"},
        {R"({"gcSolvent":"BRINE"})",
         "Model Designer model data: gcSolvent: unknown value 'BRINE' (\"\", PHASE, WATER)"},
    };
    for (const auto& c : refused) EXPECT_EQ(readError(c.json), c.error) << c.json;
}

// A change in one section's record changes that section's deck text and no other (a temperature
// table also takes the place of the initial temperature).
// A tabulated gas table is written for the models with a gas phase only: the deck reader refuses
// *SGT in a model without gas, so an oil-water model must not write the table it holds.
TEST(ModelSections, GasTablesOnlyForModelsWithAGasPhase) {
    const struct {
        ModelKind kind;
        bool sgt;
    } cases[] = {{ModelKind::OilWater, false}, {ModelKind::BlackOil, true}, {ModelKind::Pr, true},
                 {ModelKind::Co2Store, true},  {ModelKind::Steam, true},    {ModelKind::KvThermal, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(studio::modelKindInfo(c.kind).name);
        BuilderModel m;
        m.fluid.model = c.kind;
        // Switches from Corey curves to entered tables. The same sgt data is set for every model,
        // so only the kind can decide whether section 3 contains *SGT.
        m.rockFluid.sat[0].corey = false;
        m.rockFluid.sat[0].sgt = {{0, 0, 1, 0}, {0.5, 0.5, 0.2, 0}, {0.8, 0.9, 0, 0}};
        EXPECT_EQ(m.generateSections()[3].find("*SGT") != std::string::npos, c.sgt);
    }
}

TEST(ModelSections, EachRecordWritesItsOwnSection) {
    // Each mask states the complete set of sections that may differ, so it proves both that the
    // change is written and that it does not leak. For initial.tempvd the bits 2 and 4 are set, 4
    // + 16 = 20. The change functions capture nothing, which lets the lambdas convert to plain
    // function pointers.
    const struct {
        const char* what;
        unsigned sections;  // bit s: section s changes
        void (*change)(BuilderModel&);
    } cases[] = {
        {"grid.ntg", 1u << 1, [](BuilderModel& m) { m.grid.ntg = 0.5; }},
        {"grid.poroModel", 1u << 1,
         [](BuilderModel& m) { m.grid.poroModel = studio::PorosityModel::Linear; }},
        {"fluid.rhoO", 1u << 2, [](BuilderModel& m) { m.fluid.rhoO = 850; }},
        {"fluid.pvtKind", 1u << 2, [](BuilderModel& m) { m.fluid.pvtKind = studio::PvtKind::EgTableOne; }},
        {"thermal.specheat", 1u << 2,
         [](BuilderModel& m) {
             m.thermal.specheat = {{20, 4.2}};
         }},
        {"initial.tempvd", 1u << 2 | 1u << 4,
         [](BuilderModel& m) {
             m.initial.tempvd = {{1000, 60}};
         }},
        {"rockFluid.surfnum", 1u << 3, [](BuilderModel& m) { m.rockFluid.surfnum = 2; }},
        {"rockFluid.wetDriver", 1u << 3,
         [](BuilderModel& m) {
             // The driver is changed together with the switch that turns wettability on, so the
             // row checks the section that both belong to and not the driver alone.
             m.rockFluid.wet = true;
             m.rockFluid.wetDriver = studio::WettabilityDriver::Dle;
         }},
        {"initial.temper", 1u << 4, [](BuilderModel& m) { m.initial.temper = 75; }},
        {"initial.gcUnits", 1u << 4, [](BuilderModel& m) { m.initial.gcUnits = studio::GeochemUnits::Kgw; }},
        {"numerical.dtmax", 1u << 5, [](BuilderModel& m) { m.numerical.dtmax = 10; }},
        {"numerical.dtwell", 1u << 6, [](BuilderModel& m) { m.numerical.dtwell = 0.5; }},
        {"schedule.startY", 1u << 6, [](BuilderModel& m) { m.schedule.startY = 2030; }},
        {"schedule.rateType", 1u << 6,
         [](BuilderModel& m) { m.schedule.periods[0].ctl[1].rateType = studio::RateType::Stl; }},
    };
    // The default model serves as the common baseline. A changed default can make a row set the
    // value that is already there, and the expected difference then disappears.
    const std::array<std::string, 7> before = BuilderModel().generateSections();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each row keeps the changes from adding up, so a difference can come only
        // from the row being checked.
        BuilderModel m;
        c.change(m);
        const std::array<std::string, 7> after = m.generateSections();
        // Compares whether the text differs with whether bit s is set. For the mask 20, section 2
        // gives (20 >> 2) & 1 = 1 and must differ, while section 3 gives (20 >> 3) & 1 = 0 and
        // must be identical.
        for (int s = 0; s < 7; ++s)
            EXPECT_EQ(after[s] != before[s], ((c.sections >> s) & 1u) != 0) << "section " << s;
    }
}
