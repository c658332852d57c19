#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zanl/deck_records.hpp"
#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"

namespace {

using zan::zanl::ReverseState;
using zan::zanl::Strings;

std::vector<zan::zanl::KeywordRecord> records(const std::string& deck) {
    return zan::zanl::splitKeywordRecords(deck);
}

ReverseState state(const std::string& unitSystem, bool designer) {
    ReverseState s;
    s.unitSystem = unitSystem;
    s.designerDefaults = designer;
    return s;
}

struct SectionCase {
    const char* what;
    const char* deck;
    bool designer;
    Strings lines;
};

TEST(ReverseGrid, NativeRecordsBecomeGridStatements) {
    const std::vector<SectionCase> cases = {
        {"cells and top on the grid line",
         "*GRID *CART 010 2 1\n*KDIR *DOWN\n*DI *CON 50\n*DJ *CON 50\n*DK *KVAR 10\n*DEPTH *TOP 1 1 1 1000\n",
         true,
         {"grid 10 x 2 x 1, cells 50 x 50 x 10 ft, top 1000 ft"}},
        {"missing *DK: cell size lines and a separate top",
         "*GRID *CART 5 5 1\n*KDIR *UP\n*DI *CON 50\n*DJ *CON 50\n*DEPTH *TOP 1 1 1 1000\n",
         false,
         {"grid 5 x 5 x 1", "layers numbered from bottom", "cell size i 50 ft", "cell size j 50 ft",
          "top 1000 ft"}},
        {"short *IVAR ends the cell sizes: kept native",
         "*GRID *CART 3 1 1\n*DI *IVAR 1 2\n*DJ *CON 5\n",
         true,
         {"grid 3 x 1 x 1", "set *DI *IVAR 1 2", "set *DJ *CON 5"}},
        {"another grid kind turns the front phase off",
         "*GRID *VARI 2 2 1\n*KDIR *DOWN\n*POR *CON 0.2\n",
         true,
         {"set *GRID *VARI 2 2 1", "set *KDIR *DOWN", "porosity 0.2"}},
        {"uniform and vertical permeability, compressibility at a pressure",
         "*PERMI *CON 100\n*PERMJ *EQUALSI\n*PERMK *CON 10\n*CPOR 4e-6\n*PRPOR 3000\n",
         true,
         {"permeability 100 md, vertical 10 md", "rock compressibility 4e-06 1/psi at 3000 psi"}},
        {"per-direction permeability forms",
         "*PERMI *CON 100\n*PERMJ *CON 100\n*PERMK *KVAR 1 2\n*PERMJ *EQUALSI * 0.5\n*PRPOR 14.7\n",
         true,
         {"permeability i 100 md", "permeability j 100 md", "permeability k by layer 1 2 md",
          "permeability j same as i times 0.5", "set *PRPOR 14.7"}},
        {"pore volume model: letters only after the star",
         "*PORMODEL *linear\n*PORMODEL *X2\n",
         true,
         {"pore volume model linear", "set *PORMODEL *X2"}},
        {"a multi-line record stays a native block",
         "*POR *ALL\n0.1 0.2\n",
         true,
         {"native grid", "  *POR *ALL", "  0.1 0.2", "end native"}},
    };
    for (const SectionCase& c : cases)
        EXPECT_EQ(zan::zanl::reverseGrid(state("field", c.designer), records(c.deck)), c.lines) << c.what;
}

TEST(ReverseInitial, EquilibriumNeedsItsRecordsInOrder) {
    const std::string vertical = "*INITIAL\n*VERTICAL *BLOCK_CENTER *WATER_OIL\n";
    const std::vector<SectionCase> cases = {
        {"in order",
         "*REFPRES 3000\n*REFDEPTH 5000\n*DWOC 5500\n",
         true,
         {"initial equilibrium pressure 3000 psi at 5000 ft, water-oil contact 5500 ft"}},
        {"*REFDEPTH before *REFPRES keeps every record native",
         "*REFDEPTH 5000\n*REFPRES 3000\n*DWOC 5500\n",
         true,
         {"set *VERTICAL *BLOCK_CENTER *WATER_OIL", "set *REFDEPTH 5000", "set *REFPRES 3000",
          "set *DWOC 5500"}},
        {"a *PB without *CON stays native after the statement",
         "*REFPRES 3000\n*REFDEPTH 5000\n*DWOC 5500\n*DGOC 4000\n*PB 2000\n*TEMPER 150\n",
         true,
         {"initial equilibrium pressure 3000 psi at 5000 ft, water-oil contact 5500 ft, gas-oil contact 4000 "
          "ft",
          "set *PB 2000", "set *TEMPER 150"}},
        {"designer temperature left out",
         "*REFPRES 3000\n*REFDEPTH 5000\n*DWOC 5500\n*TEMPER 176\n",
         true,
         {"initial equilibrium pressure 3000 psi at 5000 ft, water-oil contact 5500 ft"}},
        {"simulator defaults write the temperature",
         "*REFPRES 3000\n*REFDEPTH 5000\n*DWOC 5500\n*TEMPER 176\n",
         false,
         {"initial equilibrium pressure 3000 psi at 5000 ft, water-oil contact 5500 ft",
          "initial temperature 176 F"}},
    };
    for (const SectionCase& c : cases)
        EXPECT_EQ(zan::zanl::reverseInitial(state("field", c.designer), records(vertical + c.deck), ""),
                  c.lines)
            << c.what;
    // A black-oil model needs the three-phase form.
    EXPECT_EQ(zan::zanl::reverseInitial(state("field", true),
                                        records(vertical + "*REFPRES 3000\n*REFDEPTH 5000\n*DWOC 5500\n"),
                                        "*BLACKOIL")
                  .front(),
              "set *VERTICAL *BLOCK_CENTER *WATER_OIL");
}

TEST(ReverseRun, ReportTimesBecomeARunOrAReportLine) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"*TIME 30\n*TIME 60\n*TIME 90\n", "run 90 days, report every 30 days"},
        {"*TIME 30\n*TIME 60\n*TIME 100\n", "report at 30 60 100 days"},
        {"*TIME 0.1\n*TIME 0.2\n*TIME 0.3\n", "report at 0.1 0.2 0.3 days"},
    };
    for (const auto& [times, line] : cases) {
        const auto run =
            zan::zanl::reverseRun(state("field", true), records(std::string("*RUN\n") + times + "*STOP\n"));
        EXPECT_EQ(run.planLines, Strings{line}) << times;
        EXPECT_TRUE(run.wellLines.empty());
    }
}

TEST(ReverseRun, DateStepAndEvents) {
    const std::string deck =
        "*RUN\n*DATE 2024 03 07\n*DTWELL 0.5\n"
        "*WELL 'P1'\n*PRODUCER 'P1'\n*OPERATE *MAX *STO 100\n*OPERATE *MIN *BHP 50\n"
        "*GEOMETRY *K 0.25 0.249 1 0\n*PERF *GEO 'P1'\n5 5 1 1\n"
        "*TIME 10\n*SHUTIN 'P1'\n*WPOLYMER 'P1' 1\n*TIME 25\n*OPEN 'Q'\n*WELLINFO\n1 2\n*STOP\n";
    const auto run = zan::zanl::reverseRun(state("field", true), records(deck));
    EXPECT_EQ(run.controlsLines, Strings{"first step after changes 0.5 days"});
    EXPECT_EQ(run.wellLines, Strings{"well P1 produces oil 100 stb/day at 5,5,1, min bhp 50 psi"});
    EXPECT_EQ(run.planLines, (Strings{"start 2024-03-07", "report at 10 25 days", "on day 10: shut well P1",
                                      "on day 10: set *WPOLYMER 'P1' 1", "on day 25: set *OPEN 'Q'",
                                      "on day 25: native", "  *WELLINFO", "  1 2", "end native"}));
}

TEST(ReverseRun, NotAPlainScheduleStaysNative) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"*RUN\n*TIME 10\n", "no *STOP at the end"},
        {"*RUN\n*STOP\n*TIME 10\n*STOP\n", "schedule record before the first *TIME"},
        {"*RUN\n*TIME 10 *TIME 20\n*STOP\n", "schedule record before the first *TIME"},
    };
    for (const auto& [deck, message] : cases) {
        ReverseState s = state("field", true);
        s.deckText = std::string("*INUNIT *FIELD\n") + deck;
        const std::string study = zan::zanl::reverseTranslate(s);
        EXPECT_EQ(s.nativeSections.count("run"), 1U) << message;
        EXPECT_NE(study.find("plan\n  native run\n    *RUN\n"), std::string::npos) << study;
        EXPECT_EQ(study.find("wells\n"), std::string::npos) << study;
    }
}

TEST(ReverseWells, OnlyTheNarrowFormBecomesAStatement) {
    const std::string head = "*WELL 'P1'\n*PRODUCER 'P1'\n";
    const std::string perf = "*PERF *GEO 'P1'\n5 5 1 1\n5 5 2 1\n5 5 3 1\n";
    const std::string geometry = "*GEOMETRY *K 0.25 0.249 1 0\n";
    struct Case {
        const char* what;
        std::string group;
        bool designer;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {"main rate and a constraint",
         head + "*OPERATE *MAX *STO 100\n*OPERATE *MIN *BHP 50\n" + geometry + perf, true,
         "well P1 produces oil 100 stb/day at 5,5 layers 1..3, min bhp 50 psi"},
        {"swapped constraints", head + "*OPERATE *MIN *BHP 50\n*OPERATE *MAX *STO 100\n" + geometry + perf,
         true, "well P1 produces at 5,5 layers 1..3, min bhp 50 psi, max oil rate 100 stb/day"},
        {"a gap in the layers", head + geometry + "*PERF *GEO 'P1'\n5 5 1 1\n5 5 3 1\n", true,
         "well P1 produces at 5,5,1 5,5,3"},
        {"geometry written without designer defaults", head + geometry + "*PERF *GEO 'P1'\n5 5 1 1\n", false,
         "well P1 produces at 5,5,1, radius 0.25 ft, geometry factor 0.249, well fraction 1, skin 0"},
        {"injector fluid and a gas rate constraint",
         "*WELL 'I-1.a'\n*INJECTOR 'I-1.a'\n*INCOMP *WATER\n*OPERATE *MAX *STG 5000\n" + geometry +
             "*PERF *GEO 'I-1.a'\n1 1 1 1\n*WPOLYMER 'I-1.a' 0.5\n",
         true, "well I-1.a injects water at 1,1,1, max gas rate 5000 scf/day, polymer 0.5"},
        {"no geometry in designer mode", head + perf, true, std::nullopt},
        {"a perforation factor 1.0", head + geometry + "*PERF *GEO 'P1'\n5 5 1 1.0\n", true, std::nullopt},
        {"a name with a space", "*WELL 'P 1'\n*PRODUCER 'P 1'\n" + geometry + "*PERF *GEO 'P 1'\n5 5 1 1\n",
         true, std::nullopt},
        {"an unknown constraint kind", head + "*OPERATE *MAX *STF 1\n" + geometry + perf, true, std::nullopt},
        {"polymer without a decimal point", head + geometry + perf + "*WPOLYMER 'P1' 1\n", true,
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zan::zanl::reverseWells(state("field", c.designer), records(c.group)), c.line) << c.what;
}

TEST(ReverseTranslate, HeaderAndControls) {
    struct Case {
        const char* what;
        const char* deck;
        const char* units;
        bool designer;
        std::set<std::string> native;
        const char* study;
    };
    const std::vector<Case> cases = {
        {"title, units and designer defaults left out",
         "*TITLE1 'Two cells'\n*INUNIT *FIELD\n*NUMERICAL\n*DTMAX 30.0\n*SOLVER *direct\n*NEWTONCYC 12\n",
         "field",
         true,
         {},
         "zanl 1.0\nstudy \"Two cells\"\nunits field\ndefaults designer\n"},
        {"controls in simulator mode; *THREADS needs plain digits",
         "*INUNIT *METRIC\n*NUMERICAL\n*DTMAX 20\n*THREADS 4\n*THREADS +4\n*SOLVER *GMRES\n*MBTOL 1e-4\n",
         "metric",
         false,
         {},
         "zanl 1.0\nunits metric\ndefaults simulator\n\ncontrols\n  max time step 20 days\n  threads 4\n"
         "  set *THREADS +4\n  linear solver gmres\n  mass balance tolerance 0.0001\nend\n"},
        {"a header kept native stays after the units and defaults",
         "*TITLE1 'T'\n*INUNIT *FIELD\n",
         "field",
         true,
         {"io"},
         "zanl 1.0\nunits field\ndefaults designer\nnative io\n  *TITLE1 'T'\n  *INUNIT *FIELD\nend "
         "native\n"},
        {"a double-quoted title stays a set line",
         "*TITLE1 \"T\"\n",
         "",
         false,
         {},
         "zanl 1.0\ndefaults simulator\nset *TITLE1 \"T\"\n"},
        {"a geomechanics section of only its keyword",
         "*GEOMECH\n",
         "",
         false,
         {},
         "zanl 1.0\ndefaults simulator\n\ngeomechanics\n  native geomech\n    *GEOMECH\n  end native\nend\n"},
    };
    for (const Case& c : cases) {
        ReverseState s = state(c.units, c.designer);
        s.deckText = c.deck;
        s.nativeSections = c.native;
        EXPECT_EQ(zan::zanl::reverseTranslate(s), c.study) << c.what;
    }
}

// The rock-fluid records the forward road writes for a study's rock-fluid section.
std::vector<zan::zanl::KeywordRecord> rockFluidOf(const std::string& statements) {
    const std::string study =
        "zanl 1.0\nunits field\ndefaults simulator\nfluids\n  fluid black-oil\nend\n"
        "rock-fluid\n" +
        statements + "end\n";
    const std::string deck = zan::zanl::translateStudy("study.zanl", &study, "").deck;
    return zan::zanl::groupBySection(records(deck))["rockfluid"];
}

TEST(ReverseRockFluid, CoreyTablesBecomeTheirStatement) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"relative permeability corey\n",
         "relative permeability corey swc 0.2, sorw 0.2, nw 2, now 2, krw 0.5, krow 1, points 11, sgc 0.05, "
         "sorg 0.1, "
         "ng 2, nog 2, krg 0.8"},
        {"relative permeability corey region 3 swc 0.15 sorw 0.25 nw 2.5 now 1.8 krw 0.35 krow 0.9 points 7 "
         "sgc 0.05 sorg 0.1 ng 1.5 nog 2.2 krg 0.7\n",
         "relative permeability corey region 3 swc 0.15, sorw 0.25, nw 2.5, now 1.8, krw 0.35, krow 0.9, "
         "points 7, "
         "sgc 0.05, sorg 0.1, ng 1.5, nog 2.2, krg 0.7"},
    };
    for (const auto& [statement, line] : cases) {
        ReverseState s = state("field", false);
        const Strings lines = zan::zanl::reverseRockFluid(s, rockFluidOf(statement));
        ASSERT_FALSE(lines.empty()) << statement;
        EXPECT_EQ(lines.front(), line);
        ASSERT_EQ(s.notes.size(), 1U);
        EXPECT_EQ(s.notes[0], "relative permeability" +
                                  std::string(line.find("region 3") != std::string::npos ? " region 3" : "") +
                                  ": the tables are the Corey tables of the statement (checked)");
    }
}

TEST(ReverseRockFluid, TablesOptionsAndNativeRecords) {
    const std::string deck =
        "*ROCKFLUID\n*KROIL *STONE2\n*SWT\n0.2 0 1 0\n*RPT 1\n*SWT\n0.2 0 1 0\n0.5 0.1 0.2 0\n"
        "*HYSTERESIS *KR *carlson *WETTING *IMBIBITION *PCSCALING\n*JFUNC *BOTH 0.1 0.2 *PERMDIR *XY\n"
        "*JFUNC *BOTH 0.1\n*SWCR *KVAR 0.1 0.2\n*PCW *CON 5\n*IMBTYPE *CON 2\n";
    ReverseState s = state("field", false);
    EXPECT_EQ(zan::zanl::reverseRockFluid(s, records(deck)),
              // A *SWT before the first region stays native and, like the three-phase line, comes after
              // the regions; so does everything after it.
              (Strings{"table water-oil", "  0.2  0  1  0", "  0.5  0.1  0.2  0", "end",
                       "three-phase oil stone2", "native rockfluid", "  *SWT", "  0.2 0 1 0", "end native",
                       "hysteresis carlson wetting imbibition pc-scaling",
                       "j-function both 0.1 0.2 permeability xy", "set *JFUNC *BOTH 0.1",
                       "end-point scaling swcr by layer 0.1 0.2", "end-point scaling pcw 5 psi",
                       "imbibition table 2"}));
    EXPECT_TRUE(s.notes.empty());
    EXPECT_THROW(zan::zanl::reverseRockFluid(s, records("*RPT 1\n*SGT\n0 0 1 0\n")), std::exception);
    EXPECT_EQ(zan::zanl::coreyExponentCandidates(0.25, 1, 0.5).size(), 14U);
    EXPECT_EQ(zan::zanl::coreyExponentCandidates(0.25, 1, 0.5).back(), 2.0);
    EXPECT_EQ(zan::zanl::coreyExponentCandidates(0.25, 0, 0.5), std::vector<double>{2.0});
}

TEST(ReverseModel, FluidStatementsTablesAndRefusals) {
    const std::vector<SectionCase> cases = {
        {"model word", "*MODEL *blackoil\n", true, {"fluid black-oil"}},
        {"water density with its properties",
         "*DENSITY *WATER 1000\n*BWI 1.01\n*CW 4.5e-7\n*DENSITY *GAS 0.9\n*DENSITY *GAS\n",
         true,
         {"water density 1000 kg/m3, formation volume factor 1.01, compressibility 4.5e-07 1/bar",
          "gas density 0.9 kg/m3", "set *DENSITY *GAS"}},
        {"live oil and pvt tables",
         "*MODEL *OILWATER *X\n*PVTO\n1 2 3 4 /\n5 6 7 8 9 10 11 /\n*PVT\n1 2 3 4 5 6 7 8 9 10 11 12 13\n",
         true,
         {"set *MODEL *OILWATER *X", "table live oil", "  1  2  3  4", "  5  6  7  8", "        9  10  11",
          "end", "native model", "  *PVT", "  1 2 3 4 5 6 7 8 9 10 11 12 13", "end native"}},
        {"minerals",
         "*GCPOROPERM *kc\n*GCMOLVOL 'Calcite' 36.9\n*GCMOLVOL 'Calcite' 36.90\n",
         true,
         {"mineral porosity feedback kozeny-carman", "mineral molar volume \"Calcite\" 36.9 cm3/mol",
          "set *GCMOLVOL 'Calcite' 36.90"}},
    };
    for (const SectionCase& c : cases)
        EXPECT_EQ(zan::zanl::reverseModel(state("metric", c.designer), records(c.deck)), c.lines) << c.what;
    for (const char* bad : {"*CW 4.5e-7\n*BWI 1.01\n", "*REFPW 3000\n", "*PVTO\n1 2 3 4 5 /\n",
                            "*PVTO\n1 2 3 4\n", "*POLYMER\n"}) {
        ReverseState s = state("metric", true);
        s.deckText = std::string("*MODEL *OILWATER\n") + bad;
        zan::zanl::reverseTranslate(s);
        EXPECT_EQ(s.nativeSections, std::set<std::string>{"model"}) << bad;
    }
}

TEST(ReverseGeomech, GeomechanicsStatements) {
    const std::string deck =
        "*GEOMECH\n*GMELASTMOD *con 1e6\n*GMPOISSON *CON 0.2 0.3\n*GMBIOT *KVAR 0.8 0.9\n"
        "*GMOVERBURDEN 03 100 2e6 0.25 1.2\n*GMSIDEBURDEN 3.0 100 2e6 0.25\n*GMTOPLOAD 50\n"
        "*GMCOUPLING *iterative 1e-4 20\n*GMCOUPLING *ITERATIVE 1e-4 20.5\n*GMCOUPLING *ONEWAY\n"
        "*GMSTRESS 0.45 0.7\n*GMFAILURE 30\n";
    EXPECT_EQ(
        zan::zanl::reverseGeomech(state("field", true), records(deck)),
        (Strings{"young modulus 1000000 psi", "set *GMPOISSON *CON 0.2 0.3",
                 "biot coefficient by layer 0.8 0.9",
                 "overburden 03 layers, thickness 100 ft, young modulus 2000000 psi, poisson ratio 0.25, "
                 "growth 1.2",
                 "set *GMSIDEBURDEN 3.0 100 2e6 0.25", "top load 50 psi",
                 "coupling iterative, tolerance 0.0001, "
                 "iterations 20",
                 "set *GMCOUPLING *ITERATIVE 1e-4 20.5", "coupling one-way",
                 "vertical stress gradient 0.45 psi/ft, k0 0.7", "failure friction angle 30 deg"}));
    EXPECT_TRUE(zan::zanl::reverseGeomech(state("field", true), records("*GEOMECH\n")).empty());
}

}  // namespace
