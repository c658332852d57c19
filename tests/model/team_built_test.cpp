// Per-cell record lists built on the team: resizeOnTeam keeps the records a list holds and builds
// every new one as a default record (also in blocks large enough for the team), a shrink drops the
// tail, and copies copy the records (their held-apart parts deeply).
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <omp.h>

#include "core/lazy_record.hpp"
#include "core/team_pages.hpp"
#include "model/team_built.hpp"

namespace zan {
namespace {

// A record like the cell records: default values other than zero and a record held apart.
struct BuiltRecord {
    double value = 1.5;
    std::int32_t index = -1;
    std::array<double, 3> derivative{};
    LazyRecord<std::array<double, 2>> extra;
};

bool isDefault(const BuiltRecord& r) {
    return r.value == 1.5 && r.index == -1 && r.derivative == std::array<double, 3>{} && !r.extra.holds();
}

TEST(TeamBuilt, ResizeKeepsTheRecordsAndBuildsTheNewOnesAsDefaults) {
    const std::size_t large = kTeamPagesMinBytes / sizeof(BuiltRecord) + 4321;
    struct Case {
        const char* name;
        std::size_t held;
        std::size_t size;
    };
    const std::vector<Case> cases = {{"empty to a few", 0, 300},    {"empty to many", 0, large},
                                     {"a few to many", 700, large}, {"many to more", large / 2, large},
                                     {"shrink", 900, 200},          {"same size", 500, 500}};
    const int threads = omp_get_max_threads();
    omp_set_num_threads(4);
    for (const Case& c : cases) {
        TeamBuiltList<BuiltRecord> list;
        resizeOnTeam(list, c.held);
        for (std::size_t i = 0; i < c.held; ++i) {
            list[i].value = static_cast<double>(i);
            list[i].index = static_cast<std::int32_t>(i);
            if (i % 7 == 0) list[i].extra.getToWrite()[0] = 2.0 * static_cast<double>(i);
        }
        resizeOnTeam(list, c.size);
        ASSERT_EQ(list.size(), c.size) << c.name;
        for (std::size_t i = 0; i < c.size; ++i) {
            if (i < c.held) {
                ASSERT_EQ(list[i].value, static_cast<double>(i)) << c.name << " record " << i;
                ASSERT_EQ(list[i].index, static_cast<std::int32_t>(i)) << c.name << " record " << i;
                ASSERT_EQ(list[i].extra.holds(), i % 7 == 0) << c.name << " record " << i;
                if (i % 7 == 0) {
                    ASSERT_EQ(list[i].extra.get()[0], 2.0 * static_cast<double>(i)) << c.name;
                }
            } else {
                ASSERT_TRUE(isDefault(list[i])) << c.name << " new record " << i;
            }
        }
        // A copy copies every record, its held-apart part deeply.
        const TeamBuiltList<BuiltRecord> copy = list;
        ASSERT_EQ(copy.size(), list.size()) << c.name;
        for (std::size_t i = 0; i < copy.size(); ++i) {
            ASSERT_EQ(copy[i].value, list[i].value) << c.name;
            ASSERT_EQ(copy[i].extra.holds(), list[i].extra.holds()) << c.name;
            if (copy[i].extra.holds()) {
                ASSERT_NE(&copy[i].extra.get(), &list[i].extra.get()) << c.name;
            }
        }
    }
    omp_set_num_threads(threads);
}

// A list grown without resizeOnTeam (resize, a count, a direct grow after resizeOnTeam) still
// holds default records: a record with a held-apart part left unbuilt is freed as garbage.
TEST(TeamBuilt, PlainGrowthBuildsDefaultRecords) {
    TeamBuiltList<BuiltRecord> list;
    resizeOnTeam(list, 40);
    list[3].extra.getToWrite()[1] = 4.0;
    list.resize(300);
    const TeamBuiltList<BuiltRecord> counted(25);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i != 3) {
            ASSERT_TRUE(isDefault(list[i])) << "record " << i;
        }
    ASSERT_EQ(list[3].extra.get()[1], 4.0);
    for (const BuiltRecord& r : counted) ASSERT_TRUE(isDefault(r));
    list.clear();
    list.resize(kTeamPagesMinBytes / sizeof(BuiltRecord) + 10);
    for (const BuiltRecord& r : list) ASSERT_TRUE(isDefault(r));
}

}  // namespace
}  // namespace zan
