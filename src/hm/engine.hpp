#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hm/designs.hpp"
#include "hm/records.hpp"
#include "hm/uncertainty.hpp"

namespace zan::hm {

class SlurmQueue;
struct ProcessResult;

enum class RunStatus : std::int32_t { Ok = 0, Failed = 1, Timeout = 2, Incomplete = 3, Error = 4 };

const char* statusName(int status);
inline const char* statusName(RunStatus status) {
    return statusName(static_cast<int>(status));
}

struct RunRecord {
    int id = 0;
    std::string hash;
    std::string dir;
    std::string stage;
    std::string message;
    std::string deck;
    std::vector<double> u;
    RunStatus status = RunStatus::Error;
    double wall = 0.0;
    bool cached = false;
    Misfit misfit;
    std::string jobId;        // the batch job that runs or ran it (*QUEUE SLURM); empty on this machine
    bool submitting = false;  // read back from a record written while its job was being submitted

    bool successful() const { return status == RunStatus::Ok && misfit.ok; }
    double objective() const;  // +infinity unless successful
    std::string summaryPath() const;
};

struct Evaluation {
    RunRecord* run = nullptr;
    std::string stage;
    int stageNumber = 0;
    std::vector<double> point;
};

struct StageResult {
    std::string name;
    std::string title;
    std::string text;
    std::int32_t number = 0;
    std::int32_t firstEvaluation = 0;
    std::int32_t endEvaluation = 0;
    std::vector<double> tornadoLow;
    std::vector<double> tornadoHigh;
    std::vector<std::vector<double>> tornadoLowSeries;
    std::vector<std::vector<double>> tornadoHighSeries;
    std::vector<MorrisResult> morris;
    // PROXY and SOBOL: the log10 objective of each proxy training point and its leave-one-out
    // prediction; SOBOL: the indices of the log10 objective, then of each match item.
    std::vector<double> proxyActual;
    std::vector<double> proxyPredicted;
    double proxyQ2 = std::numeric_limits<double>::quiet_NaN();
    std::vector<SobolResult> sobol;
    // LM: the final unit point; per varied parameter (indices in lmParams) its linearised sd in
    // its own units, whether the data identify it, and the correlations (k x k, column by column).
    std::vector<double> lmPoint;
    std::vector<double> lmSd;
    std::vector<double> lmCorrelation;
    std::vector<std::int32_t> lmParams;
    std::vector<bool> lmIdentifiable;
    // Why the stage's answer is not to be trusted (LM: finite differences that measure noise); the
    // study then ends with exit code 4. Empty when it is sound.
    std::string untrusted;
    // ESMDA: per evaluated ensemble (prior first) its runs and unit points, in member order.
    std::vector<std::vector<RunRecord*>> esmdaRuns;
    std::vector<std::vector<std::vector<double>>> esmdaEnsembles;
    std::vector<double> esmdaAlphas;
};

// 64-bit FNV-1a over the bytes of `text` from the start value 1469598103934665603, as 16 hex digits.
std::string runKey(const std::string& text);

// The whole file, byte for byte; "cannot read PATH" when it cannot be opened, "PATH: not a regular
// file" for a device, pipe or folder.
std::string readTextFile(const std::string& path);

// Runs one history-match study: run folders, the run cache, batches on worker threads, stages.
class Engine {
  public:
    explicit Engine(ControlFile file);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void run();
    std::vector<RunRecord*> evaluate(const std::vector<std::vector<double>>& points,
                                     const std::string& stage);
    // Numbers the new run and gives it its folder, passing over folders that a simulator still uses.
    void newRunFolder(RunRecord& record);
    // Runs of this invocation that could not be made (the simulator did not start or found its
    // output prefix in use); a study with one is not finished.
    std::vector<const RunRecord*> unmadeRuns() const;
    void runCase(RunRecord& record, bool keepAll);
    std::vector<double> bestPoint() const;

    std::string renderDeck(const std::vector<double>& unit, std::string* keptIncludes = nullptr) const;
    // Errors name `source` and the line ("SOURCE:LINE: ...") when a source file is given.
    std::string renderText(const std::string& text, const std::string& baseDir,
                           const std::map<std::string, double>& values, const std::vector<double>& unit,
                           int depth, std::string* keptIncludes = nullptr,
                           const std::string& source = {}) const;
    // Renders the placeholder that starts at `open` onto `first`; returns the position after it.
    std::size_t renderPlaceholder(const std::string& text, std::size_t open,
                                  const std::map<std::string, double>& values,
                                  const std::vector<double>& unit, std::string& first) const;
    Table analyticSummary(const std::vector<double>& unit) const;
    std::string keyText(const std::vector<double>& unit, std::string& deck) const;
    std::vector<std::string> simulatorArguments(const RunRecord& record) const;

    void stageBase(const StageSpec& spec, StageResult& result);
    void stageOat(const StageSpec& spec, StageResult& result);
    void stageMorris(const StageSpec& spec, StageResult& result);
    void stageLhs(const StageSpec& spec, StageResult& result);
    void stageEsmda(const StageSpec& spec, StageResult& result);
    void stageProxy(const StageSpec& spec, StageResult& result);
    void stageSobol(const StageSpec& spec, StageResult& result);
    void stageLm(const StageSpec& spec, StageResult& result);
    // CMAES, DE and PSO.
    void stageEvolution(const StageSpec& spec, StageResult& result);

    // Proxy training data from the evaluation log, each distinct run once and ERROR runs left out:
    // successes with log10(max(1e-12, x)) of the objective (item < 0) or of the item's series
    // error, then failures at the largest success value (none without a success).
    void trainingData(std::vector<std::vector<double>>& points, std::vector<double>& values, int item) const;
    // The points of the best `count` distinct successful runs, best first.
    std::vector<std::vector<double>> seedPoints(int count) const;

    void writeRecord(const RunRecord& record) const;
    void scanRunCache();
    // Writes evaluations.csv, parameters.csv, best.dat and report.html; after trying all, throws
    // "cannot write PATH" for the first that failed.
    void writeResultTables() const;
    bool writeHtmlReport(const std::string& path) const;
    // The last LM stage with standard deviations, the last ESMDA stage with an ensemble, else the
    // last stage of that word; null when there is none.
    const StageResult* lastStage(const std::string& word) const;
    // One parameter's values over the posterior members whose runs succeeded (or over every
    // member of the prior ensemble).
    std::vector<double> posteriorSample(const StageResult& esmda, std::size_t param,
                                        bool prior = false) const;

    ControlFile control;
    std::string templateText;
    std::string templateDir;
    std::string simulatorPath;
    std::vector<std::unique_ptr<RunRecord>> runs;
    std::map<std::string, RunRecord*> runCache;
    std::vector<Evaluation> evaluations;
    std::vector<StageResult> stageResults;
    RunRecord* best = nullptr;
    RunRecord* base = nullptr;
    std::unique_ptr<RunRecord> bestRerun;
    // Runs of an earlier zanmatch submitted as batch jobs and not yet recorded as ended, by key:
    // their point attaches to the job instead of submitting it again.
    std::map<std::string, std::unique_ptr<RunRecord>> queuedRuns;
    // The batch queue of *QUEUE SLURM; null for runs on this machine.
    std::shared_ptr<SlurmQueue> queue;
    std::int32_t lastRunId = 0;
    std::int32_t runsFinished = 0;
    std::int32_t stageNumber = 0;
    double totalSeconds = 0.0;
    mutable std::mutex consoleMutex;

  private:
    Rng stageRng() const;
    // The member's simulator run, on this machine or through the batch queue.
    ProcessResult runMember(RunRecord& record, const std::string& logPath);
};

struct ProcessResult;
// The signal that ended a child when it came from outside zanmatch (SIGKILL, SIGTERM, SIGINT,
// SIGHUP, SIGQUIT: an operator, the out-of-memory killer), else 0; a crash signal is the run's own.
int outsideSignal(const ProcessResult& child);
// "SIGKILL" for SIGKILL, and so on for the signals outsideSignal names.
const char* signalName(int signal);

// The first output of a study in `workDir` that is one of `inputs` (its result tables and report,
// or an input inside the folders "runs" and "best" that it writes and replaces), as "OUTPUT: is an
// input of this command (INPUT); choose another output"; empty when there is none.
std::string outputOverInput(const std::string& workDir, const std::vector<std::string>& inputs);

// The words of *STAGE that this build runs; others are refused before any run.
bool stageSupported(const std::string& word);
// The reason a stage's options cannot run ("*POP must be at least 4"), else empty.
std::string stageOptionProblem(const StageSpec& spec);
// Throws "<path> line N: *STAGE *WORD is not available in this build yet" for the first stage that
// this build does not run, and "<path> line N: ..." for the first whose options cannot run.
void checkStagesSupported(const ControlFile& file);

}  // namespace zan::hm
