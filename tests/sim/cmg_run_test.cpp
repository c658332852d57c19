// CMG STARS decks given to zansim run as the native decks their translation writes: the hot-water
// deck as a steam deck, the K-value deck as a K-value thermal deck.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace {

TEST(CmgRun, TranslatedStarsDecksRunToTheirEnd) {
    struct Case {
        const char* deck;
        const char* inPlace;  // the driver's line of the initial contents
        const char* end;      // the last report step
    };
    const std::vector<Case> cases = {
        {"cmg_stars_hot_water_si.dat", "steam model (IAPWS-IF97 water/steam + dead oil): initial water ",
         "t =     30.000 d"},
        {"cmg_stars_kvalue_field.dat", "K-value thermal model (2 components): WATER ", "t =     10.000 d"},
    };
    char folder[] = "/tmp/zan_cmg_run_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::filesystem::path out = folder;
    for (const Case& c : cases) {
        const std::string deck = std::string(ZAN_SOURCE_DIR) + "/tests/translate/" + c.deck;
        const auto r = zan::testing::runProgram(ZANSIM_PROGRAM, {deck, "--out", (out / "run").string()}, {});
        ASSERT_EQ(r.exitCode, 0) << c.deck << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.inPlace), std::string::npos) << c.deck << "\n" << r.out;
        EXPECT_NE(r.out.find(c.end), std::string::npos) << c.deck << "\n" << r.out;
        // Water, oil and energy balance to round-off.
        const auto errors = zan::testing::massBalanceErrors(r.out);
        EXPECT_EQ(errors.size(), 3u) << c.deck << "\n" << r.out;
        for (const auto& [component, error] : errors)
            EXPECT_LT(std::fabs(error), 1e-6) << c.deck << " " << component;
    }
    std::filesystem::remove_all(out);
}

}  // namespace
