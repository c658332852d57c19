/*
 * Runs deck text through the schedule scanner and checks both what the scan holds and the
 * canonical text written from it. Text goes through splitStatements and scanSchedule into a
 * ScheduleScan, whose blocks, entries, well order and representable flag are tested directly. The
 * canonical text is then compared with fixed strings, or with the text of a second schedule that
 * means the same. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/deck_import.hpp"

namespace {

// The stop position that splitStatements reports is dropped, as these tests need only the
// statements. A literal argument and the statement list are both gone once this returns, so the
// scan has to hold its own data.
studio::ScheduleScan scan(const std::string& text) {
    std::size_t end = 0;
    return studio::scanSchedule(studio::splitStatements(text, end));
}

// With omitStart the DATE line is left out, so schedules that differ only in their start date can
// be compared.
std::string canonical(const std::string& text, bool omitStart = false) {
    return studio::canonicalScheduleText(scan(text), omitStart);
}

}  // namespace

// Without any statement there is still one open block, and the start date falls back to 1 January
// 2025. The canonical text has no DATE line even though omitStart is false, because the deck
// states no date.
TEST(ScheduleScan, EmptySchedule) {
    const studio::ScheduleScan s = scan("");
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_TRUE(s.wellOrder.empty());
    // Packs the date into one number so a single comparison covers all three parts: 2025 * 10000 +
    // 1 * 100 + 1 = 20250101.
    EXPECT_EQ(s.startY * 10000 + s.startM * 100 + s.startD, 20250101);
    EXPECT_TRUE(s.representable);
    EXPECT_EQ(studio::canonicalScheduleText(s, false), "ORDER\nBLOCK\nEND \n");
}

// The flag is per schedule: one statement the forms cannot hold makes the whole scan
// unrepresentable. Cell ranges must ascend, so 1:3 passes and 3:1 does not, and 1:2000000000 is
// turned down as well.
TEST(ScheduleScan, WhatTheFormsCanHold) {
    const struct {
        const char* text;
        bool representable;
    } cases[] = {
        {"*RUN\n*TIME 0\n", true},
        {"*TIME -1\n", false},
        {"*TIME\n", false},
        {"*TIME 1 2\n", false},
        {"*DATE 2010 5 1.5\n", false},
        {"*DATE 2010 5 1\n*DATE 2011 1 1\n", false},
        {"*TIME 1\n*DATE 2010 5 1\n", false},
        {"*WELL 'P1'\n", true},
        {"*WELL 1 'P1'\n", false},
        {"*WELL 'P1' *VERT\n", false},
        {"*WELL 'I1'\n*INJECTOR 'I1'\n", true},
        {"*WELL 'I1'\n*INJECTOR *MOBWEIGHT 'I1'\n", false},
        {"*INCOMP *WATER\n", false},
        {"*WELL 'P1'\n*PERF *GEO 'P1'\n1 1 1:3 1.0\n", true},
        {"*WELL 'P1'\n*PERF *GEO 'P1'\n1 1 3:1\n", false},
        {"*WELL 'P1'\n*PERF *GEO 'P1'\n1 1 'x'\n", false},
        {"*WELL 'P1'\n*PERF *GEO 'P1'\n1 1 1 0.5 'note'\n", false},
        {"*WELL 'P1'\n*PERF *GEO 'P1'\n1 1 1:2000000000\n", false},
        {"*WELL 'P1'\n*PERF *KH 'P1'\n1 1 1\n", false},
        {"*WELL 'P1'\n*PERF 'P1'\n", true},
        {"*GCINJSOL 'P1' 'P2' 'SEA'\n", true},
        {"*GCINJSOL 'SEA'\n", false},
        {"*GCINJSOL 'P1'\n'SEA'\n", false},
        {"*DTWELL 0.5\n", true},
        {"*DTWELL\n", false},
        {"*WELL 'P1'\n*WMEOR 'P1' 1\n", false},
        {"*DTMAX 2\n", false},
    };
    // The rows have no names, so the deck text is printed with a failure.
    for (const auto& c : cases) EXPECT_EQ(scan(c.text).representable, c.representable) << c.text;
}

// A statement that applies to several wells becomes one entry for each. *OPERATE names no well and
// takes those of the *INJECTOR before it, I1 and I2.
TEST(ScheduleScan, EntriesPerWell) {
    const studio::ScheduleScan s = scan(
        "*DATE 2010.7 5 1\n*WELL 'I1'\n*WELL 'I2'\n*INJECTOR 'I1' 'I2'\n*OPERATE *MAX *STW 500\n"
        "*WELL 'P1'\n*PERF *GEO 'P1'\n1 1 1:3 1.0\n1:2 1 1\n*TIME 10\n*ALTER 'I1' 'I2'\n100 200\n");
    // The year 2010.7 is cut to its whole part.
    EXPECT_EQ(s.startY, 2010);
    EXPECT_EQ(s.wellOrder, (std::vector<std::string>{"I1", "I2", "P1"}));
    ASSERT_EQ(s.blocks.size(), 2u);
    const auto& b0 = s.blocks[0].entries;
    int operates = 0;
    for (const auto& e : b0)
        if (e.keyword == "OPERATE") {
            ++operates;
            EXPECT_EQ(e.text, "OPERATE MAX STW 500");
            EXPECT_EQ(e.kind, 1);
        }
    // One *OPERATE in the deck, two entries in the block.
    EXPECT_EQ(operates, 2);
    const studio::ScheduleEntry& perf = b0.back();
    // Ranges expand to one cell per index: 1 1 1:3 gives three cells and 1:2 1 1 gives two, so
    // five in all. The second row has no fourth value, and its cells are written with 1 there.
    ASSERT_EQ(perf.cells.size(), 5u);
    EXPECT_EQ(perf.cells[2].k, 3);
    EXPECT_EQ(perf.cells[4].i, 2);
    EXPECT_EQ(perf.text, "PERF GEO { } 1,1,1,1 1,1,2,1 1,1,3,1 1,1,1,1 2,1,1,1");
    // *TIME 10 ends the first block at 10, and the statements after it go to a second one.
    EXPECT_EQ(s.blocks[0].tEnd, 10);
    const auto& b1 = s.blocks[1].entries;
    ASSERT_EQ(b1.size(), 2u);
    // Two wells and two values are paired in order: I1 gets 100 and I2 gets 200.
    EXPECT_EQ(b1[0].text, "ALTER 100");
    EXPECT_EQ(b1[1].well, "I2");
    EXPECT_EQ(b1[1].text, "ALTER 200");

    // A value that is also a registered well number is read as a well.
    const studio::ScheduleScan n = scan("*WELL 100 'P1'\n*ALTER 'P1' 100\n");
    // 'P1' and 100 name the same well here, so no value is left for *ALTER and the entry's kind is
    // 0, not the 1 of the *OPERATE entries.
    EXPECT_EQ(n.blocks[0].entries.back().kind, 0);
}

TEST(CanonicalSchedule, GoldenTextForTwoWellsAndThreeBlocks) {
    const std::string deck = R"(*RUN
*DATE 2025 1 1
*DTWELL 1
*WELL 'INJ'
*INJECTOR 'INJ'
*INCOMP *WATER
*OPERATE *MAX *STW 100
*GEOMETRY *K 0.25 0.249 1 0
*PERF *GEO 'INJ'
1 1 1:2 1
*WELL 'PROD'
*PRODUCER 'PROD'
*OPERATE *MAX *STO 100
*PERF *GEO 'PROD'
20 1 1:2 1
*WPOLYMER 'INJ' 0.5
*TIME 365
*ALTER 'INJ'
150
*WPOLYMER 'INJ' 0.5
*SHUTIN 'PROD'
*OPEN 'PROD'
*TIME 730
*WPOLYMER 'INJ' 0.8
*SHUTIN 'PROD'
*TIME 1095
*STOP
)";
    // *GEOMETRY is folded into the PERF entries of both wells. In the second block the unchanged
    // *WPOLYMER 0.5 disappears, and *SHUTIN followed by *OPEN becomes OPENSTATE 1. The third block
    // writes 0.8 with 17 digits. *TIME 1095 leaves an empty last block without an end time, hence
    // the bare END.
    const std::string expected =
        "DATE 2025 1 1\n"
        "ORDER 'INJ' 'PROD'\n"
        "BLOCK\n"
        "  DTWELL 1\n"
        "  WELL 'INJ': [INJECTOR] [OPERATE MAX STW 100] / [INCOMP WATER] [PERF GEO { GEOMETRY K 0.25 "
        "0.249 1 0 } 1,1,1,1 1,1,2,1] [WELL] [WPOLYMER 0.5]\n"
        "  WELL 'PROD': [PRODUCER] [OPERATE MAX STO 100] / [PERF GEO { GEOMETRY K 0.25 0.249 1 0 } "
        "20,1,1,1 20,1,2,1] [WELL]\n"
        "END TIME 365\n"
        "BLOCK\n"
        "  WELL 'INJ': [ALTER 150] [OPENSTATE 1] /\n"
        "  WELL 'PROD': [OPENSTATE 1] /\n"
        "END TIME 730\n"
        "BLOCK\n"
        "  WELL 'INJ': / [WPOLYMER 0.80000000000000004]\n"
        "  WELL 'PROD': [OPENSTATE 0] /\n"
        "END TIME 1095\n"
        "BLOCK\n"
        "END \n";
    const studio::ScheduleScan s = scan(deck);
    EXPECT_TRUE(s.representable);
    EXPECT_EQ(studio::canonicalScheduleText(s, false), expected);
    // Dropping the start removes the DATE line and nothing else, so the rest must equal the full
    // text from ORDER on.
    EXPECT_EQ(studio::canonicalScheduleText(s, true), expected.substr(expected.find("ORDER")));
}

TEST(CanonicalSchedule, NormalisesWhatDoesNotChangeTheSchedule) {
    // General statements in another order, wells in another order.
    EXPECT_EQ(canonical("*DTWELL 1\n*DTMAX 2\n"), canonical("*DTMAX 2\n*DTWELL 1\n"));
    // Both texts declare the wells in the same order, which the ORDER line records; only the two
    // *SHUTIN statements change places.
    const std::string wells = "*WELL 'A'\n*WELL 'B'\n";
    EXPECT_EQ(canonical(wells + "*SHUTIN 'B'\n*SHUTIN 'A'\n"),
              canonical(wells + "*SHUTIN 'A'\n*SHUTIN 'B'\n"));
    // Open state: the last word wins; with a re-control the statements stay as written.
    const std::string a = "*WELL 'A'\n";
    EXPECT_NE(canonical(a + "*SHUTIN 'A'\n*OPEN 'A'\n").find("[OPENSTATE 1] /"), std::string::npos);
    EXPECT_NE(canonical(a + "*OPEN 'A'\n*SHUTIN 'A'\n").find("[OPENSTATE 0] /"), std::string::npos);
    // The last *ALTER in a block replaces the earlier one, and it also counts as opening the well,
    // though no *OPEN is written.
    EXPECT_NE(canonical(a + "*ALTER 'A' 5\n*ALTER 'A' 6\n").find("': [ALTER 6] [OPENSTATE 1] /"),
              std::string::npos);
    EXPECT_NE(canonical(a + "*SHUTIN 'A'\n*OPERATE *MAX *STO 5\n*OPEN 'A'\n")
                  .find("': [SHUTIN] [OPERATE MAX STO 5] [OPEN] /"),
              std::string::npos);
    // A non-persistent attribute repeated in one block is written twice.
    EXPECT_NE(canonical(a + "*QUAL 0.5\n*QUAL 0.5\n").find("/ [QUAL 0.5] [QUAL 0.5] [WELL]"),
              std::string::npos);
}
