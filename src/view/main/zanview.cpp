// zanview: the post-processing engine's command line, with the 3-D snapshot and job commands.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "post/zanview.hpp"
#include "view/report/items.hpp"
#include "view/snapshot_command.hpp"

int main(int argc, char** argv) {
    // Progress lines reach a parent's log at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::cout.setf(std::ios::unitbuf);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && (args[0] == "run" || args[0] == "quick")) {
        try {
            if (args[0] == "run") return post::runJobFile(args[1], std::cout);
            return post::runQuickCommand(args[1], args.size() >= 3 ? args[2] : "", std::cout);
        } catch (const std::exception& e) {
            std::cerr << "ERROR: " << e.what() << "\n";
            return 2;
        }
    }
    return post::zanviewMain(args, std::cout, std::cerr, post::runSnapshotCommand);
}
