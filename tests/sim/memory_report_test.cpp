// The memory by owner that zansim --profile prints after the end-of-run report: the table's
// arithmetic, and a run's lines beside its peak resident memory.
#include "sim/memory_report.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace memory_report_test {

// Two counted owners and one that is not: the counted sum leaves the third out, and what the peak
// holds beyond the sum is "not accounted for" (1000 cells: 2 MB are 2000 bytes per cell).
TEST(MemoryReport, CountedOwnersAddUpAndThePeakKeepsTheRest) {
    const std::vector<zan::MemoryOwner> owners = {
        {"grid and geometry", 2000000, 1000000, true},
        {"Jacobian", 1500000, 1500000, true},
        {"output buffers", 0, 0, false},
    };
    const std::string text = zan::formatMemoryReport(owners, 1000, 6000000);
    EXPECT_EQ(text.rfind("---- memory by owner ----\n", 0), 0U) << text;
    EXPECT_NE(
        text.find(
            "  grid and geometry               2.0 MB        1.0 MB      2000 B/cell      1000 B/cell\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            "  counted                         3.5 MB        2.5 MB      3500 B/cell      2500 B/cell\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("  output buffers           not counted"), std::string::npos) << text;
    EXPECT_NE(text.find("  peak resident                   6.0 MB                       6000 B/cell\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  not accounted for               2.5 MB                       2500 B/cell\n"),
              std::string::npos)
        << text;
    EXPECT_NE(zan::formatMemoryReport(owners, 1000, std::nullopt).find("peak resident            not known"),
              std::string::npos);
    // The process's own parts follow, each only where it is known.
    EXPECT_EQ(text.find("resident at the end"), std::string::npos) << text;
    const std::string parts = zan::formatMemoryReport(owners, 1000, 6000000, {5000000, 700000, std::nullopt});
    EXPECT_NE(parts.find("  resident at the end             5.0 MB                       5000 B/cell\n"),
              std::string::npos)
        << parts;
    EXPECT_NE(parts.find("    program and libraries         0.7 MB                        700 B/cell\n"),
              std::string::npos)
        << parts;
    EXPECT_EQ(parts.find("allocator"), std::string::npos) << parts;
}

TEST(MemoryReport, ProcessMemoryReadsThisProcessAndTheAllocator) {
    // This process's resident memory holds its program's pages; glibc gives its free blocks.
    const zan::ProcessMemory m = zan::processMemory();
    ASSERT_TRUE(m.residentBytes.has_value());
    ASSERT_TRUE(m.programBytes.has_value());
    EXPECT_GT(*m.programBytes, 0);
    EXPECT_LE(*m.programBytes, *m.residentBytes);
    EXPECT_GE(*m.residentBytes, 0);
#if defined(__GLIBC__)
    EXPECT_TRUE(m.allocatorFreeBytes.has_value());
#endif
}

// The bytes per cell of an owner's held column in a report (the number before its first "B/cell").
double heldPerCell(const std::string& text, const std::string& owner) {
    const std::size_t at = text.find("  " + owner + " ");
    if (at == std::string::npos) return -1.0;
    std::istringstream line(text.substr(at, text.find('\n', at) - at));
    std::string previous, word;
    while (line >> word) {
        if (word == "B/cell") return std::stod(previous);
        previous = word;
    }
    return -1.0;
}

class ZansimMemory : public zan::testing::ScratchFolderTest {};

// SPE1 (300 cells, three equations): the memory table follows the run's last report line only with
// --profile; the Jacobian holds its blocks and the Newton system's vectors, and the counted owners
// stay below the process's peak.
TEST_F(ZansimMemory, ProfileRunPrintsTheOwnersAfterTheReport) {
    const std::string deck = zan::testing::sourcePath("examples/spe1/spe1.dat");
    const zan::testing::ProgramResult plain =
        zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", (folder_ / "plain").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("memory by owner"), std::string::npos);

    const zan::testing::ProgramResult profiled = zan::testing::runProgram(
        ZANSIM_PROGRAM, {deck, "--profile", "--out", (folder_ / "profiled").string()});
    ASSERT_EQ(profiled.exitCode, 0) << profiled.err;
    const std::size_t table = profiled.out.find("---- memory by owner ----\n");
    ASSERT_NE(table, std::string::npos) << profiled.out;
    EXPECT_GT(table, profiled.out.find("nonlinear: ")) << profiled.out;
    const std::string text = profiled.out.substr(table);
    const double jacobian = heldPerCell(text, "Jacobian");
    EXPECT_GE(jacobian, 72.0) << text;
    // SPE1's 10 x 10 x 3 grid has 740 connections: 1780 blocks of 72 bytes, with the pattern's row
    // starts, columns and diagonal positions (4 bytes each) and the Newton system's residual and
    // update (3 doubles per cell each) at least 507 bytes per cell.
    EXPECT_GE(jacobian, (1780.0 * 72 + (301 + 1780 + 300) * 4 + 2 * 300 * 3 * 8) / 300) << text;
    EXPECT_LT(jacobian, 72.0 * 30) << text;
    EXPECT_GT(heldPerCell(text, "AMG hierarchy"), 0.0) << text;
    EXPECT_LT(heldPerCell(text, "counted"), heldPerCell(text, "peak resident")) << text;
}

}  // namespace memory_report_test
