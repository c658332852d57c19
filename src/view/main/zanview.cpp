// zanview: the post-processing engine's command line, with the 3-D snapshot command.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "post/zanview.hpp"
#include "view/snapshot_command.hpp"

int main(int argc, char** argv) {
    // Progress lines reach a parent's log at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::cout.setf(std::ios::unitbuf);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return post::zanviewMain(args, std::cout, std::cerr, post::runSnapshotCommand);
}
