#pragma once
// Guards a program's outputs against its own inputs: an output written (or renamed) over the deck,
// an include, a grid or results file that the same command reads would lose that input.
#include <optional>
#include <string>
#include <vector>

namespace zan {

// True when both paths name one existing file (the same device and inode, links followed).
bool sameExistingFile(const std::string& a, const std::string& b);

// The first of `inputs` that writing `output` would replace: the same existing file, or, where the
// output does not exist yet, the same normalised absolute path. Nothing when none is.
std::optional<std::string> inputReplacedBy(const std::string& output, const std::vector<std::string>& inputs);

// The message of a refused output: "<output>: is an input of this command (<input>); choose
// another output".
std::string outputOverInputMessage(const std::string& output, const std::string& input);

}  // namespace zan
