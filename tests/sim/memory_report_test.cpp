// The memory by owner that zansim --profile prints after the end-of-run report: the table's
// arithmetic, and a run's lines beside its peak resident memory.
#include "sim/memory_report.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "sim/run_program.hpp"
#include "support/paths.hpp"
#include "support/scratch_folder.hpp"

namespace memory_report_test {

// Two counted owners and one that is not: the counted sum leaves the third out, and what the peak
// holds beyond the sum is "not accounted for" (1000 cells: 2 MB are 2000 bytes per cell). The spare
// column is each owner's capacity beyond its arrays' sizes, apart from its held-only copies.
TEST(MemoryReport, CountedOwnersAddUpAndThePeakKeepsTheRest) {
    const std::vector<zan::MemoryOwner> owners = {
        {"grid and geometry", 2000000, 1000000, 250000, true},
        {"Jacobian", 1500000, 1500000, 0, true},
        {"output buffers", 0, 0, 0, false},
    };
    const std::string text = zan::formatMemoryReport(owners, 1000, 6000000);
    EXPECT_EQ(text.rfind("---- memory by owner ----\n", 0), 0U) << text;
    EXPECT_NE(text.find("  grid and geometry               2.0 MB        1.0 MB      2000 B/cell      1000 "
                        "B/cell       250 "
                        "B/cell\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  counted                         3.5 MB        2.5 MB      3500 B/cell      2500 "
                        "B/cell       250 "
                        "B/cell\n"),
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
    const std::string parts =
        zan::formatMemoryReport(owners, 1000, 6000000, {5000000, 700000, std::nullopt, std::nullopt});
    EXPECT_NE(parts.find("  resident at the end             5.0 MB                       5000 B/cell\n"),
              std::string::npos)
        << parts;
    EXPECT_NE(parts.find("    program and libraries         0.7 MB                        700 B/cell\n"),
              std::string::npos)
        << parts;
    EXPECT_EQ(parts.find("allocator"), std::string::npos) << parts;
    // The free blocks' resident part follows them.
    const std::string free =
        zan::formatMemoryReport(owners, 1000, 6000000, {5000000, 700000, 3000000, 400000});
    EXPECT_NE(free.find("    allocator's free blocks        3.0 MB                       3000 B/cell\n"
                        "      of them resident            0.4 MB                        400 B/cell\n"),
              std::string::npos)
        << free;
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
    // Measured only when asked: it hands the free blocks back.
    EXPECT_FALSE(m.allocatorFreeResidentBytes.has_value());
}

#if defined(__GLIBC__)
// A written block freed inside the heap stays resident among the allocator's free blocks until they
// are handed back: the measure finds it there, and a second measure finds it gone.
TEST(MemoryReport, FreeBlocksResidentPartIsWhatHandingBackReturns) {
    constexpr std::size_t kBlock = std::size_t{32} << 20;
    // The block comes from the heap, not a mapping of its own, and its freeing trims nothing.
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    char* block = static_cast<char*>(std::malloc(kBlock));
    char* after = static_cast<char*>(std::malloc(4096));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(after, nullptr);
    std::memset(block, 1, kBlock);
    std::memset(after, 1, 4096);
    // The compiler may not drop the block's allocation and writes as unread.
    asm volatile("" : : "r"(block), "r"(after) : "memory");
    std::free(block);
    const zan::ProcessMemory first = zan::processMemory(true);
    const zan::ProcessMemory second = zan::processMemory(true);
    std::free(after);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);  // the allocator's defaults
    ::mallopt(M_MMAP_MAX, 65536);
    ASSERT_TRUE(first.allocatorFreeResidentBytes.has_value());
    ASSERT_TRUE(first.allocatorFreeBytes.has_value());
    EXPECT_GE(*first.allocatorFreeBytes, static_cast<std::int64_t>(kBlock));
    EXPECT_GE(*first.allocatorFreeResidentBytes, static_cast<std::int64_t>(kBlock) * 3 / 4);
    EXPECT_LE(*first.allocatorFreeResidentBytes, *first.residentBytes);
    ASSERT_TRUE(second.allocatorFreeResidentBytes.has_value());
    EXPECT_LT(*second.allocatorFreeResidentBytes, static_cast<std::int64_t>(kBlock) / 4);
}
#endif

// The bytes-per-cell columns of an owner's line in a report (held, least and spare; the peak's
// lines have one).
std::vector<double> perCellColumns(const std::string& text, const std::string& owner) {
    std::vector<double> out;
    const std::size_t at = text.find("  " + owner + " ");
    if (at == std::string::npos) return out;
    std::istringstream line(text.substr(at, text.find('\n', at) - at));
    std::string previous, word;
    while (line >> word) {
        if (word == "B/cell") out.push_back(std::stod(previous));
        previous = word;
    }
    return out;
}

// The held bytes per cell of an owner's line; -1 without the line.
double heldPerCell(const std::string& text, const std::string& owner) {
    const std::vector<double> columns = perCellColumns(text, owner);
    return columns.empty() ? -1.0 : columns.front();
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
    // The case's arrays as read: a run this small keeps them all, the three permeabilities at least.
    EXPECT_GE(heldPerCell(text, "case input"), 3.0 * 8.0) << text;
    EXPECT_LT(heldPerCell(text, "counted"), heldPerCell(text, "peak resident")) << text;
    // The spare capacity is a part of what the owners hold beyond their least.
    for (const char* owner : {"grid and geometry", "cell state", "Jacobian", "preconditioner copies",
                              "AMG hierarchy", "wells", "case input", "counted"}) {
        const std::vector<double> v = perCellColumns(text, owner);
        ASSERT_EQ(v.size(), 3U) << owner << "\n" << text;
        EXPECT_GE(v[2], 0.0) << owner << "\n" << text;
        EXPECT_LE(v[2], v[0] - v[1] + 1.0) << owner << "\n" << text;
    }
    // The free blocks' resident part is measured at the end.
    EXPECT_NE(text.find("      of them resident "), std::string::npos) << text;
}

}  // namespace memory_report_test
