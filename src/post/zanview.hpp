#pragma once
// The zanview command line: `info`, `summary` and `convert` over a result case; the job and snapshot
// commands come from the program (src/view). No command writes over one of its own inputs.
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "post/result_case.hpp"

namespace post {

// A command built in a library above this one (the 3-D snapshot): gets the whole argument list and
// throws to end the command with exit 2.
using CommandHandler = std::function<void(const std::vector<std::string>& args, std::ostream& out)>;

// An option or argument value that is not what the command takes: the command line's error (exit 1).
struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value of a numeric option or argument written whole (a finite decimal number; a whole number
// in the 32-bit range for the integer form). Throws OptionError "option NAME: 'TEXT' is not a
// number" otherwise.
double optionNumber(const std::string& option, const std::string& text);
std::int32_t optionInteger(const std::string& option, const std::string& text);

// The usage text; `--help` or `-h` anywhere on a command line prints it (exit 0).
const char* usageText();
bool isHelpRequest(const std::vector<std::string>& args);

// Runs one command line (arguments after the program name); returns the exit code: 0 success,
// 1 usage error (an OptionError too: "ERROR: ..." on `err`), 2 an error that ended the command ("ERROR: ..."
// on `err`). Without a `snapshot` handler that command is refused as not available.
int zanviewMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CommandHandler& snapshot = {});

// "warning: <path>: incomplete run (ended at day N)" on `err` for a run's file its run did not
// finish; nothing otherwise.
void warnIncomplete(const ResultCase& rc, std::ostream& err);
// The `info` text of a case.
std::string caseInfo(const ResultCase& rc);
// Writes the selected summary vectors (all of them without patterns) as CSV; returns the number
// of vectors written. Throws "cannot write <path>: ..." when the file cannot be written whole.
std::size_t writeSummaryCsv(const ResultCase& rc, const std::string& path,
                            const std::vector<std::string>& patterns);

}  // namespace post
