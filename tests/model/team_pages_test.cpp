// Fresh storage of the large cell records: reserveOnTeam makes room for the records without
// changing what the vector holds or will hold, leaves small and already large enough vectors alone,
// and touchFreshPages writes only inside its range, on whole pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/team_pages.hpp"

namespace zan {
namespace {

// A record with default values other than zero, like the cell records.
struct Record {
    double value = 1.5;
    std::int32_t index = -1;
    double derivative[3] = {0.0, 0.0, 0.0};
};

TEST(TeamPages, ReserveKeepsTheRecordsAndTheNewOnesAreValueInitialised) {
    const std::size_t large = kTeamPagesMinBytes / sizeof(Record) + 12345;  // not a page multiple
    struct Case {
        const char* name;
        std::size_t held;
    };
    for (const Case& c :
         std::vector<Case>{{"empty", 0}, {"a few records", 1000}, {"many records", large / 2}}) {
        std::vector<Record> records(c.held);
        for (std::size_t i = 0; i < c.held; ++i) records[i].index = static_cast<std::int32_t>(i);
        reserveOnTeam(records, large);
        ASSERT_GE(records.capacity(), large) << c.name;
        ASSERT_EQ(records.size(), c.held) << c.name;
        records.resize(large);
        for (std::size_t i = 0; i < large; ++i) {
            const std::int32_t index = i < c.held ? static_cast<std::int32_t>(i) : -1;
            ASSERT_EQ(records[i].index, index) << c.name << " record " << i;
            ASSERT_EQ(records[i].value, 1.5) << c.name << " record " << i;
            ASSERT_EQ(records[i].derivative[2], 0.0) << c.name << " record " << i;
        }
    }
}

TEST(TeamPages, SmallOrRoomyVectorsAndParallelRegionsAreHandled) {
    std::vector<double> small;
    reserveOnTeam(small, 1000);  // below the prepared size: left to the vector
    EXPECT_EQ(small.capacity(), 0u);

    const std::size_t count = 2 * kTeamPagesMinBytes / sizeof(double);
    std::vector<double> roomy(count, 2.0);
    const double* before = roomy.data();
    reserveOnTeam(roomy, count / 2);  // room enough already: no new block
    EXPECT_EQ(roomy.data(), before);
    EXPECT_EQ(roomy[count / 2], 2.0);

    int failures = 0;
#pragma omp parallel num_threads(2) reduction(+ : failures)
    {
        std::vector<double> values;
        reserveOnTeam(values, count);
        values.assign(count, 3.0);
        if (values.capacity() < count || values[count - 1] != 3.0) ++failures;
    }
    EXPECT_EQ(failures, 0);
}

TEST(TeamPages, TouchWritesOnlyInsideItsRange) {
    const std::size_t page = kTeamSmallPageBytes;
    // Room for a huge-page boundary to fall inside, where the team's blocks of pages meet.
    std::vector<unsigned char> buffer(kTeamHugePageBytes + 12 * page, 0xAB);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::size_t boundary =
        (base + 4 * page + kTeamHugePageBytes - 1) / kTeamHugePageBytes * kTeamHugePageBytes - base;
    struct Case {
        const char* name;
        std::size_t begin;
        std::size_t bytes;
    };
    const std::vector<Case> cases = {{"unaligned start and end", 100, 7 * page + 5},
                                     {"within one page", page + 10, 50},
                                     {"empty", 3 * page, 0},
                                     {"across a huge-page boundary", boundary - 2 * page - 100, 5 * page}};
    for (const Case& c : cases) {
        std::fill(buffer.begin(), buffer.end(), 0xAB);
        touchFreshPages(buffer.data() + c.begin, c.bytes);
        std::size_t pageStarts = 0;
        for (std::size_t i = c.begin; i < c.begin + c.bytes; ++i)
            if ((base + i) % page == 0) ++pageStarts;
        EXPECT_EQ(static_cast<std::size_t>(std::count(buffer.begin(), buffer.end(), 0)), pageStarts)
            << c.name << ": every page that starts inside the range is written once";
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const bool inside = i >= c.begin && i < c.begin + c.bytes;
            if (!inside) {
                ASSERT_EQ(buffer[i], 0xAB) << c.name << ": byte " << i << " outside the range";
            }
            if (inside && buffer[i] != 0xAB) {
                ASSERT_EQ(buffer[i], 0) << c.name << ": byte " << i;
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(&buffer[i]) % page, 0u)
                    << c.name << ": byte " << i;
            }
        }
    }
}

}  // namespace
}  // namespace zan
