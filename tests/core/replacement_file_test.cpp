#include "core/replacement_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/scratch_folder.hpp"

namespace fs = std::filesystem;
using zan::ReplacementFile;
using zan::testing::readText;

namespace replacement_file_test {

class ReplacementFileTest : public zan::testing::ScratchFolderTest {
  protected:
    // The names in the scratch folder, sorted.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ReplacementFileTest, TheOldFileStaysUntilTheRenameAndNoTemporaryFileIsLeft) {
    const std::string target = file("table.csv", "old\n");
    const mode_t mask = ::umask(027);
    {
        ReplacementFile out(target);
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.tempPath().rfind(target + ".tmp.", 0), 0u) << out.tempPath();
        out.ostream() << "a," << 1.5 << '\n';
        ASSERT_TRUE(out.write(std::string("b,2\n")));
        ASSERT_TRUE(out.finish(true));
        EXPECT_EQ(readText(target), "old\n");  // readers see the old file until the rename
        EXPECT_EQ(out.replaceTarget(), 0);
    }
    ::umask(mask);
    EXPECT_EQ(readText(target), "a,1.5\nb,2\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, static_cast<fs::perms>(0640));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"table.csv"});
}

TEST_F(ReplacementFileTest, AFileThatIsNotRenamedIsRemovedAndTheOldOneKept) {
    const std::string target = file("deck.dat", "old\n");
    {
        ReplacementFile out(target);
        ASSERT_TRUE(out.isOpen());
        out.write(std::string("half"));
    }
    EXPECT_EQ(readText(target), "old\n");
    EXPECT_EQ(folderNames(), std::vector<std::string>{"deck.dat"});
}

TEST_F(ReplacementFileTest, ALinkAtTheTargetIsReplacedAndItsTargetNeverWritten) {
    const std::string victim = file("victim.txt", "keep\n");
    for (const auto devices : {ReplacementFile::Devices::Replace, ReplacementFile::Devices::WriteInPlace}) {
        const std::string link = (folder_ / "out.txt").string();
        fs::remove(link);
        fs::create_symlink(victim, link);
        ReplacementFile out(link, devices);
        ASSERT_TRUE(out.isOpen());
        out.write(std::string("new\n"));
        ASSERT_TRUE(out.finish(false));
        ASSERT_EQ(out.replaceTarget(), 0);
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_EQ(readText(link), "new\n");
        EXPECT_EQ(readText(victim), "keep\n");
    }
}

TEST_F(ReplacementFileTest, APipeIsWrittenInPlaceWhenAsked) {
    const std::string fifo = (folder_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        ReplacementFile out(fifo, ReplacementFile::Devices::WriteInPlace);
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(out.tempPath(), fifo);
        out.ostream() << "through the pipe";
        ASSERT_TRUE(out.finish(true));  // a pipe is not synced
        EXPECT_EQ(out.replaceTarget(), 0);
    }
    char buffer[64] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 16);
    ::close(reader);
    EXPECT_EQ(std::string(buffer), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"pipe"});
}

TEST_F(ReplacementFileTest, AFailedWriteIsReportedWithItsErrorAndReplacesNothing) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ReplacementFile full("/dev/full", ReplacementFile::Devices::WriteInPlace);
    ASSERT_TRUE(full.isOpen());
    full.ostream() << std::string(100000, 'x');
    EXPECT_FALSE(full.finish(false));
    EXPECT_EQ(full.error(), ENOSPC);
    EXPECT_NE(full.replaceTarget(), 0);

    // A folder that does not exist: nothing is created and the error says why.
    ReplacementFile missing((folder_ / "no-such-folder" / "file.txt").string());
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(missing.finish(false));
}

}  // namespace replacement_file_test
