// Pages handed back to the system: whole pages inside a block read as zeros afterwards, the bytes of
// its partial first and last pages keep their values, and blocks without a whole page are left alone;
// threads started after the arenas are shared allocate from the one arena; large blocks come from
// the heap and their memory is kept for the next ones; the case's set-up input
// is freed while what the wells of later schedule entries read stays.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/grid_spec.hpp"
#include "sim/memory_release.hpp"

namespace zan {
namespace {

TEST(MemoryRelease, WholePagesReadAsZerosAndPartialPagesKeepTheirBytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        std::size_t offset;  // start of the block after a page boundary
        std::size_t bytes;
    };
    const std::vector<Case> cases = {
        {8, 5 * page}, {0, 3 * page}, {page / 2, page}, {24, page - 100}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + " bytes " + std::to_string(c.bytes));
        std::vector<unsigned char> storage(8 * page, 0xA5);
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(storage.data());
        const std::uintptr_t aligned = (base + page - 1) / page * page;
        unsigned char* block = reinterpret_cast<unsigned char*>(aligned + c.offset);
        releasePages(block, c.bytes);
        const std::uintptr_t begin = (aligned + c.offset + page - 1) / page * page;
        const std::uintptr_t end = (aligned + c.offset + c.bytes) / page * page;
        for (std::size_t i = 0; i < storage.size(); ++i) {
            const std::uintptr_t at = base + i;
            const bool released = at >= begin && at < end;
            ASSERT_EQ(storage[i], released ? 0 : 0xA5) << "byte " << i;
        }
    }
}

// The allocator's own report lists one <heap> element per arena.
int allocatorArenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    if (out == nullptr) return -1;
    const bool ok = ::malloc_info(0, out) == 0;
    if (std::fclose(out) != 0 || !ok) {
        std::free(text);
        return -1;
    }
    const std::string report(text, size);
    std::free(text);
    int arenas = 0;
    for (std::size_t at = report.find("<heap nr="); at != std::string::npos;
         at = report.find("<heap nr=", at + 1))
        ++arenas;
    return arenas;
}

// Threads that allocate at the same time, each holding its blocks until all have allocated.
void allocateOnThreads(int threads) {
    std::vector<std::thread> team;
    std::vector<std::vector<double>> blocks(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        team.emplace_back([&blocks, t] {
            for (int i = 0; i < 64; ++i) blocks[static_cast<std::size_t>(t)].resize(1000 * (i + 1), 1.0);
        });
    for (std::thread& thread : team) thread.join();
}

TEST(MemoryRelease, ThreadsStartedAfterSharingAllocateFromTheOneArena) {
    // A fresh process: threads of earlier tests would have taken arenas of their own already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            shareOneAllocatorArena();
            allocateOnThreads(4);
            std::exit(allocatorArenas() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Keeps the compiler from dropping an allocation whose contents nothing reads.
void keepBlock(void* block) {
    asm volatile("" : : "g"(block) : "memory");
}

TEST(MemoryRelease, LargeBlocksComeFromTheHeapAndTheirMemoryServesTheNext) {
    // A fresh process, so that the settings reach no other test.
    EXPECT_EXIT(
        {
            keepFreedBlocksInHeap();
            constexpr std::size_t bytes = std::size_t{256} << 20;  // far above the mapping threshold
            const std::size_t mappedBefore = ::mallinfo2().hblkhd;
            auto* first = static_cast<unsigned char*>(std::malloc(bytes));
            if (first == nullptr) std::exit(2);
            std::memset(first, 1, bytes);
            keepBlock(first);
            const bool fromHeap = ::mallinfo2().hblkhd == mappedBefore;
            std::free(first);
            const bool kept = ::mallinfo2().fordblks >= bytes;
            void* second = std::malloc(bytes);
            keepBlock(second);
            const bool reused = second == first;
            std::free(second);
            std::exit(fromHeap && kept && reused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MemoryRelease, SetUpGridArraysAreFreedAndTheWellsInputKept) {
    struct Case {
        const char* name;
        std::vector<double> netGross;
        bool netGrossKept;
    };
    const std::vector<Case> cases = {{"net-to-gross of ones", {1.0, 1.0, 1.0, 1.0}, false},
                                     {"net-to-gross given", {1.0, 0.5, 1.0, 1.0}, true},
                                     {"net-to-gross not a number", {1.0, 1.0, std::nan(""), 1.0}, true},
                                     {"no net-to-gross", {}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridSpec g;
        g.ni = 2;
        g.nj = 2;
        g.nk = 1;
        const std::vector<double> four(4, 2.0);
        for (std::vector<double>* v : {&g.di, &g.dj, &g.dk, &g.porosity, &g.permI, &g.permJ, &g.permK,
                                       &g.transI, &g.transJ, &g.transK, &g.volumeFactor, &g.zcorn})
            *v = four;
        g.coord.assign(54, 1.0);
        g.cornerXY.assign(64, 1.0);
        g.areaFactors.assign(4, {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
        for (std::vector<std::int32_t>* v :
             {&g.active, &g.rockType, &g.pvtRegion, &g.surfRegion, &g.equilRegion})
            v->assign(4, 1);
        g.netGross = c.netGross;
        g.dtop.assign(4, 3.0);

        releaseSetUpGridArrays(g);

        for (const std::vector<double>* v : {&g.di, &g.dj, &g.dk, &g.coord, &g.zcorn, &g.cornerXY,
                                             &g.porosity, &g.transI, &g.transJ, &g.transK, &g.volumeFactor}) {
            EXPECT_TRUE(v->empty());
            EXPECT_EQ(v->capacity(), 0u);
        }
        EXPECT_TRUE(g.areaFactors.empty());
        for (const std::vector<std::int32_t>* v :
             {&g.active, &g.rockType, &g.pvtRegion, &g.surfRegion, &g.equilRegion})
            EXPECT_EQ(v->capacity(), 0u);
        // The wells' connection factors read the permeabilities and the net-to-gross at their cells.
        EXPECT_EQ(g.permI, four);
        EXPECT_EQ(g.permJ, four);
        EXPECT_EQ(g.permK, four);
        EXPECT_EQ(g.netGross.size(), c.netGrossKept ? 4u : 0u);
        if (c.netGrossKept) {
            EXPECT_EQ(g.netGross[1], c.netGross[1]);
        }
        EXPECT_EQ(g.dtop, std::vector<double>(4, 3.0));
        EXPECT_EQ(g.ni * g.nj * g.nk, 4);
    }
}

}  // namespace
}  // namespace zan
