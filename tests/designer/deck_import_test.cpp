/*
 * Checks how keyword deck text becomes builder model state, from single statements up to a whole
 * example deck. The lower-level tests split one statement and pass its values to the array,
 * canonical-text or grid code, while the include and rock-fluid tests run complete imports. Files
 * are either created in a temporary folder or read from the source tree. Each test builds its own
 * models, so no state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"
#include "designer/temp_folder.hpp"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// Throws unless the text splits into exactly one statement, so a typo in a test case fails loudly
// instead of testing only its first part. A line without a keyword continues the statement before
// it, which lets "*TCRIT 1 2\n3 4" through. The end position is required by the call but not used.
studio::ImportStatement statement(const std::string& text) {
    std::size_t end = 0;
    const auto s = studio::splitStatements(text, end);
    if (s.size() != 1) throw std::runtime_error("expected one statement: " + text);
    return s[0];
}

}  // namespace

TEST(Includes, NotedAndInlinedOnImport) {
    TempFolder dir;
    dir.write("inc/rock.inc", "*POR *CON 0.2\ninclude perm.inc\n");
    // The nested include gives no folder and perm.inc exists only under inc/, so the name has to
    // be resolved from the including file rather than from the deck's folder.
    dir.write("inc/perm.inc", "*PERMI *CON 100\n*PERMJ *CON 100\n*PERMK *CON 10");
    const std::string deck = dir.write("case.dat", "");
    studio::BuilderModel model;
    Strings notes;
    std::string error;
    ASSERT_TRUE(
        studio::importDeck("*GRID *CART 2 1 1\n*DI *CON 10\n*DJ *CON 10\n*DK *CON 5\n*DTOP 1000\n"
                           "*INCLUDE 'inc/rock.inc'\n*MODEL *OILWATER\n*RUN\n*TIME 1\n",
                           deck, model, notes, error))
        << error;
    // The first note is skipped. The next two must appear in reading order, outer include before
    // nested one, and both are reported in the starred upper-case form even though the nested line
    // was written as a bare lower-case "include".
    EXPECT_EQ(Strings(notes.begin() + 1, notes.begin() + 3),
              (Strings{"*INCLUDE inc/rock.inc inlined (the saved deck contains its text)",
                       "*INCLUDE perm.inc inlined (the saved deck contains its text)"}));
    // A section is held either as raw text or as form data that generates its text; taking
    // whichever applies keeps the check independent of how the grid was held.
    const std::string grid = model.raw[1].empty() ? model.generateSections()[1] : model.raw[1];
    EXPECT_NE(grid.find("*PERMK"), std::string::npos) << grid;
    EXPECT_EQ(grid.find("INCLUDE"), std::string::npos) << grid;
}

TEST(Includes, FileReferencesBecomeAbsoluteOrRelative) {
    TempFolder dir;
    dir.write("tables/w1.vfp", "x");
    dir.write("p1.dev", "x");
    // Resolved because a temporary folder may be reached through a symbolic link, and the expected
    // strings must match the resolved path exactly.
    const std::string root = fs::weakly_canonical(dir.path()).generic_string();
    std::string out =
        "*VFPTABLES 'tables/w1.vfp'\n*VFPTABLES 'missing.vfp'\n"
        "*TRAJECTORY 'P1' 'p1.dev'\n*TRAJECTORY 'P1'\n'p1.dev'\n";
    // case.dat is never created here; its path serves to locate the folder that relative names
    // start from. The text is rewritten in place.
    studio::prepareImportSource((dir.path() / "case.dat").string(), out);
    // Only quoted names of existing files on the keyword's own line change. The missing table, the
    // well name 'P1' and the file name on the continuation line stay as written.
    EXPECT_EQ(out, "*VFPTABLES '" + root + "/tables/w1.vfp'\n*VFPTABLES 'missing.vfp'\n*TRAJECTORY 'P1' '" +
                       root + "/p1.dev'\n*TRAJECTORY 'P1'\n'p1.dev'\n");

    int count = 0;
    const std::string text = "*IMPORT '" + root + "/tables/w1.vfp' *GCDATABASE '/elsewhere/x.dat'";
    // With an empty old base and root as the new one, a path below root becomes relative, while
    // one outside it stays absolute and is not counted.
    EXPECT_EQ(studio::rebaseFileReferences(text, "", root, &count),
              "*IMPORT 'tables/w1.vfp' *GCDATABASE '/elsewhere/x.dat'");
    EXPECT_EQ(count, 1);
    // An unclosed quote leaves the text as it was.
    EXPECT_EQ(studio::rebaseFileReferences("*TITLE1 'open", root, "", &count), "*TITLE1 'open");

    studio::BuilderModel m;
    EXPECT_EQ(m.rebaseFileReferences(root, "/other"), 0);
    m.extra[2] = "*GCDATABASE 'p1.dev'\n";
    EXPECT_EQ(m.rebaseFileReferences(root, ""), 1);
    EXPECT_EQ(m.extra[2], "*GCDATABASE '" + root + "/p1.dev'\n");
}

TEST(CellArrays, ExpandAndRead) {
    std::vector<double> cells;
    auto values = [](const std::string& text) { return statement(text).values; };
    ASSERT_TRUE(studio::expandCellArray(values("*PERMI *IVAR 10 20"), 0, 2, 3, 1, cells));
    EXPECT_EQ(cells, (std::vector<double>{10, 20, 10, 20, 10, 20}));
    ASSERT_TRUE(studio::expandCellArray(values("*PERMI *JVAR 1 2 3"), 0, 2, 3, 1, cells));
    EXPECT_EQ(cells, (std::vector<double>{1, 1, 2, 2, 3, 3}));
    // Refused in turn: two values for three J rows, a grid without cells, and a quoted string
    // where a number is needed.
    EXPECT_FALSE(studio::expandCellArray(values("*PERMI *JVAR 1 2"), 0, 2, 3, 1, cells));
    EXPECT_FALSE(studio::expandCellArray(values("*PERMI *CON 1"), 0, 0, 0, 0, cells));
    EXPECT_FALSE(studio::expandCellArray(values("*PERMI *CON '1'"), 0, 1, 1, 1, cells));

    // Each case is read on a 2 x 1 x nk grid. The spec's single value repeats the first number
    // even when a list is stored, and *IVAR is stored as a full cell list: 2 x 1 x 1 gives {0.1,
    // 0.2}.
    const struct {
        const char* text;
        int nk;
        bool ok;
        studio::ArraySpec spec;
    } cases[] = {
        {"*POR *KVAR 0.2 0.3", 2, true, {studio::ArrayMode::Kvar, 0.2, {0.2, 0.3}}},
        {"*POR *KVAR 0.2 0.3", 3, false, {}},
        {"*POR *CON 0.25 0.3", 2, false, {}},
        {"*POR *CON 0.25", 2, true, {studio::ArrayMode::Con, 0.25, {}}},
        {"*POR *IVAR 0.1 0.2", 1, true, {studio::ArrayMode::All, 0.1, {0.1, 0.2}}},
        {"*POR 0.2", 1, false, {}},
        {"*POR *ALL 4*0.3", 2, true, {studio::ArrayMode::All, 0.3, {0.3, 0.3, 0.3, 0.3}}},
    };
    for (const auto& c : cases) {
        const studio::ImportStatement st = statement(c.text);
        studio::ValueCursor cursor(st);
        studio::ArraySpec spec{studio::ArrayMode::EqualsI, -1, {}};  // no statement gives this
        EXPECT_EQ(cursor.readArraySpec(2, 1, c.nk, spec), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(spec, c.spec) << c.text;
            EXPECT_TRUE(cursor.atEnd());
        } else {
            // A failed read must leave both the spec and the cursor untouched, so the caller can
            // still handle the statement another way.
            EXPECT_EQ(spec.mode, studio::ArrayMode::EqualsI) << c.text;
            EXPECT_EQ(cursor.index(), 0u);
        }
    }
    const studio::ImportStatement pb = statement("*PB *ALL 6*250");
    studio::ValueCursor uniform(pb);
    double v = 0;
    EXPECT_TRUE(uniform.readUniformValue(2, 3, 1, v));
    EXPECT_EQ(v, 250);
    // The count is right, 5 + 1 = 6 cells, but one differing value is enough to refuse.
    const studio::ImportStatement mixed = statement("*PB *ALL 5*250 251");
    studio::ValueCursor notUniform(mixed);
    EXPECT_FALSE(notUniform.readUniformValue(2, 3, 1, v));
}

TEST(CellArrays, CanonicalStatementText) {
    // The grid is n x n x 1; n = 0 stands for a grid whose size is not known.
    auto canon = [](const std::string& text, int n) {
        return studio::canonicalStatementText(statement(text), n, n, 1);
    };
    EXPECT_EQ(canon("*PRES *CON 3000", 2), "PRES CON 3000");
    EXPECT_EQ(canon("*PRES *ALL 4*3000", 2), "PRES CON 3000");
    EXPECT_EQ(canon("*POR *KVAR 0.25", 2), "POR CON 0.25");
    EXPECT_EQ(canon("*POR *IVAR 0.1 0.2", 2),
              "POR ALL 0.10000000000000001 0.20000000000000001 0.10000000000000001 "
              "0.20000000000000001");
    EXPECT_EQ(canon("*PRES *CON 3000", 0), "PRES CON 3000");
    // Without a grid size the repeat count is still expanded, but equal values are not folded into
    // CON.
    EXPECT_EQ(canon("*PRES *ALL 4*3000", 0), "PRES ALL 3000 3000 3000 3000");
    EXPECT_EQ(canon("*ZGLOBALC 'C1' *CON 0.5", 2), "ZGLOBALC 'C1' CON 0.5");
    EXPECT_EQ(canon("*PERMI *FRACTURE *CON 5", 2), "PERMI FRACTURE CON 5");
    // Line breaks between values are kept as a bar, since row layout matters in tables.
    EXPECT_EQ(canon("*TCRIT 1 2\n3 4", 0), "TCRIT 1 2 | 3 4");
    EXPECT_EQ(canon("*TCRIT\n1 2\n3 4", 0), "TCRIT | 1 2 | 3 4");
    EXPECT_EQ(canon("*ROCKFLUID", 0), "");
    EXPECT_EQ(canon("*OPERATE *MAX *STW 500.0", 0), "OPERATE MAX STW 500");
}

TEST(GridStatements, IntoTheModel) {
    // False means the model cannot hold the statement, which is a normal result; input that is
    // refused outright throws and is tested separately below. Rows that return false have no
    // check.
    const struct {
        const char* text;
        int dual;
        bool held;
        std::function<bool(const studio::BuilderModel&)> check;
    } cases[] = {
        {"*GRID *CART 10 5 3", 0, true,
         [](const auto& m) {
             // The new grid size must also resize the spacing arrays: 10, 5 and 3 entries,
             // replacing the 3 x 1 x 2 grid set before the call.
             return m.grid.nx == 10 && m.grid.di.size() == 10u && m.grid.dj.size() == 5u &&
                    m.grid.dk == std::vector<double>(3, 1.0);
         }},
        {"*GRID *VARI 10 5 3", 0, false, nullptr},
        {"*DEPTH *TOP 1 1 1 1200", 0, true, [](const auto& m) { return m.grid.topDepth == 1200; }},
        {"*DEPTH *TOP 2 1 1 1200", 0, false, nullptr},
        {"*PERMJ *EQUALSI", 0, true, [](const auto& m) { return m.grid.permJfromI; }},
        {"*PERMJ *EQUALSI", 1, false, nullptr},
        {"*PERMK *EQUALSI", 0, true,
         [](const auto& m) { return m.grid.permK.mode == studio::ArrayMode::EqualsI; }},
        {"*DUALPERM", 0, true, [](const auto& m) { return m.grid.dual == 2; }},
        {"*POR *CON 0.2", 2, false, nullptr},
        {"*POR *MATRIX *CON 0.2", 2, true, [](const auto& m) { return m.grid.por.con == 0.2; }},
        {"*POR *FRACTURE *CON 0.02", 1, true, [](const auto& m) { return m.grid.porFrac == 0.02; }},
        {"*PERMI *FRACTURE *CON 900", 1, true, [](const auto& m) { return m.grid.permFrac.con == 900; }},
        {"*DI *IVAR 1 2 3", 0, true,
         [](const auto& m) {
             return m.grid.di == std::vector<double>{1, 2, 3};
         }},
        {"*DK *CON 4", 0, true, [](const auto& m) { return m.grid.dk == std::vector<double>(2, 4.0); }},
        {"*KDIR *UP", 0, true, [](const auto& m) { return m.grid.kdir == studio::LayerOrder::Up; }},
        {"*KDIR *SIDEWAYS", 0, false, nullptr},
        {"*HLOSSPROP *OVERBUR 35 24 *UNDERBUR 30 20", 0, true,
         [](const auto& m) { return m.grid.hlOverRhoc == 35 && m.grid.hlUnderLambda == 20; }},
        {"*SIGMA *CON 0.1", 0, false, nullptr},
        {"*NETGROSS *CON 0.9", 0, true, [](const auto& m) { return m.grid.ntg == 0.9; }},
        {"*TRANSI *CON 1", 0, false, nullptr},
    };
    for (const auto& c : cases) {
        studio::BuilderModel m;
        m.grid.nx = 3;
        m.grid.ny = 1;
        m.grid.nz = 2;
        m.grid.dual = c.dual;
        // The context repeats the model's grid size, which decides array lengths: *DK *CON 4 fills
        // two layers and *DI *IVAR needs three values.
        studio::ImportContext ctx{m, 3, 1, 2, 0};
        EXPECT_EQ(studio::importGridStatement(ctx, statement(c.text)), c.held) << c.text;
        if (c.check) {
            EXPECT_TRUE(c.check(m)) << c.text;
        }
    }
    // These keywords are ones the model can hold, but their values are wrong: one too many, too
    // few for three columns, or a cell count that is not whole.
    const struct {
        const char* text;
    } refused[] = {{"*GRID *CART 10 5 3 7"},
                   {"*DUALPOR 1"},
                   {"*DI *IVAR 1 2"},
                   {"*CPOR 1e-5 2"},
                   {"*GRID *CART 1 1 1.5"}};
    for (const auto& c : refused) {
        studio::BuilderModel m;
        m.grid.nx = 3;
        studio::ImportContext ctx{m, 3, 1, 2, 0};
        EXPECT_THROW(studio::importGridStatement(ctx, statement(c.text)), studio::Unsupported) << c.text;
    }
}

// A keyword that opens no form (*GEOMECH) after a rock-fluid table starts its own statement: the
// table's rows reach the form and the geomechanics input stays free text of its own (it was once
// read as values of the *SWT before it, which kept the whole table as text).
TEST(RockFluidImport, KeywordAfterATableIsNotItsValue) {
    studio::BuilderModel m;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(
        studio::openDeckFile(ZAN_SOURCE_DIR "/examples/geomechanics/geomechanics.dat", m, notes, error))
        << error;
    // Asserted rather than expected, because the lines below index into these tables.
    ASSERT_EQ(m.rockFluid.sat.size(), 1u);
    ASSERT_EQ(m.rockFluid.sat[0].swt.size(), 3u);
    EXPECT_EQ(m.rockFluid.sat[0].swt[1], (std::vector<double>{0.5, 0.09, 0.18, 0.0}));
    // Searching backwards from position 0 makes this a starts-with test. "1.0E6" must survive as
    // typed, which shows the text was kept and not regenerated from numbers.
    EXPECT_EQ(m.rockFluid.sat[0].extra.rfind("*GEOMECH\n*GMELASTMOD *CON 1.0E6\n", 0), 0u)
        << m.rockFluid.sat[0].extra;
}
