#include "core/output_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scratch_folder.hpp"

namespace fs = std::filesystem;

namespace {

class OutputPathsTest : public zan::testing::ScratchFolderTest {};

// An output is refused when it names an input by another spelling, a link or a hard link, and
// passes when it names a new or different file.
TEST_F(OutputPathsTest, FindsTheInputAnOutputWouldReplace) {
    const std::string deck = file("CASE.DATA", "RUNSPEC\n");
    const std::string include = file("grid.inc", "DX\n");
    fs::create_symlink(deck, folder_ / "link.DATA");
    fs::create_hard_link(include, folder_ / "hard.inc");
    fs::create_directories(folder_ / "sub");
    const std::vector<std::string> inputs{deck, include};
    struct Case {
        std::string output;
        std::string replaced;
    };
    const Case cases[] = {
        {deck, deck},
        {(folder_ / "sub" / ".." / "CASE.DATA").string(), deck},
        {(folder_ / "link.DATA").string(), deck},
        {(folder_ / "hard.inc").string(), include},
        {(folder_ / "report.txt").string(), ""},
        {(folder_ / "sub" / "CASE.DATA").string(), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto replaced = zan::inputReplacedBy(c.output, inputs);
        EXPECT_EQ(replaced.value_or(""), c.replaced) << c.output;
    }
}

TEST_F(OutputPathsTest, RelativeOutputMatchesAnAbsoluteInput) {
    const std::string deck = file("CASE.DATA", "RUNSPEC\n");
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    const auto replaced = zan::inputReplacedBy("./CASE.DATA", {deck});
    fs::current_path(before);
    EXPECT_EQ(replaced.value_or(""), deck);
    EXPECT_NE(zan::outputOverInputMessage("CASE.DATA", deck).find("is an input of this command"),
              std::string::npos);
}

}  // namespace
