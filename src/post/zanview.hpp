#pragma once
// The zanview command line: `info` and `summary` over a results file; the job, snapshot and
// conversion commands are refused until they are built.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "post/result_case.hpp"

namespace post {

// A command built in a library above this one (the 3-D snapshot): gets the whole argument list and
// throws to end the command with exit 2.
using CommandHandler = std::function<void(const std::vector<std::string>& args, std::ostream& out)>;

// Runs one command line (arguments after the program name); returns the exit code: 0 success,
// 1 usage error, 2 an error that ended the command ("ERROR: ..." on `err`). Without a `snapshot`
// handler that command is refused as not available.
int zanviewMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CommandHandler& snapshot = {});

// The `info` text of a case.
std::string caseInfo(const ResultCase& rc);
// Writes the selected summary vectors (all of them without patterns) as CSV; returns the number
// of vectors written. Throws "cannot write <path>: ..." when the file cannot be written whole.
std::size_t writeSummaryCsv(const ResultCase& rc, const std::string& path,
                            const std::vector<std::string>& patterns);

}  // namespace post
