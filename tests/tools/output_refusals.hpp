#pragma once
// Checks shared by the tools' tests of outputs refused over inputs: the refusal's message and
// exit code, and the files of a folder, to show that nothing was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "support/run_program.hpp"
#include "support/scratch_folder.hpp"

namespace zan::testing {

// Every regular file under `folder` with its content.
inline std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().string()] = readText(e.path());
    return files;
}

// The run refused `output` before printing anything, with exit code 2 and the message after
// `prefix`: over an input whose path ends in `input`, or, with `input` empty, as a path two outputs
// share.
inline void expectOutputRefused(const ProgramRun& r, const std::string& prefix, const std::string& output,
                                const std::string& input, const std::string& what) {
    EXPECT_EQ(r.exitCode, 2) << what << "\n" << r.out << r.err;
    EXPECT_EQ(r.out, "") << what;
    if (input.empty()) {
        EXPECT_EQ(r.err,
                  prefix + output + ": is named for two outputs of this command; choose another output\n")
            << what;
        return;
    }
    const std::string head = prefix + output + ": is an input of this command (";
    const std::string tail = input + "); choose another output\n";
    EXPECT_EQ(r.err.substr(0, head.size()), head) << what << ": " << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), tail.size())), tail)
        << what << ": " << r.err;
}

}  // namespace zan::testing
