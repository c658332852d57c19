// zanmatch: runs one history-match study from its control file.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "hm/control_file.hpp"
#include "hm/engine.hpp"
#include "hm/process.hpp"
#include "hm/text.hpp"

namespace {

void usage() {
    std::fputs(
        "usage: zanmatch CONTROL.hmc [--parallel N] [--workdir DIR] [--check]\n"
        "  --parallel N   simultaneous simulator runs (overrides *PARALLEL)\n"
        "  --workdir DIR  work directory (overrides *WORKDIR)\n"
        "  --tries N      runs of a point killed from outside (SIGKILL, out of memory) before it counts\n"
        "                 as not made (default 3)\n"
        "  --queue Q      where the members run: local (this machine) or slurm (batch jobs; overrides\n"
        "                 *QUEUE)\n"
        "  --check        read the control file, observed data and template, render the base deck, then "
        "stop\n"
        "Rerunning a control file reuses every finished run found in the work directory (resume).\n",
        stdout);
}

// Rows of the observed table that give no value for a matched series (empty fields) are not
// matched, and options a stage does not read are not used: say so, so that a changed objective or
// a default run count is never a surprise.
void printGapNotes(const zan::hm::ControlFile& control) {
    for (const zan::hm::MatchItem& item : control.observations.items)
        if (item.gaps > 0)
            std::printf("note: *MATCH %s: %zu row(s) of %s without a value are not matched\n",
                        item.name.c_str(), item.gaps, control.observedFile.c_str());
    for (const zan::hm::StageSpec& stage : control.stages)
        for (const std::string& option : zan::hm::unreadStageOptions(stage))
            std::printf("note: %s line %d: *STAGE *%s does not read *%s; the stage runs without it\n",
                        control.path.c_str(), stage.line, stage.type.c_str(), option.c_str());
}

int run(int argc, char** argv) {
    using namespace zan::hm;
    ControlFile control = readControlFile(argv[1], true);
    bool check = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--parallel" || arg == "--tries") && i + 1 < argc) {
            // A whole number, of any sign (below 1 reads as 1); anything else is an option error.
            const std::string value = argv[++i];
            errno = 0;
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || errno == ERANGE ||
                std::isspace(static_cast<unsigned char>(value[0]))) {
                std::fprintf(stderr, "ERROR: %s needs a whole number, found '%s'\n", arg.c_str(),
                             excerpt(value).c_str());
                usage();
                return 1;
            }
            (arg == "--tries" ? control.tries : control.parallel) =
                static_cast<int>(std::clamp(n, 1L, arg == "--tries" ? 100L : 1000000L));
        } else if (arg == "--workdir" && i + 1 < argc) {
            control.workDir = std::filesystem::absolute(argv[++i]).lexically_normal().string();
        } else if (arg == "--queue" && i + 1 < argc) {
            const std::string value = upperCase(argv[++i]);
            if (value != "LOCAL" && value != "SLURM") {
                std::fprintf(stderr, "ERROR: --queue needs local or slurm, found '%s'\n",
                             excerpt(argv[i]).c_str());
                usage();
                return 1;
            }
            // The items of a *QUEUE SLURM in the file stay; --queue slurm without one takes the defaults.
            control.queue.slurm = value == "SLURM";
        } else if (arg == "--check") {
            check = true;
        } else {
            std::fprintf(stderr, "ERROR: unknown or incomplete option '%s'\n", arg.c_str());
            usage();
            return 1;
        }
    }
    checkStagesSupported(control);
    if (check) {
        std::size_t observations = 0;
        for (const MatchItem& item : control.observations.items) observations += item.times.size();
        std::printf(
            "control file OK: %zu parameters, %zu derived, %zu matched series (%zu observations), %zu "
            "stages\n",
            control.space.params.size(), control.space.derived.size(), control.observations.items.size(),
            observations, control.stages.size());
        for (const MatchItem& item : control.observations.items)
            std::printf("  %-20s %4zu points, t = %g .. %g d\n", item.name.c_str(), item.times.size(),
                        item.times.empty() ? 0.0 : item.times.front(),
                        item.times.empty() ? 0.0 : item.times.back());
        printGapNotes(control);
        if (control.analytic.empty()) {
            Engine engine(control);
            std::printf("base deck rendered (%zu characters)\n",
                        engine.renderDeck(control.space.basePoint()).size());
        }
        return 0;
    }
    printGapNotes(control);
    Engine engine(control);
    engine.run();
    // A study stopped by SIGINT or SIGTERM writes no results: the program ends by the signal.
    stopIfEnding();
    engine.writeResultTables();
    std::printf("\nreport: %s\n", (std::filesystem::path(control.workDir) / "report.html").string().c_str());
    // Results that leave out runs which never took place are no finished study.
    const std::vector<const RunRecord*> unmade = engine.unmadeRuns();
    if (!unmade.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "ERROR: %zu run(s) could not be made (%s: %s); the study is not finished, its answer "
                     "rests on fewer runs than it asked for: rerun it\n",
                     unmade.size(), unmade.front()->dir.c_str(), unmade.front()->message.c_str());
        return 2;
    }
    // A stage whose answer the runs cannot carry (finite differences of noise) is no finished answer.
    int untrusted = 0;
    for (const StageResult& stage : engine.stageResults)
        if (!stage.untrusted.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "ERROR: stage %d (%s): %s\n", stage.number, stage.name.c_str(),
                         stage.untrusted.c_str());
            ++untrusted;
        }
    if (untrusted > 0) return 4;
    return engine.best == nullptr ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any worker thread exists: SIGINT and SIGTERM end every simulator run with the program.
    zan::hm::endRunsOnSignals();
    if (argc < 2) {
        usage();
        return 1;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        usage();
        return 0;
    }
    try {
        const int code = run(argc, argv);
        std::fflush(stdout);
        return code;
    } catch (const std::exception& e) {
        zan::hm::stopIfEnding();
        std::fflush(stdout);
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 2;
    }
}
