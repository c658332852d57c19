#pragma once
// The zanl tool's runs of the simulator: where zansim is, starting it from an argument list with its
// messages in a log file, and reading its deck locations as study locations.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zanl/text.hpp"

namespace zan::zanl {

// The simulator: the ZANSIM setting when given, else the zansim beside this program; empty when this
// program's own folder cannot be read.
std::string simulatorPath();

// The outcome of one child run.
struct ChildRun {
    std::string startError;  // why the child did not start or could not be waited for; empty else
    bool signalled = false;
    int code = 0;     // exit status, or the signal number when signalled
    std::string log;  // standard output and error, at most the first 100 000 bytes
    bool succeeded() const { return startError.empty() && !signalled && code == 0; }
};

// A new folder of the system's temporary folder, private to this user (mkdtemp): prefix followed by
// random letters, as an absolute path; std::runtime_error when it cannot be made.
std::filesystem::path privateFolder(const std::string& prefix);

// Runs program with arguments (no shell), its output and error going to log, and waits for it.
ChildRun runChild(const std::string& program, const Strings& arguments, const std::filesystem::path& log);

// The text with every "DECK:N:" location of the deck written for a study made a study location:
// "STUDY:L:" where sources (the study line of each deck line, index N - 1) names line L, else
// "STUDY: line N of its deck (zanl show STUDY):"; "DECK:" without a line becomes "STUDY:".
std::string studyLocations(const std::string& text, const std::string& deck, const std::string& study,
                           const std::vector<std::int32_t>& sources);

}  // namespace zan::zanl
