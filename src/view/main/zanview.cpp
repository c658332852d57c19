// zanview: the post-processing engine's command line, with the 3-D snapshot and job commands.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "core/developer_options.hpp"
#include "core/platform.hpp"
#include "post/format.hpp"
#include "post/zanview.hpp"
#include "view/report/items.hpp"
#include "view/snapshot_command.hpp"

int main(int argc, char** argv) {
    // Progress lines reach a parent's log at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::cout.setf(std::ios::unitbuf);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The developer switches are read once, here; the 3-D views get theirs as a value.
    const zan::ViewSwitches developer = zan::readDeveloperOptions(zan::platform::environment).view;
    int code = 0;
    if (post::isHelpRequest(args)) {
        std::cout << post::usageText();
    } else if (args.size() >= 2 && (args[0] == "run" || args[0] == "quick")) {
        try {
            code = args[0] == "run" ? post::runJobFile(args[1], std::cout, developer)
                                    : post::runQuickCommand(args[1], args.size() >= 3 ? args[2] : "",
                                                            std::cout, developer);
        } catch (const std::exception& e) {
            std::cerr << "ERROR: " << post::clipExcerpts(e.what()) << "\n";
            code = 2;
        }
    } else {
        code = post::zanviewMain(args, std::cout, std::cerr, post::snapshotCommand(developer));
    }
    // What the command printed must have reached its destination (a full disk, a closed pipe).
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::cerr << "ERROR: cannot write standard output\n";
        return 2;
    }
    return code;
}
