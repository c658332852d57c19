// File names written in decks: absolute names, names next to the include file, the main deck or
// the working folder, and folder separators of decks written on Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deck/deck_paths.hpp"
#include "deck/reader.hpp"
#include "deck/reader_fixture.hpp"

namespace zan::deckread {
namespace {

namespace fs = std::filesystem;

// A scratch tree: main/case.dat with main/inc/wells.inc, both folders holding data files, removed
// again when the test ends.
class DeckPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / ("zan_deck_paths_" + std::string(info->name()));
        fs::remove_all(root);
        fs::create_directories(root / "main" / "inc" / "sub");
        fs::create_directories(root / "main" / "tables");
        fs::create_directories(root / "work");
        touch(root / "main" / "both.vfp");
        touch(root / "main" / "inc" / "both.vfp");
        touch(root / "main" / "deckonly.vfp");
        touch(root / "main" / "inc" / "sub" / "v.vfp");
        touch(root / "work" / "cwdonly.vfp");
        savedWorkingFolder = fs::current_path();
        fs::current_path(root / "work");
        reader = testing::readerFor("");
        reader->caseSpec.deckPath = (root / "main" / "case.dat").string();
    }
    void TearDown() override {
        fs::current_path(savedWorkingFolder);
        fs::remove_all(root);
    }

    static void touch(const fs::path& p) { std::ofstream(p) << "x\n"; }

    // A quoted file name as it stands in main/inc/wells.inc.
    Token nameInInclude(const std::string& written) const {
        return Token{written, written, 3, (root / "main" / "inc" / "wells.inc").string(), true};
    }

    fs::path root;
    fs::path savedWorkingFolder;
    std::unique_ptr<Reader> reader;
};

TEST_F(DeckPaths, RelativeNamesTryTheIncludeTheDeckAndTheWorkingFolder) {
    const std::string inc = (root / "main" / "inc").string();
    struct Case {
        const char* written;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"both.vfp", inc + "/both.vfp"},  // next to the include wins
        {"deckonly.vfp", (root / "main").string() + "/deckonly.vfp"},
        {"cwdonly.vfp", "cwdonly.vfp"},         // as written, relative to the working folder
        {"missing.vfp", inc + "/missing.vfp"},  // nowhere: the include's folder
        {"sub/v.vfp", inc + "/sub/v.vfp"},
        {"sub\\v.vfp", inc + "/sub/v.vfp"},  // written on Windows
        {"..\\deckonly.vfp", inc + "/../deckonly.vfp"},
        {"../tables", inc + "/../tables"},  // a folder is an entry too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(resolvePath(*reader, nameInInclude(c.written)), c.expected);
    }
}

TEST_F(DeckPaths, AbsoluteNamesAreUsedAsWrittenEvenWhenMissing) {
    const std::string absolute = (root / "elsewhere" / "t.vfp").string();
    EXPECT_EQ(resolvePath(*reader, nameInInclude(absolute)), absolute);
    const std::string existing = (root / "main" / "both.vfp").string();
    EXPECT_EQ(resolvePath(*reader, nameInInclude(existing)), existing);
}

#ifndef _WIN32
TEST_F(DeckPaths, AbsoluteMeansWhatThisPlatformSaysAbsoluteIs) {
    // A root directory alone makes a POSIX path absolute; a drive letter does not.
    EXPECT_EQ(resolvePath(*reader, nameInInclude("/no/such/t.vfp")), "/no/such/t.vfp");
    EXPECT_EQ(resolvePath(*reader, nameInInclude("\\no\\such\\t.vfp")), "/no/such/t.vfp");
    const std::string inc = (root / "main" / "inc").string();
    EXPECT_EQ(resolvePath(*reader, nameInInclude("C:\\data\\t.vfp")), inc + "/C:/data/t.vfp");
}
#endif

TEST_F(DeckPaths, NamesInTheMainDeckResolveAgainstItsFolder) {
    const Token inDeck{"both.vfp", "both.vfp", 7, reader->caseSpec.deckPath, true};
    EXPECT_EQ(resolvePath(*reader, inDeck), (root / "main").string() + "/both.vfp");
    // Deck given by a bare file name: its folder is the working folder.
    reader->caseSpec.deckPath = "case.dat";
    const Token bare{"cwdonly.vfp", "cwdonly.vfp", 7, "case.dat", true};
    EXPECT_EQ(resolvePath(*reader, bare), "cwdonly.vfp");
}

}  // namespace
}  // namespace zan::deckread
