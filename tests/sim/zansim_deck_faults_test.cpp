// Bad decks given to the zansim program: each ends with exit code 2 and one located error line,
// and nothing is simulated.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace {

// A complete one-dimensional oil-water deck (SI units) that zansim runs; each case edits one line.
const char* const kDeck = R"(*TITLE1 'Oil-water 1D'
*INUNIT *SI
*GRID *CART 5 1 1
*KDIR *DOWN
*DI *CON 20
*DJ *CON 20
*DK *CON 10
*DTOP 5*2000
*POR *CON 0.25
*PERMI *CON 100
*PERMJ *EQUALSI
*PERMK *CON 10
*CPOR 5.0E-7
*PRPOR 20000
*MODEL *OILWATER
*PVT
    10000   0    1.0120   80    2.00   0.015
    20000   0    1.0100  160    2.05   0.018
    30000   0    1.0080  230    2.10   0.021
*DENSITY *OIL 850
*DENSITY *WATER 1000
*REFPW 20000
*BWI 1.01
*CW 4.5E-7
*VWI 0.5
*CVW 0.0
*ROCKFLUID
*RPT 1
*SWT
    0.20  0.0     1.0     20
    0.50  0.09    0.18    2
    0.75  0.30    0.0     0.2
    1.00  0.60    0.0     0.0
*INITIAL
*VERTICAL *BLOCK_CENTER *WATER_OIL
*REFPRES 20000
*REFDEPTH 2005
*DWOC 2100
*NUMERICAL
*DTMAX 30
*RUN
*DATE 2024 1 1
*TIME 1
*STOP
)";

class ZansimDeckFaults : public zan::testing::ScratchFolderTest {
  protected:
    // The deck with its line `from` replaced by `to` ("" removes the line).
    std::string deckWith(const std::string& from, const std::string& to) const {
        std::string text = kDeck;
        const std::size_t at = text.find(from + "\n");
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size() + 1, to.empty() ? "" : to + "\n");
        return file("case.dat", text);
    }
    std::vector<std::string> runArgs(const std::string& deck) const {
        return {deck, "--out", (folder_ / "case").string()};
    }
};

TEST_F(ZansimDeckFaults, ImpossibleInputEndsWithALocatedError) {
    struct Case {
        const char* label;
        std::string from;
        std::string to;
        std::string error;  // after "<deck>:"
    };
    const std::vector<Case> cases = {
        {"negative permeability", "*PERMI *CON 100", "*PERMI *CON -100",
         "10: *PERMI must not be negative: -100 in cell (1, 1, 1)"},
        {"negative porosity", "*POR *CON 0.25", "*POR *CON -0.25",
         "9: *POR must not be negative: -0.25 in cell (1, 1, 1)"},
        {"negative thickness", "*DK *CON 10", "*DK *CON -10",
         "7: *DK must not be negative: -10 in cell (1, 1, 1)"},
        {"negative reference pressure", "*REFPRES 20000", "*REFPRES -4815",
         "36: *REFPRES must not be negative, found -4815"},
        {"a number beyond the double range", "*PRPOR 20000", "*PRPOR 1e309",
         "14: *PRPOR: expected a finite number, found '1e309'"},
        {"a 400-digit integer", "*CVW 0.0", "*CVW 1" + std::string(399, '0'),
         "26: *CVW: expected a finite number, found '1" + std::string(39, '0') + "...'"},
        {"a cell count beyond 64 bits", "*GRID *CART 5 1 1", "*GRID *CART 2147483647 2147483647 3",
         "3: *GRID: grid of 2147483647 x 2147483647 x 3 cells is too large (at most 2147483647)"},
        {"an included device", "*CPOR 5.0E-7", "*INCLUDE '/dev/zero'",
         "13: cannot open deck file: /dev/zero (not a regular file)"},
        {"a grid without a depth", "*DTOP 5*2000", "", "3: *GRID *CART needs *DTOP or *DEPTH"},
        {"cells too thin for any pore volume", "*DI *CON 20", "*DI *CON 1e-300",
         "3: *GRID: grid has no active cells"},
        {"a reference depth of 1e300", "*REFDEPTH 2005", "*REFDEPTH 1e300",
         "37: *REFDEPTH: value '1e300' lies outside the physical range of the reference depth, -100000 to "
         "100000 "
         "m: 100 km either way; the deepest wells reach about 12 km"},
        {"a water reference pressure of 1e300", "*REFPW 20000", "*REFPW 1e300",
         "22: *REFPW: value '1e300' lies outside the physical range of the water reference pressure, 0 to "
         "1e+10 "
         "Pa (0 to 1e+07 in the deck's units): as *REFPRES"},
        {"a dead-oil table with falling pressures", "    30000   0    1.0080  230    2.10   0.021",
         "    15000   0    1.0080  230    2.10   0.021", "16: *PVT: dead-oil table: pressures must increase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string deck = deckWith(c.from, c.to);
        const auto r = zan::testing::runProgram(ZANSIM_PROGRAM, runArgs(deck));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "ERROR: " + deck + ":" + c.error + "\n");
        EXPECT_EQ(r.out, "");
    }
}

// A grid whose arrays do not fit in memory fails at the keyword that asked for the memory. The
// address space is capped with prlimit so the test does not depend on the machine's memory.
TEST_F(ZansimDeckFaults, MemoryExhaustionFailsAtTheKeyword) {
    const std::string prlimit = "/usr/bin/prlimit";
    if (!std::filesystem::exists(prlimit)) GTEST_SKIP() << "prlimit is not installed";
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space at start-up, so a program built with it
    // cannot run under an address-space limit at all.
    GTEST_SKIP() << "an address-space limit and AddressSanitizer exclude each other";
#endif
    const std::string deck = deckWith("*GRID *CART 5 1 1", "*GRID *CART 2000 2000 100");
    std::vector<std::string> args = {"--as=1500000000", ZANSIM_PROGRAM};
    for (const std::string& a : runArgs(deck)) args.push_back(a);
    const auto r = zan::testing::runProgram(prlimit, args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "ERROR: " + deck + ":5: not enough memory to read *DI\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
