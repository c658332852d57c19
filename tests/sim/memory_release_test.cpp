// Pages handed back to the system: whole pages inside a block read as zeros afterwards, the bytes of
// its partial first and last pages keep their values, and blocks without a whole page are left alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

}  // namespace
}  // namespace zan
