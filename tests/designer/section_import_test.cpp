/*
 * Checks how deck statements are carried into a BuilderModel and which ones the forms refuse. The
 * table tests feed one statement at a time to an importer, turn its outcome into a number with
 * held, and then look at the fields it wrote. The later tests open example decks below
 * ZAN_SOURCE_DIR, move a whole section into the forms or convert units, and compare the decks
 * generated before and after. Those need the example files to be present with the statements the
 * tests search for.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"
#include "designer/units.hpp"

namespace section_import_test {

using studio::BuilderModel;

// Throws unless the text holds exactly one statement, so a row whose text splits in two stops the
// test instead of checking only its first half.
studio::ImportStatement statement(const std::string& text) {
    std::size_t end = 0;
    const auto s = studio::splitStatements(text, end);
    if (s.size() != 1) throw std::runtime_error("expected one statement: " + text);
    return s[0];
}

// 1 held by the forms, 0 refused, -1 Unsupported.
int held(const std::function<bool()>& f) {
    // Only Unsupported becomes -1. Another exception, such as the runtime_error from statement,
    // passes through and fails the test instead of being counted as a refusal.
    try {
        return f() ? 1 : 0;
    } catch (const studio::Unsupported&) {
        return -1;
    }
}

// Every row gets a new model set to its fluid, so rows do not affect each other. The same
// statement can be held for one fluid and refused for another: *TRES 80 is taken for SRK and
// refused for BLACKOIL.
TEST(ModelStatements, ByFluidModel) {
    struct Case {
        const char* fluid;
        const char* text;
        // Uses the codes of held: 1, 0 or -1.
        int result;
        // Empty where the result alone matters. Otherwise it runs after a refusal too, to show
        // what the refused statement left in the model.
        std::function<bool(const BuilderModel&)> check;
    } cases[] = {
        {"OILWATER", "*MODEL *BLACKOIL", 1,
         [](const BuilderModel& m) { return m.fluid.model == studio::ModelKind::BlackOil; }},
        {"OILWATER", "*MODEL *FOO", 0,
         [](const BuilderModel& m) { return m.fluid.model == studio::ModelKind::OilWater; }},
        {"OILWATER", "*MODEL *BLACKOIL *EXTRA", -1, nullptr},
        {"OILWATER", "*MODEL *KVTHERMAL 3 3 2 1", 1,
         [](const BuilderModel& m) {
             // The counts 3 3 2 1 make the three components water, oleic and gas, in that order.
             // Kind and name are separate: the second component is oleic and yet is called WATER
             // here.
             return m.fluid.kvComps.size() == 3 &&
                    m.fluid.kvComps[0].kind == studio::KvComponentKind::Water &&
                    m.fluid.kvComps[1].kind == studio::KvComponentKind::Oleic &&
                    m.fluid.kvComps[2].kind == studio::KvComponentKind::Gas &&
                    m.fluid.kvComps[1].name == "WATER" && m.fluid.kvComps[2].cmm == 0;
         }},
        {"OILWATER", "*MODEL *KVTHERMAL 3 2 2 1", 0, nullptr},
        {"OILWATER", "*MODEL *KVTHERMAL 3 3 2 2", 0, nullptr},
        {"OILWATER", "*MODEL *KVTHERMAL 3 3 0 1", 0, nullptr},
        {"OILWATER", "*MODEL *KVTHERMAL 3 3 4 1", 0, nullptr},
        {"PR", "*NC 3 3", 1,
         [](const BuilderModel& m) { return m.fluid.comps.size() == 3 && m.fluid.comps[2].name == "C1"; }},
        {"PR", "*NC 3 2", 0, nullptr},
        {"BLACKOIL", "*TRES 80", 0, nullptr},
        {"SRK", "*TRES 80", 1, [](const BuilderModel& m) { return m.fluid.tres == 80; }},
        {"STEAM", "*REFPW 100", 0, nullptr},
        {"CO2STORE", "*REFPW 100", 0, nullptr},
        {"PR", "*PVT\n 100 0 1 0.01 1 0.02", 0, nullptr},
        {"BLACKOIL", "*PVT *BG 1\n 100 0 1 0.01 1 0.02\n 200 10 1.1 0.005 0.9 0.02", 1,
         [](const BuilderModel& m) {
             // The 1 after *BG is not part of the table. The rows start at 100 and 200, so
             // pvt[1][1] is the 10 in the second row.
             return m.fluid.pvtKind == studio::PvtKind::BgTableOne && m.fluid.pvt.size() == 2 &&
                    m.fluid.pvt[1][1] == 10;
         }},
        {"BLACKOIL", "*PVT 1\n 100 0 1 0.01 1 0.02", 1,
         [](const BuilderModel& m) { return m.fluid.pvtKind == studio::PvtKind::TableOne; }},
        {"BLACKOIL", "*PVT *EG 2\n 100 0 1 0.01 1 0.02", 0, nullptr},
        {"CO2STORE", "*CO2SOL *ON", 1, [](const BuilderModel& m) { return m.fluid.co2sol; }},
        {"CO2STORE", "*CO2SOL *MAYBE", 0, nullptr},
        {"OILWATER", "*GCKINRATE 'Calcite' 1 2", 0, nullptr},
        {"OILWATER", "*SPECHEAT", 0, [](const BuilderModel& m) { return m.thermal.specheat.empty(); }},
        {"OILWATER", "*DIFFUSION *WATER 1e-9 *OIL 2", 0,
         [](const BuilderModel& m) { return m.fluid.diffW == 1e-9; }},
        {"OILWATER", "*GCSOLUTION 'FW' 25 7 PRES 100 Na 0.1", 1,
         [](const BuilderModel& m) {
             // The PRES pair is taken out into its own field, and the remaining concentrations are
             // kept together as text.
             return m.fluid.gcSolutions.size() == 1 && m.fluid.gcSolutions[0].pres == 100 &&
                    m.fluid.gcSolutions[0].conc == "Na 0.1";
         }},
    };
    for (const Case& c : cases) {
        // Names the row in every failure below, as the checks by themselves report only true or
        // false.
        SCOPED_TRACE(std::string(c.fluid) + ": " + c.text);
        BuilderModel m;
        // The result is dereferenced directly, so the fluid of a row must be a word that
        // parseChoice knows.
        m.fluid.model = *studio::parseChoice<studio::ModelKind>(c.fluid);
        // Three components are in place beforehand, so *NC 3 3 agrees with the model's own count.
        if (std::string(c.fluid) == "PR") m.fluid.comps.assign(3, BuilderModel::Component{});
        // Filled beforehand so that the *SPECHEAT row can show the table being emptied although
        // the statement is refused.
        m.thermal.specheat = {{1, 2}};
        EXPECT_EQ(held([&] { return studio::importModelStatement(m, statement(c.text)); }), c.result);
        if (c.check) {
            // A refusal does not undo what was already read: *DIFFUSION *WATER 1e-9 *OIL 2 gives
            // 0, yet diffW is 1e-9 afterwards.
            EXPECT_TRUE(c.check(m));
        }
    }
    // *TCRIT needs one value per component; *BIN n(n-1)/2; a kinetic rate names an earlier reaction.
    BuilderModel m;
    // This model is kept through the following lines, so their order matters: the reaction has to
    // exist before its rate.
    m.fluid.model = studio::ModelKind::Pr;
    m.fluid.comps.assign(3, BuilderModel::Component{});
    // Two values for three components are Unsupported, which is -1, and not a plain refusal.
    EXPECT_EQ(held([&] { return studio::importModelStatement(m, statement("*TCRIT 1 2")); }), -1);
    // Three components make 3 * 2 / 2 = 3 pairs, which matches the three values.
    EXPECT_EQ(held([&] { return studio::importModelStatement(m, statement("*BIN 0.1 0.2 0.3")); }), 1);
    EXPECT_EQ(
        held([&] { return studio::importModelStatement(m, statement("*GCKINETIC 'Calcite' 1 1 0.5")); }), 1);
    // Held now that *GCKINETIC has declared 'Calcite'. In the table above, a rate without that
    // reaction is refused.
    EXPECT_EQ(held([&] { return studio::importModelStatement(m, statement("*GCKINRATE 'Calcite' rate")); }),
              1);
    // A reaction takes one rate; the second is refused and the first stays in place.
    EXPECT_EQ(held([&] { return studio::importModelStatement(m, statement("*GCKINRATE 'Calcite' again")); }),
              0);
    EXPECT_EQ(m.fluid.gcKinetic.at(0).mech, "rate");
}

// The oil and gas PVT tables among the Fluids section's kept statements, which the PVT form cannot
// hold: named once each in deck order, comments and other keywords left out, and found in text the
// reader refuses too.
TEST(ModelStatements, PvtTablesKeptAsText) {
    const struct Case {
        const char* kept;
        // The names come out in upper case with their star, whatever the case in the text: *pvdg
        // is listed as *PVDG.
        std::vector<std::string> tables;
    } cases[] = {
        {"*PVTO\n 1 14.7 1.06 1.04 /\n/\n*PVDG\n 14.7 6.0 0.008\n 5000 1500 0.03\n", {"*PVTO", "*PVDG"}},
        {"*pvdg\n 14.7 6.0 0.008\n*PVTG\n 14.7 0.1 6.0 0.008 /\n/\n*PVDG 2\n 14.7 6.0 0.008\n",
         {"*PVDG", "*PVTG"}},
        {"** *PVTO kept elsewhere\n*VISCREF 14.7 1.0\n", {}},
        {"*DENWS 62.4\n*PVT 2\n 14.7 1 1.06 6.0 1.04 0.008\n", {}},
        {"", {}},
        {"*PVTO 'unterminated\n 1 14.7 1.06 1.04 /\n", {"*PVTO"}},
    };
    for (const Case& c : cases) {
        BuilderModel m;
        // Index 2 is the section that *MODEL opens. The row with an empty text shows that a
        // default model adds no names of its own.
        m.extra[2] = c.kept;
        EXPECT_EQ(studio::pvtTablesKeptAsText(m), c.tables) << c.kept;
    }
}

// The context carries the current region from one statement to the next: *RPT selects it, and the
// tables that follow are stored there.
TEST(RockFluidStatements, RegionsAndTables) {
    struct Case {
        const char* fluid;
        const char* text;
        int result;
        // Takes the context as well, because the selected region is kept there and not in the
        // model.
        std::function<bool(const BuilderModel&, const studio::ImportContext&)> check;
    } cases[] = {
        {"BLACKOIL", "*RPT 2", 1,
         [](const BuilderModel& m, const studio::ImportContext& c) {
             // Regions count from 1 in the deck and from 0 here, so *RPT 2 selects index 1. The
             // list grows to two: the skipped region is filled in as a Corey one, and the selected
             // one is marked as not Corey.
             return c.region == 1 && m.rockFluid.sat.size() == 2 && m.rockFluid.sat[0].corey &&
                    !m.rockFluid.sat[1].corey;
         }},
        {"BLACKOIL", "*RPT 0", 0,
         [](const BuilderModel& m, const studio::ImportContext& c) {
             // A region number of 0 leaves the index negative, which marks that no region is
             // selected. An *RPT that cannot be read as a number throws instead and leaves the
             // index at 0.
             return c.region < 0 && m.rockFluid.sat.empty();
         }},
        {"BLACKOIL", "*RPT 'A'", -1,
         [](const BuilderModel&, const studio::ImportContext& c) { return c.region == 0; }},
        {"BLACKOIL", "*SWT\n 0.2 0 1 0", 0,
         [](const BuilderModel& m, const auto&) { return m.rockFluid.sat.empty(); }},
        {"BLACKOIL", "*SWT\n 0.2 0 1 0\n 0.8 1 0 0", 1,
         [](const BuilderModel& m, const auto&) {
             // Two rows are enough for a table. The single row in the case before is refused and
             // does not even create the region.
             return m.rockFluid.sat.size() == 1 && m.rockFluid.sat[0].swt.size() == 2;
         }},
        {"BLACKOIL", "*SURFADS\n 0 0\n 1 0.1", 1,
         [](const BuilderModel& m, const auto&) {
             // The adsorption rows have their own list, but the statement also creates the
             // saturation region it belongs to.
             return m.rockFluid.surfads.size() == 2 && !m.rockFluid.sat.at(0).corey;
         }},
        {"BLACKOIL", "*KROIL *STONE2", 1, nullptr},
        {"KVTHERMAL", "*KROIL *STONE2", 0, nullptr},
        {"BLACKOIL", "*GCWETTAB *MIE X 2 *IRREV\n 0 1\n 1 0", 1,
         [](const BuilderModel& m, const auto&) {
             // The word after *MIE is the species, the number after it goes to wetLsReg, and
             // *IRREV sets the flag. None of them is counted among the table rows.
             return m.rockFluid.wet && m.rockFluid.wetDriver == studio::WettabilityDriver::Mie &&
                    m.rockFluid.wetSpecies == "X" && m.rockFluid.wetLsReg == 2 && m.rockFluid.wetIrrev &&
                    m.rockFluid.wetTable.size() == 2;
         }},
        {"BLACKOIL", "*GCWETTAB *MIE 'X' 2\n 0 1", 0, nullptr},
        {"BLACKOIL", "*GCWETTAB *DLE 3\n 0 1", 1,
         [](const BuilderModel& m, const auto&) {
             // One row is enough here, and the flag stays off without *IRREV. The number must be
             // whole: 3.5 in its place is refused.
             return m.rockFluid.wetLsReg == 3 && !m.rockFluid.wetIrrev;
         }},
        {"BLACKOIL", "*GCWETTAB *DLE 3.5\n 0 1", 0, nullptr},
        {"BLACKOIL", "*SURFNUM *CON 2", 1,
         [](const BuilderModel& m, const auto&) { return m.rockFluid.surfnum == 2; }},
        {"BLACKOIL", "*SURFNUM *KVAR 1 2", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fluid) + ": " + c.text);
        BuilderModel m;
        m.fluid.model = *studio::parseChoice<studio::ModelKind>(c.fluid);
        // Emptied so that the size afterwards counts just the regions this statement created.
        m.rockFluid.sat.clear();
        // The context refers to the model instead of copying it, so the model must outlive it, and
        // the checks see the changes through m.
        studio::ImportContext ctx{m};
        EXPECT_EQ(held([&] { return studio::importRockFluidStatement(ctx, statement(c.text)); }), c.result);
        if (c.check) {
            EXPECT_TRUE(c.check(m, ctx));
        }
    }
    // After a rejected *RPT the tables of a region are refused rather than written to a negative index.
    BuilderModel m;
    // One context serves all the statements below, so each result depends on the *RPT before it.
    m.rockFluid.sat.clear();
    studio::ImportContext ctx{m};
    EXPECT_FALSE(studio::importRockFluidStatement(ctx, statement("*RPT 0")));
    EXPECT_FALSE(studio::importRockFluidStatement(ctx, statement("*SWT\n 0.2 0 1 0\n 0.8 1 0 0")));
    EXPECT_FALSE(studio::importRockFluidStatement(ctx, statement("*SURFADS\n 0 0")));
    EXPECT_TRUE(m.rockFluid.sat.empty());
    // A valid *RPT lifts the block, and the same *SWT that was refused above is now held.
    EXPECT_TRUE(studio::importRockFluidStatement(ctx, statement("*RPT 1")));
    EXPECT_TRUE(studio::importRockFluidStatement(ctx, statement("*SWT\n 0.2 0 1 0\n 0.8 1 0 0")));
    // One region, from the accepted table; the refused ones left nothing behind.
    EXPECT_EQ(m.rockFluid.sat.size(), 1u);
}

// "Use the forms" of a kept section: SPE1's schedule, with a statement no schedule form holds
// (*DRSDT), stays text and lists that statement; without it the importer puts the wells, the start
// date and the periods into the forms, and every other section is generated as before.
TEST(SectionIntoForms, KeptScheduleStaysTextOrGoesWhole) {
    BuilderModel m;
    std::vector<std::string> notes;
    std::string error;
    const std::string path = ZAN_SOURCE_DIR "/examples/spe1/spe1.dat";
    ASSERT_TRUE(studio::openDeckFile(path, m, notes, error)) << error;
    // Index 6 is the section that *RUN opens. It is kept whole as text, so the wells stay out of
    // the forms even though the forms could hold them.
    ASSERT_FALSE(m.raw[6].empty());
    ASSERT_TRUE(m.schedule.wells.empty());
    const studio::SectionInForms kept = studio::sectionIntoForms(m, 6, path);
    EXPECT_FALSE(kept.inForms);
    ASSERT_FALSE(kept.lost.empty());
    EXPECT_EQ(kept.lost.front(), "*DRSDT 0: the schedule forms cannot hold it");
    // The attempt returns its own model, which must equal the input when the section stays text.
    EXPECT_TRUE(kept.model == m);

    BuilderModel edited = m;
    const std::size_t at = edited.raw[6].find("*DRSDT 0\n");
    // Stops here if the statement is not found, as erasing at npos would throw.
    ASSERT_NE(at, std::string::npos);
    // Nine characters are "*DRSDT 0" and its line end, so no empty line remains.
    edited.raw[6].erase(at, 9);
    const studio::SectionInForms forms = studio::sectionIntoForms(edited, 6, path);
    // The list of lost statements may be empty even on failure, so front is called only after
    // checking.
    ASSERT_TRUE(forms.inForms) << (forms.lost.empty() ? std::string() : forms.lost.front());
    EXPECT_TRUE(forms.model.raw[6].empty());
    ASSERT_EQ(forms.model.schedule.wells.size(), 2u);
    EXPECT_EQ(forms.model.schedule.wells[0].name, "PROD");
    EXPECT_EQ(forms.model.schedule.wells[1].name, "INJ");
    EXPECT_EQ(forms.model.schedule.startY, 2015);
    // The 120 monthly *TIME statements of ten years, as periods with their report counts.
    int reports = 0;
    // One period can cover several *TIME statements, so the report counts are added up instead of
    // counting periods.
    for (const BuilderModel::Period& period : forms.model.schedule.periods) reports += period.reports;
    EXPECT_EQ(reports, 120);
    // Ten years of 365 days.
    EXPECT_EQ(forms.model.schedule.periods.back().tEnd, 3650);
    const auto before = m.generateSections(), after = forms.model.generateSections();
    // Stops before 6, the section that was meant to change.
    for (int s = 0; s < 6; ++s) {
        // The text of a section is its raw text if it was kept, and the generated one otherwise.
        // Comparing them this way covers both kinds.
        const std::string& was = m.raw[s].empty() ? before[s] : m.raw[s];
        const std::string& now = forms.model.raw[s].empty() ? after[s] : forms.model.raw[s];
        EXPECT_EQ(now, was) << s;
    }
    EXPECT_EQ(forms.model.title, m.title);
    EXPECT_EQ(forms.model.description, m.description);
    // A section already in the forms stays as it is; a section number out of range changes nothing.
    EXPECT_TRUE(studio::sectionIntoForms(m, 1, path).inForms);
    // The last section is 6, so 7 lies just past the end.
    EXPECT_FALSE(studio::sectionIntoForms(m, 7, path).inForms);
}

// A unit switch changes units only: a statement the deck does not have (geomechanics has no
// *PLYROCK and no *SURFROCK, whose rock density 2650 used to be converted and then written) stays
// out, one the deck has is converted, and every validation rule still holds.
TEST(SectionIntoForms, UnitSwitchWritesNoNewStatement) {
    BuilderModel m;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(
        studio::openDeckFile(ZAN_SOURCE_DIR "/examples/geomechanics/geomechanics.dat", m, notes, error))
        << error;
    // The reference for which statements the deck had before any conversion.
    const std::string before = m.toDeck();
    ASSERT_EQ(before.find("*PLYROCK"), std::string::npos);
    for (const char* target : {"FIELD", "METRIC", "SI"}) {
        // Each target starts from the deck as opened, so conversions and their rounding do not
        // build up.
        BuilderModel c = m;
        ASSERT_TRUE(c.convertUnits(target, notes, error)) << error;
        const std::string deck = c.toDeck();
        EXPECT_EQ(deck.find("*PLYROCK"), std::string::npos) << target;
        EXPECT_EQ(deck.find("*SURFROCK"), std::string::npos) << target;
        // Compares presence only, since the values themselves change with the units.
        EXPECT_EQ(deck.find("*PRPOR") == std::string::npos, before.find("*PRPOR") == std::string::npos);
        // Once written, the default is 2650 kg/m3 in the target's units (lb/bbl in FIELD).
        c.fluid.ipv = 0.1;
        // Setting these two fields makes the writer produce *PLYROCK and *SURFROCK, which brings
        // the density into the deck where it can be checked.
        c.rockFluid.surfAdsIdx = 2;
        const bool field = std::string(target) == "FIELD";
        // One lb/bbl is about 2.853 kg/m3, so 2650 becomes 928.84 in FIELD and stays 2650 in the
        // other two.
        EXPECT_NE(c.toDeck().find(field ? "*PLYROCK 0.1 1 928.84" : "*PLYROCK 0.1 1 2650 "),
                  std::string::npos)
            << target;
        EXPECT_NE(c.toDeck().find(field ? "*SURFROCK 2 928.84" : "*SURFROCK 2 2650\n"), std::string::npos)
            << target;
    }
    // A FIELD deck without the statements opens with the default in lb/bbl.
    BuilderModel spe1;
    ASSERT_TRUE(studio::openDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat", spe1, notes, error)) << error;
    EXPECT_EQ(spe1.fluid.rockRho, studio::defaultRockDensity(studio::ModelUnits::Field));
    EXPECT_EQ(spe1.rockFluid.surfRockRho, studio::defaultRockDensity(studio::ModelUnits::Field));
    BuilderModel p = m;
    p.fluid.rockRho = 2000;  // kg/m3 in SI
    // The 2000 above means kg/m3 only while the deck is in SI, so this is checked before
    // converting.
    ASSERT_EQ(studio::word(p.units), std::string("SI"));
    ASSERT_TRUE(p.convertUnits("FIELD", notes, error)) << error;
    // 2000 / 2.853 gives 701.01. The first value is 0, so a density other than the default is
    // enough to have the statement written.
    EXPECT_NE(p.toDeck().find("*PLYROCK 0 1 701.01"), std::string::npos) << p.toDeck();
}

}  // namespace section_import_test
