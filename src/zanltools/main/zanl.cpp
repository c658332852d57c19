// zanl: the study-language tool (translate, show, check, from-deck, compare).
#include <cstdio>
#include <exception>
#include <iostream>

#include "zanltools/reverse.hpp"

int main(int argc, char** argv) {
    try {
        const int result = zan::zanl::runCommand(argc, argv, std::cout);
        std::cout.flush();
        // A report or deck that did not reach standard output (a full disk, a closed pipe) is a failure.
        if (!std::cout) {
            std::fprintf(stderr, "zanl: cannot write standard output\n");
            return 1;
        }
        return result;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::fprintf(stderr, "zanl: %s\n", e.what());
        return 1;
    }
}
