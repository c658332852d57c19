#pragma once
// The simulator's run options from the command line, handed from the entry point to the model
// dispatcher, the run drivers and the time-stepping driver.
#include <cstdint>
#include <functional>
#include <string>

#include "core/developer_options.hpp"

namespace zan {

struct RunOptions {
    std::string outPrefix;             // --out; default: the case folder joined with the case stem
    std::string cellsFormat;           // --cells csv|vtk|both, as given
    std::int32_t verbose = 1;          // --verbose
    bool profile = false;              // --profile
    std::string restartFile;           // --restart
    std::int32_t restartInterval = 0;  // --write-restart
    bool keepRestarts = false;         // --keep-restarts
    bool checkOnly = false;            // --check: every check of the set-up, then stop; nothing written
    DeveloperOptions developer;        // the environment switches, read once at start-up
    // Frees the grid's corner points, which the owner of the grid may allow; empty: they are kept.
    std::function<void()> releaseCorners;
    // Frees the case's per-cell input that only the set-up reads (releaseSetUpGridArrays), which the
    // owner of the case may allow; empty: it is kept.
    std::function<void()> releaseSetUpArrays;
    // Frees the grid's connection face centres, which the owner of the grid may allow; empty: they
    // are kept.
    std::function<void()> releaseConnectionCentres;
};

}  // namespace zan
