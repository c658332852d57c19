// The run's hold on its files: the prefix's lock keeps a second run off the outputs until it is
// released, claiming clears a killed run's temporary files, and a restart file that cannot be read
// leaves no reader behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "sim/restart_session.hpp"

namespace zan {
namespace {

struct SessionDir {
    SessionDir() {
        char pattern[] = "/tmp/restart_session_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = made;
    }
    ~SessionDir() { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST(RestartSession, LockHeldFromClaimToRelease) {
    SessionDir d;
    const std::string prefix = d.dir + "/run";
    const std::string stale = prefix + ".rst.tmp.Ab12Cd";
    std::ofstream(stale) << "partial";

    RestartSession first;
    first.claim(prefix);
    EXPECT_TRUE(std::filesystem::exists(prefix + ".lock"));
    EXPECT_FALSE(std::filesystem::exists(stale)) << "a killed run's temporary file stays";

    RestartSession second;
    try {
        second.claim(prefix);
        ADD_FAILURE() << "a second run took a held prefix";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "output prefix " + prefix + " is in use by another run (" + prefix + ".lock)");
    }

    first.release();
    EXPECT_FALSE(std::filesystem::exists(prefix + ".lock"));
    first.release();  // nothing once released
    second.claim(prefix);
    EXPECT_TRUE(second.outputLock && second.outputLock->held());

    // Without a prefix nothing is locked and release is harmless.
    RestartSession none;
    none.claim("");
    EXPECT_FALSE(none.outputLock);
    none.release();
}

TEST(RestartSession, ReaderAndWarning) {
    SessionDir d;
    RestartSession s;
    EXPECT_THROW(s.open(d.dir + "/missing.rst"), std::exception);
    EXPECT_FALSE(s.restartReader);

    EXPECT_TRUE(s.warnOnce());
    EXPECT_FALSE(s.warnOnce());
    EXPECT_FALSE(s.warnOnce());
}

}  // namespace
}  // namespace zan
