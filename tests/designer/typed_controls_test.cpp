// Controls-table cells typed as no value their column takes: kept in the model, its JSON and the
// deck as typed, and each named by validate with its well, period and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/builder_model.hpp"
#include "designer/typed_controls_cases.hpp"

using studio::BuilderModel;

namespace {

// The messages validate gives for the Wells & Schedule section.
std::vector<std::string> scheduleMessages(const BuilderModel& m) {
    std::vector<std::string> messages;
    for (const auto& issue : m.validate())
        if (issue.section == 6) messages.push_back(issue.message);
    return messages;
}

}  // namespace

TEST(Validate, NamesEveryTypedControlCell) {
    EXPECT_TRUE(scheduleMessages(typed_controls::model({"none", 0, 0, {}, "", "", false})).empty());
    for (const auto& c : typed_controls::cases()) {
        SCOPED_TRACE(c.name);
        const BuilderModel m = typed_controls::model(c);
        const auto& control = m.schedule.periods[c.period].ctl[c.well];
        // The cell that does not read kept as typed, never read as 0 or as unset; the others read.
        ASSERT_EQ(control.typed.size(), c.cells.size());
        for (std::size_t k = 0; k < c.cells.size(); ++k)
            EXPECT_EQ(control.typed[k], c.message.find(studio::kControlColumns[k]) != std::string::npos
                                            ? c.cells[k]
                                            : std::string());
        EXPECT_EQ(scheduleMessages(m), std::vector<std::string>{c.message});
        // Saved and opened again: the same cells, the same message.
        BuilderModel back;
        std::string error;
        ASSERT_TRUE(back.fromJson(m.toJson(), error)) << error;
        EXPECT_EQ(back.schedule.periods, m.schedule.periods);
        EXPECT_EQ(scheduleMessages(back), std::vector<std::string>{c.message});
    }
}

TEST(DeckWriter, WritesTypedControlCellsWhereTheValueGoes) {
    for (const auto& c : typed_controls::cases()) {
        SCOPED_TRACE(c.name);
        const std::string deck = typed_controls::model(c).toDeck();
        EXPECT_NE(deck.find("\n" + c.deckLine + "\n"), std::string::npos) << deck;
    }
    // A period's first step typed as no number: written as typed where the step goes.
    BuilderModel m = typed_controls::model({"none", 0, 0, {}, "", "", false});
    m.schedule.periods[1].typed = {"730", "1", "1 day"};
    EXPECT_NE(m.toDeck().find("\n*TIME 365\n*DTWELL ?\n*TIME 730\n"), std::string::npos) << m.toDeck();
}

TEST(Validate, StoreControlCellsReadsTheCellsThatRead) {
    BuilderModel::WellControl c;
    c.rate = 100;
    c.bhp = 50;
    // Every cell reads: no cells kept, the empty ones unset (an empty Target is 0).
    studio::storeControlCells(c, {"", "", "80", "0.5", "", "1e-3", ""});
    EXPECT_TRUE(c.typed.empty());
    EXPECT_EQ(c.rate, 0);
    EXPECT_FALSE(c.bhp);
    EXPECT_EQ(c.tinj, 80);
    EXPECT_EQ(c.qual, 0.5);
    EXPECT_EQ(c.surf, 1e-3);
    // One cell does not: it is kept as typed, the value it stands for untouched; the others read.
    studio::storeControlCells(c, {"x", "60", "", "", "", "", ""});
    EXPECT_EQ(c.typed, (std::vector<std::string>{"x", "", "", "", "", "", ""}));
    EXPECT_EQ(c.rate, 0);
    EXPECT_EQ(c.bhp, 60);
    studio::storeControlCells(c, {"120", "60", "", "", "", "", ""});
    EXPECT_TRUE(c.typed.empty());
    EXPECT_EQ(c.rate, 120);
}

// A BHP limit, temperature, quality or control type changed in a later period is not carried by
// the deck, which changes only the target, the open state, the concentrations and the water there.
TEST(Validate, NamesLaterChangesTheDeckCannotCarry) {
    struct Case {
        const char* name;
        void (*change)(BuilderModel::WellControl&);
        std::string message;
    } cases[] = {
        {"BHP limit", [](BuilderModel::WellControl& c) { c.bhp = 80; },
         "well PROD, period 2: the BHP limit differs from period 1, which the deck cannot carry (after the "
         "first period it changes only the target, the open state, the concentrations and the water)"},
        {"control type", [](BuilderModel::WellControl& c) { c.rateType = studio::RateType::Bhp; },
         "well PROD, period 2: the control (STO to BHP) differs from period 1, which the deck cannot carry "
         "(after the first period it changes only the target, the open state, the concentrations and the "
         "water)"},
        {"temperature", [](BuilderModel::WellControl& c) { c.tinj = 200; },
         "well PROD, period 2: the injection temperature differs from period 1, which the deck cannot carry "
         "(after the first period it changes only the target, the open state, the concentrations and the "
         "water)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuilderModel m;
        m.schedule.periods.push_back(m.schedule.periods[0]);
        m.schedule.periods[1].tEnd = 730;
        EXPECT_TRUE(scheduleMessages(m).empty());
        c.change(m.schedule.periods[1].ctl[1]);
        EXPECT_EQ(scheduleMessages(m), std::vector<std::string>{c.message});
    }
}

// Values of the grid's size lists and of a region's own tables that the deck would take wrong or
// leave out.
TEST(Validate, NamesCellSizesAndTableRowsTheDeckWouldTakeWrong) {
    struct Case {
        const char* name;
        void (*change)(BuilderModel&);
        int section;
        std::string message;
    } cases[] = {
        {"a negative cell size", [](BuilderModel& m) { m.grid.dk[2] = -10; }, 1,
         "*DK: -10 (value 3) is not a cell size (a positive length)"},
        {"a zero cell size", [](BuilderModel& m) { m.grid.di[0] = 0; }, 1,
         "*DI: 0 (value 1) is not a cell size (a positive length)"},
        {"an SWT of one row",
         [](BuilderModel& m) {
             m.rockFluid.sat[0].corey = false;
             m.rockFluid.sat[0].swt = {{0.2, 0, 1, 0}};
         },
         3,
         "saturation region 1: *SWT has one row, which the deck leaves out (a table needs two rows or more)"},
        {"a krw above one",
         [](BuilderModel& m) {
             m.rockFluid.sat[0].corey = false;
             m.rockFluid.sat[0].swt = {{0.2, 0, 1, 0}, {0.8, 1.5, 0, 0}};
         },
         3, "saturation region 1: *SWT row 2: 1.5 in column 2 is not a fraction from 0 to 1"},
        {"saturations not increasing",
         [](BuilderModel& m) {
             m.rockFluid.sat[0].corey = false;
             m.rockFluid.sat[0].swt = {{0.2, 0, 1, 0}, {0.8, 0.5, 0, 0}};
             m.rockFluid.sat[0].sgt = {{0, 0, 1, 0}, {0.5, 0.5, 0.2, 0}, {0.4, 0.8, 0, 0}};
         },
         3,
         "saturation region 1: *SGT row 3: the saturation 0.4 does not increase over the row before (0.5)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuilderModel m;
        ASSERT_TRUE(m.validate().empty());
        c.change(m);
        const auto issues = m.validate();
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].section, c.section);
        EXPECT_EQ(issues[0].message, c.message);
    }
}
