// ECLIPSE-format cases: read from hand-made files (grid, properties, steps, wells, summary, a run
// still writing) and written from the suite's results files (layout, dates, names, METRIC units).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "post/ecl_file.hpp"
#include "post/ecl_reader.hpp"
#include "post/ecl_writer.hpp"
#include "post/zanview.hpp"
#include "post_fixtures.hpp"

namespace post::ecl {
namespace {

using testing::errorOf;
using testing::Fixture;
using testing::ScratchDir;
using testing::stepArray;

void put(const std::string& path, const std::function<void(std::ostream&)>& write, bool append = false) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    write(out);
}

// A box grid of unit cells below depth 1000, vertical pillars.
void writeBoxGrid(std::ostream& o, int nx, int ny, int nz, const std::vector<std::int32_t>& actnum = {}) {
    std::vector<std::int32_t> head(100, 0);
    head[0] = 1;
    head[1] = nx;
    head[2] = ny;
    head[3] = nz;
    writeInte(o, "GRIDHEAD", head);
    std::vector<float> coord;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            coord.insert(coord.end(), {float(i), float(j), 1000.0f, float(i), float(j), 1000.0f + nz});
    writeReal(o, "COORD", coord);
    std::vector<float> zcorn(8 * nx * ny * nz);
    for (std::size_t p = 0; p < zcorn.size(); ++p) {
        const std::size_t level = p / (4 * nx * ny);  // 2k for tops, 2k+1 for bottoms
        zcorn[p] = 1000.0f + float(level / 2 + level % 2);
    }
    writeReal(o, "ZCORN", zcorn);
    if (!actnum.empty()) writeInte(o, "ACTNUM", actnum);
    writeInte(o, "ENDGRID", {});
}

std::vector<std::int32_t> inteHead(int unitSystem, int wells = 0, int ncwmax = 0) {
    std::vector<std::int32_t> h(411, 0);
    h[2] = unitSystem;
    h[16] = wells;
    h[17] = ncwmax;
    h[24] = 10;  // IWEL items per well
    h[27] = 3;   // ZWEL items per well
    h[32] = 5;   // ICON items per connection
    return h;
}

void writeStep(std::ostream& o, int s, const std::vector<std::pair<std::string, std::vector<float>>>& arrays,
               double t = -1) {
    writeInte(o, "SEQNUM", {s});
    writeInte(o, "INTEHEAD", inteHead(1));
    if (t >= 0) writeDoub(o, "DOUBHEAD", {t, 0.0});
    writeMess(o, "STARTSOL");
    for (const auto& [name, v] : arrays) writeReal(o, name, v);
    writeMess(o, "ENDSOL");
}

TEST(EclCase, FindsItsFilesBesideAnyCaseFile) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("RUN"));
    for (const char* ext : {".EGRID", ".INIT", ".UNRST"})
        put(dir.file("RUN/CASE") + ext, [](std::ostream&) {});
    const EclReader r(dir.file("RUN/CASE.DATA"));
    EXPECT_EQ(r.base, dir.file("RUN/CASE"));
    EXPECT_EQ(r.egridPath, dir.file("RUN/CASE.EGRID"));
    EXPECT_EQ(r.initPath, dir.file("RUN/CASE.INIT"));
    EXPECT_EQ(r.unrstPath, dir.file("RUN/CASE.UNRST"));
    EXPECT_TRUE(r.smspecPath.empty());
    EXPECT_TRUE(r.unsmryPath.empty());
    std::filesystem::rename(dir.file("RUN/CASE.EGRID"), dir.file("RUN/CASE.egrid"));
    EXPECT_EQ(EclReader(dir.file("RUN/CASE.UNRST")).egridPath, dir.file("RUN/CASE.egrid"));
    EXPECT_EQ(errorOf([&] { EclReader x(dir.file("RUN/OTHER.DATA")); }),
              "ECLIPSE case " + dir.file("RUN/OTHER") + ": EGRID file not found");
}

TEST(EclCase, GridPropertiesAndStepsFromTheFiles) {
    ScratchDir dir;
    const std::string base = dir.file("C");
    put(base + ".EGRID", [](std::ostream& o) { writeBoxGrid(o, 2, 1, 1, {2, 0}); });
    put(base + ".INIT", [](std::ostream& o) {
        writeInte(o, "INTEHEAD", inteHead(2));
        writeReal(o, "PORO", {0.25f});
        writeInte(o, "SATNUM", {3, 4});
        writeReal(o, "ODD", {1.0f, 2.0f, 3.0f});
    });
    put(base + ".UNRST", [](std::ostream& o) {
        writeStep(o, 0, {{"PRESSURE", {3000.0f}}}, 0.0);
        writeStep(o, 1, {{"PRESSURE", {2900.0f}}});
        writeStep(o, 2, {{"PRESSURE", {2800.0f}}, {"SGAS", {0.1f}}}, 61.5);
        writeInte(o, "IWEL", {7});  // one value per active cell, yet never a property
    });
    const auto rc = ResultCase::open(base + ".EGRID");
    EXPECT_EQ(rc->format, "ECLIPSE");
    EXPECT_EQ(rc->cellCount(), 2u);
    EXPECT_EQ(rc->actnum, (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(rc->points.size(), 48u);
    EXPECT_DOUBLE_EQ(rc->corner(0, 0)[2], -1001.0);  // bottom face: depth level 1
    EXPECT_DOUBLE_EQ(rc->corner(0, 4)[2], -1000.0);
    EXPECT_DOUBLE_EQ(rc->corner(1, 2)[0], 2.0);
    EXPECT_EQ(rc->stepTimes, (std::vector<double>{0.0, 0.0, 61.5}));
    // INTEHEAD item 2 is 2: FIELD labels.
    EXPECT_EQ(rc->propertyUnit("PRESSURE"), "psia");
    EXPECT_EQ(rc->lengthUnit, "ft");
    EXPECT_EQ(rc->propertyUnit("PORO"), "-");
    EXPECT_TRUE(rc->hasProperty("SATNUM"));
    EXPECT_FALSE(rc->hasProperty("ODD"));
    EXPECT_FALSE(rc->hasProperty("IWEL"));
    const Values poro = rc->values("PORO", 0);
    EXPECT_DOUBLE_EQ((*poro)[0], 0.25);
    EXPECT_TRUE(std::isnan((*poro)[1]));
    EXPECT_EQ(*rc->values("SATNUM", 0), (std::vector<double>{3.0, 4.0}));
    EXPECT_TRUE(std::isnan((*rc->values("SGAS", 0))[0]));
    EXPECT_DOUBLE_EQ((*rc->values("SGAS", 2))[0], 0.1f);
    EXPECT_DOUBLE_EQ((*rc->values("PRESSURE", 1))[0], 2900.0);
    EXPECT_TRUE(rc->reader->readLgrArray({"PRESSURE", "", 1, ""}, false, 0).empty());
}

TEST(EclCase, BadGridsGiveOneClearError) {
    ScratchDir dir;
    const std::string path = dir.file("G.EGRID");
    struct Case {
        const char* what;
        std::function<void(std::ostream&)> write;
        const char* message;
    };
    const Case cases[] = {
        {"no GRIDHEAD", [](std::ostream& o) { writeInte(o, "FILEHEAD", {3}); }, "GRIDHEAD missing"},
        {"GRIDHEAD of 3",
         [](std::ostream& o) {
             writeInte(o, "GRIDHEAD", {1, 2, 1});
         },
         "GRIDHEAD missing"},
        {"negative size",
         [](std::ostream& o) {
             writeInte(o, "GRIDHEAD", {1, -2, 1, 1});
         },
         "must be positive"},
        {"short COORD",
         [](std::ostream& o) {
             writeInte(o, "GRIDHEAD", {1, 2, 1, 1});
             writeReal(o, "COORD", std::vector<float>(30));
             writeReal(o, "ZCORN", std::vector<float>(16));
         },
         "COORD/ZCORN size mismatch"},
        {"short ACTNUM", [](std::ostream& o) { writeBoxGrid(o, 2, 1, 1, {1}); },
         "ACTNUM has 1 values for 2 cells"},
    };
    for (const Case& c : cases) {
        put(path, c.write);
        const std::string e = errorOf([&] { ResultCase::open(path); });
        EXPECT_NE(e.find(path), std::string::npos) << c.what << ": " << e;
        EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ": " << e;
    }
}

// A restart step holding wells: IWEL (10 items a well), ZWEL (3), ICON (5 a connection).
void writeWellStep(std::ostream& o, const std::vector<std::int32_t>& iwel,
                   const std::vector<std::string>& zwel, const std::vector<std::int32_t>& icon, int wells,
                   int ncwmax) {
    writeInte(o, "SEQNUM", {0});
    writeInte(o, "INTEHEAD", inteHead(1, wells, ncwmax));
    writeInte(o, "IWEL", iwel);
    writeChar(o, "ZWEL", zwel);
    writeInte(o, "ICON", icon);
}

std::vector<std::int32_t> iwelOf(const std::vector<std::pair<int, int>>& connectionsAndType) {
    std::vector<std::int32_t> out;
    for (const auto& [n, type] : connectionsAndType) {
        std::vector<std::int32_t> w(10, 0);
        w[4] = n;
        w[6] = type;
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}

TEST(EclCase, WellsOfTheRestartFile) {
    ScratchDir dir;
    const std::string base = dir.file("W");
    put(base + ".EGRID", [](std::ostream& o) { writeBoxGrid(o, 2, 2, 2); });
    // Well P: connections (1,1,1), I = 0 (skipped), (3,1,1) outside the grid (skipped with a warning),
    // (2,2,2). Well I: type 3, no connections. Well X: type 0.
    const std::vector<std::int32_t> icon = {0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 3, 1, 1, 0, 0, 2, 2, 2, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put(base + ".UNRST", [&](std::ostream& o) {
        writeWellStep(o, iwelOf({{4, 1}, {0, 3}, {0, 0}}), {"P", "", "", "I", "", "", "X", "", ""}, icon, 3,
                      4);
    });
    const auto rc = ResultCase::open(base + ".UNRST");
    ASSERT_EQ(rc->wells.size(), 3u);
    EXPECT_EQ(rc->wells[0].name, "P");
    EXPECT_EQ(rc->wells[0].type, "PRODUCER");
    EXPECT_EQ(rc->wells[0].cells, (std::vector<std::int32_t>{0, 7}));
    EXPECT_FALSE(rc->wells[0].path.empty());
    EXPECT_EQ(rc->wells[1].type, "INJECTOR");
    EXPECT_TRUE(rc->wells[1].cells.empty());
    EXPECT_EQ(rc->wells[2].type, "");

    // Arrays shorter than INTEHEAD declares are refused by name.
    struct Short {
        const char* keyword;
        std::vector<std::int32_t> iwel;
        std::vector<std::string> zwel;
        std::vector<std::int32_t> icon;
    };
    const Short shorts[] = {
        {"ZWEL", iwelOf({{4, 1}, {0, 3}, {0, 0}}), {"P", "", "", "I"}, icon},
        {"IWEL", iwelOf({{4, 1}, {0, 3}}), {"P", "", "", "I", "", "", "X", "", ""}, icon},
        {"ICON",
         iwelOf({{4, 1}, {0, 3}, {0, 0}}),
         {"P", "", "", "I", "", "", "X", "", ""},
         std::vector<std::int32_t>(icon.begin(), icon.begin() + 20)},
    };
    for (const Short& s : shorts) {
        put(base + ".UNRST", [&](std::ostream& o) { writeWellStep(o, s.iwel, s.zwel, s.icon, 3, 4); });
        const std::string e = errorOf([&] { ResultCase::open(base + ".UNRST"); });
        EXPECT_NE(e.find(base + ".UNRST: report step 0: " + s.keyword + " has"), std::string::npos) << e;
    }
    // More connections than NCWMAX would read past the well's ICON entries.
    put(base + ".UNRST", [&](std::ostream& o) {
        writeWellStep(o, iwelOf({{5, 1}}), {"P", "", ""}, icon, 1, 4);
    });
    EXPECT_NE(errorOf([&] { ResultCase::open(base + ".UNRST"); }).find("more than NCWMAX 4"),
              std::string::npos);
}

void writeSmspec(const std::string& path, const std::vector<std::string>& keywords,
                 const std::vector<std::string>& names, const std::vector<std::int32_t>& nums,
                 bool wgnames = true, std::vector<std::int32_t> dimens = {0, 10, 20, 1, 0, -1}) {
    put(path, [&](std::ostream& o) {
        dimens[0] = static_cast<std::int32_t>(keywords.size());
        writeInte(o, "DIMENS", dimens);
        writeChar(o, "KEYWORDS", keywords);
        writeChar(o, wgnames ? "WGNAMES" : "NAMES", names);
        writeInte(o, "NUMS", nums);
        writeChar(o, "UNITS", std::vector<std::string>(keywords.size(), "U"));
    });
}

TEST(EclCase, SummaryVectorNames) {
    ScratchDir dir;
    const std::string base = dir.file("S");
    put(base + ".EGRID", [](std::ostream& o) { writeBoxGrid(o, 1, 1, 1); });
    const std::vector<std::string> kw = {"TIME", "WOPR", "WOPR", "WOPR", "GMWSET", "BPR",
                                         "CWPR", "RPR",  "FOPR", "wbhp", "AAQR"};
    const std::vector<std::string> wg = {":+:+:+:+", "PROD1", "", ":+:+:+:+", ":+:+:+:+", "",
                                         "P1",       "",      "", "W",        ""};
    const std::vector<std::int32_t> num = {0, 0, 0, 0, 0, 412, 45, 3, 0, 0, 2};
    put(base + ".UNSMRY", [&](std::ostream& o) {
        writeInte(o, "SEQHDR", {0});
        for (int r = 0; r < 2; ++r) {
            writeInte(o, "MINISTEP", {r});
            std::vector<float> row(kw.size(), float(r + 1));
            row[0] = 10.0f * (r + 1);
            writeReal(o, "PARAMS", row);
        }
        writeReal(o, "PARAMS", {1.0f, 2.0f});  // too short: not a row
    });
    writeSmspec(base + ".SMSPEC", kw, wg, num, false);
    auto rc = ResultCase::open(base + ".EGRID");
    EXPECT_EQ(rc->summary.names,
              (std::vector<std::string>{"TIME", "WOPR:PROD1", "GMWSET", "BPR:2,2,3", "CWPR:5,5,1:P1", "RPR:3",
                                        "FOPR", "wbhp", "AAQR"}));
    EXPECT_EQ(rc->summary.times, (std::vector<double>{10.0, 20.0}));
    EXPECT_EQ(rc->summary.series("FOPR"), (std::vector<double>{1.0, 2.0}));

    // Without DIMENS the grid's NX and NY number the cells; without TIME rows are counted.
    writeSmspec(base + ".SMSPEC", {"BPR", "FOPR"}, {"", ""}, {1, 0}, true, {0, 5});
    rc = ResultCase::open(base + ".EGRID");
    EXPECT_EQ(rc->summary.names, (std::vector<std::string>{"BPR:1,1,1", "FOPR"}));
    EXPECT_EQ(rc->summary.times, (std::vector<double>{0.0, 1.0, 2.0}));
}

// A LAB run's TIME vector is in hours (OPM Flow writes "HOURS"): the case's summary times are in
// days, as its report steps are (they were taken as days: 24 times too late).
TEST(EclCase, SummaryTimesInHoursAreDays) {
    ScratchDir dir;
    const std::string base = dir.file("H");
    put(base + ".EGRID", [](std::ostream& o) { writeBoxGrid(o, 1, 1, 1); });
    put(base + ".SMSPEC", [](std::ostream& o) {
        writeInte(o, "DIMENS", {3, 1, 1, 1, 0, -1});
        writeChar(o, "KEYWORDS", {"TIME", "FOPR", "YEARS"});
        writeChar(o, "WGNAMES", {":+:+:+:+", ":+:+:+:+", ":+:+:+:+"});
        writeInte(o, "NUMS", {0, 0, 0});
        writeChar(o, "UNITS", {"HOURS", "SCC/HR", "YEARS"});
    });
    put(base + ".UNSMRY", [](std::ostream& o) {
        writeInte(o, "SEQHDR", {0});
        writeInte(o, "MINISTEP", {0});
        writeReal(o, "PARAMS", {12.0f, 200.0f, 0.00136893f});
        writeInte(o, "MINISTEP", {1});
        writeReal(o, "PARAMS", {36.0f, 200.0f, 0.0041068f});
    });
    const auto rc = ResultCase::open(base + ".EGRID");
    EXPECT_EQ(rc->summary.times, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(rc->summary.series("TIME"), (std::vector<double>{12.0, 36.0}));
    std::ostringstream out, err;
    ASSERT_EQ(zanviewMain({"summary", base + ".EGRID", dir.file("h.csv"), "FOPR"}, out, err), 0) << err.str();
    EXPECT_EQ(testing::readText(dir.file("h.csv")), "time_d,FOPR\n0.5,200\n1.5,200\n");
    // Converted: TIME in days, the rate in sm3 a day.
    writeEclipseCase(*rc, dir.file("D"), err);
    const auto back = ResultCase::open(dir.file("D.EGRID"));
    EXPECT_EQ(back->summary.times, (std::vector<double>{0.5, 1.5}));
    EXPECT_NEAR(back->summary.series("FOPR")[0], 200e-6 * 24, 1e-9);
}

TEST(EclCase, ARunStillWritingIsFollowed) {
    ScratchDir dir;
    const std::string base = dir.file("R");
    put(base + ".EGRID", [](std::ostream& o) { writeBoxGrid(o, 1, 1, 1); });
    writeSmspec(base + ".SMSPEC", {"TIME", "FOPR"}, {"", ""}, {0, 0});
    put(base + ".UNSMRY", [](std::ostream& o) { writeInte(o, "SEQHDR", {0}); });
    const auto rc = ResultCase::open(base + ".EGRID");
    EXPECT_EQ(rc->stepCount(), 0);
    EXPECT_FALSE(rc->refresh());

    // The restart file appears after the open.
    put(base + ".UNRST", [](std::ostream& o) { writeStep(o, 0, {{"PRESSURE", {200.0f}}}, 0.0); });
    EXPECT_TRUE(rc->refresh());
    EXPECT_EQ(rc->stepCount(), 1);
    EXPECT_FALSE(rc->refresh());
    // Half a step written: nothing new yet; once complete, a new step.
    std::ostringstream step;
    writeStep(step, 1, {{"PRESSURE", {190.0f}}}, 31.0);
    const std::string bytes = step.str();
    put(
        base + ".UNRST", [&](std::ostream& o) { o.write(bytes.data(), 10); }, true);
    EXPECT_FALSE(rc->refresh());
    put(
        base + ".UNRST",
        [&](std::ostream& o) { o.write(bytes.data() + 10, std::streamsize(bytes.size() - 10)); }, true);
    EXPECT_TRUE(rc->refresh());
    EXPECT_EQ(rc->stepTimes, (std::vector<double>{0.0, 31.0}));
    EXPECT_DOUBLE_EQ((*rc->values("PRESSURE", 1))[0], 190.0);
    // A new PARAMS row.
    put(
        base + ".UNSMRY",
        [](std::ostream& o) {
            writeReal(o, "PARAMS", {31.0f, 5.0f});
        },
        true);
    EXPECT_TRUE(rc->refresh());
    EXPECT_EQ(rc->summary.times, (std::vector<double>{31.0}));
}

// A FIELD case of the suite: 2 x 1 x 1 cells of 100 ft, one report step and a summary.
Fixture fieldFixture() {
    Fixture f;
    f.nx = 2;
    f.ny = 1;
    f.nz = 1;
    f.dx = f.dy = 100.0;
    f.dz = 10.0;
    f.top = -8000.0;
    f.statics = {{"DEPTH", {8005.0, 8005.0}}, {"PORV", {1000.0, 2000.0}}, {"SATNUM", {2.7, 1.0}},
                 {"PORO", {0.2, 0.3}},        {"PCAP", {10.0, 20.0}},     {"ODDITY", {1.0, 1.0}}};
    f.staticUnits = {{"DEPTH", "ft"}, {"PORV", "rb"}, {"PCAP", "psi"}, {"ODDITY", "furlong"}};
    f.steps = {{45.5,
                {stepArray("PRESSURE", {4000.0, 3000.0}, "psia"), stepArray("RS", {1270.0, 1000.0}),
                 stepArray("TEMP", {212.0, 32.0}, "F"), stepArray("DENW", {62.4, 62.4}, "lb/ft3")}}};
    f.summaryNames = {"FOPR", "WBHP:P1", "RPR:3", "CWIR:P1:1", "WBHPLONGER:P1"};
    f.summaryUnits = {"STB/DAY", "psia", "psia", "STB/DAY", "psia"};
    f.summaryRows = {{45.5, {1000.0, 3500.0, 3600.0, 1.0, 2.0}}};
    return f;
}

// The FIELD fixture as a results file, written as ECLIPSE files under dir/OUT.
std::shared_ptr<ResultCase> convertFieldFixture(const ScratchDir& dir, std::ostream& warnings) {
    fieldFixture().write(dir.file("f.sres.h5"));
    auto rc = ResultCase::open(dir.file("f.sres.h5"));
    writeEclipseCase(*rc, dir.file("OUT"), warnings);
    return rc;
}

TEST(EclCase, WriterLayoutNamesAndDates) {
    ScratchDir dir;
    std::ostringstream warnings;
    const auto rc = convertFieldFixture(dir, warnings);

    const EclFile grid(dir.file("OUT.EGRID"));
    EXPECT_EQ(grid.keywords[grid.find("COORD")].count, 36);
    const std::vector<double> zcorn = grid.readDoubles(grid.keywords[grid.find("ZCORN")]);
    ASSERT_EQ(zcorn.size(), 16u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(zcorn[i], 8000.0 * 0.3048, 1e-3);  // top of the J- row, in m
    EXPECT_NEAR(zcorn[15], 8010.0 * 0.3048, 1e-3);
    const std::vector<double> coord = grid.readDoubles(grid.keywords[grid.find("COORD")]);
    EXPECT_NEAR(coord[6 * 2], 200.0 * 0.3048, 1e-4);  // pillar (2, 0)
    EXPECT_EQ(grid.readStrings(grid.keywords[grid.find("GRIDUNIT")])[0], "METRES");

    const EclFile init(dir.file("OUT.INIT"));
    EXPECT_EQ(init.keywords[init.find("SATNUM")].type, "INTE");
    EXPECT_EQ(init.readInts(init.keywords[init.find("SATNUM")]), (std::vector<int>{2, 1}));
    EXPECT_GE(init.find("PCGW"), 0);
    EXPECT_LT(init.find("PCAP"), 0);
    EXPECT_NEAR(init.readDoubles(init.keywords[init.find("PORV")])[1], 2000.0 * 0.158987294928, 1e-3);

    const EclFile rst(dir.file("OUT.UNRST"));
    EXPECT_GE(rst.find("WAT_DEN"), 0);
    const std::vector<int> head = rst.readInts(rst.keywords[rst.find("INTEHEAD")]);
    EXPECT_EQ(head[2], 1);
    EXPECT_EQ((std::vector<int>{head[64], head[65], head[66]}), (std::vector<int>{15, 2, 2000}));

    struct Date {
        double days;
        int day, month, year;
    };
    for (const Date& d :
         {Date{45.5, 15, 2, 2000}, Date{365.25, 1, 1, 2001}, Date{59.0, 1, 3, 2000}, Date{0.0, 1, 1, 2000}}) {
        const std::vector<std::int32_t> h = makeInteHead(*rc, 2, d.days);
        EXPECT_EQ((std::vector<int>{h[64], h[65], h[66]}), (std::vector<int>{d.day, d.month, d.year}))
            << d.days;
    }

    const EclFile spec(dir.file("OUT.SMSPEC"));
    EXPECT_EQ(spec.readStrings(spec.keywords[spec.find("KEYWORDS")]),
              (std::vector<std::string>{"TIME", "FOPR", "WBHP", "RPR"}));
    EXPECT_EQ(spec.readStrings(spec.keywords[spec.find("WGNAMES")]),
              (std::vector<std::string>{":+:+:+:+", ":+:+:+:+", "P1", ":+:+:+:+"}));
    EXPECT_EQ(spec.readInts(spec.keywords[spec.find("NUMS")]), (std::vector<int>{0, 0, 0, 3}));
    EXPECT_EQ(spec.readInts(spec.keywords[spec.find("DIMENS")]), (std::vector<int>{4, 2, 1, 1, 0, -1}));
    EXPECT_EQ(spec.readStrings(spec.keywords[spec.find("UNITS")]),
              (std::vector<std::string>{"DAYS", "SM3/DAY", "BARSA", "BARSA"}));
    // The unit of ODDITY is unknown: written as it is, named in a warning.
    EXPECT_NE(warnings.str().find("ODDITY: unit 'furlong'"), std::string::npos) << warnings.str();
}

TEST(EclCase, ConvertedValuesReadBackInMetric) {
    ScratchDir dir;
    std::ostringstream warnings;
    const auto rc = convertFieldFixture(dir, warnings);
    const auto back = ResultCase::open(dir.file("OUT.EGRID"));
    EXPECT_EQ(back->lengthUnit, "m");
    EXPECT_EQ(back->stepTimes, rc->stepTimes);
    EXPECT_NEAR(back->xmax, 200.0 * 0.3048, 1e-4);
    EXPECT_NEAR(back->zmin, -8010.0 * 0.3048, 1e-3);
    struct Value {
        const char* name;
        int step, cell;
        double expected;
    };
    const Value values[] = {
        {"PRESSURE", 0, 0, 4000.0 * 0.0689475729},
        {"RS", 0, 0, 1270.0 * 0.028316846592 / 0.158987294928},
        {"TEMP", 0, 0, 100.0},
        {"TEMP", 0, 1, 0.0},
        {"WAT_DEN", 0, 0, 62.4 * 16.01846337},
        {"PCGW", 0, 1, 20.0 * 0.0689475729},
        {"DEPTH", 0, 1, 8005.0 * 0.3048},
        {"PORO", 0, 1, 0.3},
        {"ODDITY", 0, 0, 1.0},
    };
    for (const Value& v : values) {
        const double got = (*back->values(v.name, v.step))[v.cell];
        EXPECT_NEAR(got, v.expected, 1e-6 * std::max(1.0, std::abs(v.expected))) << v.name;
    }
    EXPECT_NEAR(back->summary.series("FOPR")[0], 1000.0 * 0.158987294928, 1e-4);
    EXPECT_NEAR(back->summary.series("WBHP:P1")[0], 3500.0 * 0.0689475729, 1e-4);
}

// A LAB case of the suite: 2 x 1 x 1 cells of 10 cm, volumes in rcm3, pressures in kPa, rates in
// cm3 per minute. Converted, every value is in METRIC: the pore volume of 2e6 rcm3 is 2 rm3 (it was
// written as 2e6 rm3).
TEST(EclCase, ALabCaseIsWrittenInMetric) {
    ScratchDir dir;
    Fixture f;
    f.nx = 2;
    f.ny = 1;
    f.dx = f.dy = f.dz = 10.0;
    f.top = -100.0;
    f.statics = {{"DEPTH", {105.0, 105.0}}, {"PORV", {1e6, 2e6}}, {"BULKVOL", {5e6, 5e6}}};
    f.staticUnits = {{"DEPTH", "cm"}, {"PORV", "rcm3"}, {"BULKVOL", "rcm3"}};
    f.steps = {
        {1.0, {stepArray("PRESSURE", {10000.0, 9000.0}, "kPa"), stepArray("DENO", {0.8, 0.8}, "g/cm3")}}};
    // Group rates and subsidences carry no unit in the results file: they take the field rate's
    // and the grid's.
    f.summaryNames = {"FOPR", "FPR", "FOPT", "GOPR:G1", "GMSUBS"};
    f.summaryUnits = {"CM3/MIN", "kPa", "CM3", "", ""};
    f.summaryRows = {{1.0, {10.0, 10000.0, 14400.0, 5.0, 3.0}}};
    f.write(dir.file("lab.sres.h5"));
    const auto rc = ResultCase::open(dir.file("lab.sres.h5"));
    std::ostringstream warnings;
    writeEclipseCase(*rc, dir.file("LAB"), warnings);
    EXPECT_EQ(warnings.str(), "");
    const EclFile init(dir.file("LAB.INIT"));
    const std::vector<double> porv = init.readDoubles(init.keywords[init.find("PORV")]);
    EXPECT_NEAR(porv[0], 1.0, 1e-6);
    EXPECT_NEAR(porv[1], 2.0, 1e-6);
    EXPECT_NEAR(init.readDoubles(init.keywords[init.find("BULKVOL")])[0], 5.0, 1e-6);
    EXPECT_NEAR(init.readDoubles(init.keywords[init.find("DEPTH")])[0], 1.05, 1e-6);
    const auto back = ResultCase::open(dir.file("LAB.EGRID"));
    EXPECT_NEAR(back->xmax, 0.2, 1e-6);
    EXPECT_NEAR((*back->values("PRESSURE", 0))[1], 90.0, 1e-4);
    EXPECT_NEAR((*back->values("DENO", 0))[0], 800.0, 1e-3);
    // 10 cm3 a minute is 0.0144 sm3 a day; the surface volumes are labelled as such.
    EXPECT_NEAR(back->summary.series("FOPR")[0], 0.0144, 1e-8);
    EXPECT_NEAR(back->summary.series("FPR")[0], 100.0, 1e-4);
    EXPECT_NEAR(back->summary.series("FOPT")[0], 0.0144, 1e-8);
    EXPECT_NEAR(back->summary.series("GOPR:G1")[0], 0.0072, 1e-8);
    EXPECT_NEAR(back->summary.series("GMSUBS")[0], 0.03, 1e-8);
    const EclFile spec(dir.file("LAB.SMSPEC"));
    EXPECT_EQ(spec.readStrings(spec.keywords[spec.find("UNITS")]),
              (std::vector<std::string>{"DAYS", "SM3/DAY", "BARSA", "SM3", "SM3/DAY", "M"}));
}

TEST(EclCase, WriterWithoutSummaryStepsOrPorv) {
    ScratchDir dir;
    Fixture f;
    f.statics = {{"PORO", {0.1, 0.1, 0.1, 0.1}}};
    f.write(dir.file("p.sres.h5"));
    const auto rc = ResultCase::open(dir.file("p.sres.h5"));
    writeEclipseCase(*rc, dir.file("P"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("P.SMSPEC")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("P.UNSMRY")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("P.UNRST")), 0u);
    const EclFile init(dir.file("P.INIT"));
    EXPECT_EQ(init.readDoubles(init.keywords[init.find("PORV")]), std::vector<double>(4, 0.0));
}

TEST(EclCase, ConvertFailingToWriteIsAnError) {
    ScratchDir dir;
    fieldFixture().write(dir.file("f.sres.h5"));
    std::ostringstream out, err;
    EXPECT_EQ(zanviewMain({"convert", dir.file("f.sres.h5"), dir.file("OUT")}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "written " + dir.file("OUT") + ".EGRID/.INIT/.UNRST/.SMSPEC/.UNSMRY\n");

    // A disk that takes no more than 4 kB per file: the conversion fails, and the files of the
    // earlier one stay whole under their names, with no temporary file left beside them.
    std::vector<std::string> before;
    for (const char* e : {".EGRID", ".INIT", ".UNRST", ".SMSPEC", ".UNSMRY"})
        before.push_back(post::testing::readText(dir.file("OUT") + e));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    out.str("");
    err.str("");
    const int code = zanviewMain({"convert", dir.file("f.sres.h5"), dir.file("OUT")}, out, err);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("ERROR: cannot write " + dir.file("OUT.")), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(": File too large\n"), std::string::npos) << err.str();
    std::size_t k = 0;
    for (const char* e : {".EGRID", ".INIT", ".UNRST", ".SMSPEC", ".UNSMRY"})
        EXPECT_EQ(post::testing::readText(dir.file("OUT") + e), before[k++]) << e;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 6u);
    // A folder that cannot be made (a file stands in its place).
    EXPECT_EQ(zanviewMain({"convert", dir.file("f.sres.h5"), dir.file("OUT.EGRID/OUT")}, out, err), 2);
    EXPECT_NE(err.str().find("ERROR: cannot write " + dir.file("OUT.EGRID/OUT.EGRID")), std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace post::ecl
