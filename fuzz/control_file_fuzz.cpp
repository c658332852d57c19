// History-match control files: the input is a control file in a private folder that also holds an
// observed history and a template deck, read as zanmatch reads it (every statement, then the study
// as a whole with its observed file, then the stage checks) and the base point evaluated. A reader
// may refuse the file; the refusal must name a file first (the control file with its line, or the
// observed file) and quote at most a short excerpt. A crash, a sanitizer report, another exception
// or an unlocated or overlong message is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "hm/control_file.hpp"
#include "hm/engine.hpp"

namespace {

zan::fuzz::Tally tally("control_file_fuzz");

const char* const kObserved =
    "# observed history from WCONHIST / WCONINJH (Zan Suite geology import)\n"
    "TIME_DAYS,QO,QW,WBHP:P1\n30,60,1,3000\n60,59,2,\n90,58,3,2950\n";

void writeSeeds(const std::string& dir) {
    const std::vector<std::string> seeds = {
        "** analytic study\n*TITLE 'decline'\n*PARAM qi *RANGE 50 150 *INIT 100\n*PARAM tau *RANGE 200 800 "
        "*LOG\n"
        "*DERIVED q2 'qi/2'\n*MATCH QO *SIGMA 2 *WEIGHT 2\n*MATCH QW *SIGMA 1 *RELATIVE 0.1 *FLOOR 0.5\n"
        "*OBSERVED obs.csv\n*ANALYTIC QO 'q2*exp(-time/tau)'\n*ANALYTIC QW 'time/30'\n"
        "*ANALYTIC *TIMES 0 360 13\n*STAGE *BASE\n*STAGE *OAT *SPAN 0.05\n*STAGE *MORRIS *LEVELS 4 *TRAJ 3\n"
        "*STAGE *LHS *RUNS 10\n*STAGE *PROXY *RUNS 20 *BATCH 2 *INIT 6\n*STAGE *SOBOL *SAMPLES 64\n",
        "*TEMPLATE case.dat\n*SIMULATOR sim\n*SIMARGS --verbose 0\n*WORKDIR w\n*PARALLEL 4\n*THREADS 2\n"
        "*TIMEOUT 600\n*SEED 7\n*KEEPFILES *ALL\n*OBJECTIVE *SUMSQ\n"
        "*PARAM k *VALUES 1 2 5 *INIT 2\n*PARAM n *INTEGER 1 4\n*PARAM fluid *CHOICES BLACKOIL DEADOIL "
        "*INIT 'DEADOIL'\n*PARAM p *RANGE 1 3 *PRIOR *NORMAL 2 0.5\n*PARAM q *RANGE 1 3 *PRIOR *LOGNORMAL 2 "
        "0.1\n"
        "*PARAM r *RANGE 0 1 *PRIOR *TRIANGULAR 0.3\n*MATCH WBHP:P1 *SIGMA 10 *TMIN 0 *TMAX 100\n"
        "*MATCH Q *EXPR 'QO+QW' *SIGMA 1\n*FORECAST FOPT\n*OBSERVED 'obs.csv'\n"
        "*STAGE *LM *ITER 5 *STEP 0.02 *TRIALS 2 *RUNS 50 *TOLF 1e-5\n*STAGE *CMAES *RUNS 40 *POP 6 *SIGMA0 "
        "0.2\n"
        "*STAGE *DE *RUNS 40 *POP 8 *F 0.7 *CR 0.8\n*STAGE *PSO *RUNS 40 *POP 8\n"
        "*STAGE *ESMDA *ENSEMBLE 20 *ALPHAS 4 4 4 4 *SVD 0.99\n*STAGE *ESMDA *ALPHA 2\n",
    };
    for (std::size_t i = 0; i < seeds.size(); ++i)
        zan::fuzz::writeSeed(dir, "study_" + std::to_string(i) + ".hmc",
                             std::vector<std::uint8_t>(seeds[i].begin(), seeds[i].end()));
}

// A refusal names a file first: the control file (with " line N: " for a statement, ": " for the
// study as a whole), another file it names ("PATH:LINE: ...", "PATH: ..."), or "cannot read ...".
void checkRefusal(const std::string& control, const std::string& message) {
    const bool located = message.rfind(control + " line ", 0) == 0 || message.rfind(control + ": ", 0) == 0 ||
                         (message.rfind("/", 0) == 0 && message.find(": ") != std::string::npos);
    if (!located) zan::fuzz::finding("unlocated error: " + message.substr(0, 300));
    ++tally.refused;
    // A named path may be as long as the system allows; the rest is a fixed text and short excerpts.
    if (message.size() > 4096 + 300) zan::fuzz::finding("overlong error: " + message.substr(0, 300));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zan::fuzz::writeSeedsWhenAsked(writeSeeds);
    const std::string folder = zan::fuzz::scratchFolder();
    const std::string observed(kObserved);
    zan::fuzz::writeBytes(folder + "/obs.csv", reinterpret_cast<const std::uint8_t*>(observed.data()),
                          observed.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = zan::fuzz::scratchFolder() + "/study.hmc";
    zan::fuzz::writeBytes(path, data, size);
    ++tally.inputs;
    try {
        (void)zan::hm::readControlFile(path, false);
        const zan::hm::ControlFile control = zan::hm::readControlFile(path, true);
        zan::hm::checkStagesSupported(control);
        (void)control.space.values(control.space.basePoint());
        ++tally.accepted;
    } catch (const std::runtime_error& e) {
        checkRefusal(path, e.what());
    } catch (const std::bad_alloc&) {
        zan::fuzz::finding("memory exhausted reading a control file of at most 64 KiB");
    } catch (const std::exception& e) {
        zan::fuzz::finding(std::string("unexpected exception: ") + e.what());
    }
    return 0;
}
