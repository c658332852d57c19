#pragma once
// The records of a history-match study as read from its control file: settings, parameters and
// derived quantities, matched series with their error model, forecasts, analytic model, stages.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "hm/expression.hpp"
#include "hm/table.hpp"

namespace zan::hm {

struct Parameter {
    enum class Kind : std::int32_t { Range = 0, Integer = 1, Values = 2, Choices = 3 };
    enum class Prior : std::int32_t { Uniform = 0, Normal = 1, LogNormal = 2, Triangular = 3 };

    std::string name;
    Kind kind = Kind::Range;
    double low = 0.0;
    double high = 1.0;
    bool log = false;
    Prior prior = Prior::Uniform;
    double priorA = 0.0;  // mean (Normal), median (LogNormal), mode (Triangular)
    double priorB = 0.0;  // standard deviation (Normal), of the natural logarithm (LogNormal)
    std::vector<double> values;
    std::vector<std::string> choices;
    bool hasInit = false;
    double init = 0.0;  // for Choices the 1-based number of the label

    // Unit coordinates: discrete level k of L owns [k/L, (k+1)/L) and is represented by its centre.
    double toUnit(double value) const;
    double fromUnit(double unit) const;
    std::string textAt(double unit) const;
    int levelCount() const;  // 0 for Range
    // The unit coordinate of the p-quantile of the prior truncated to [low, high].
    double unitAtPriorQuantile(double p) const;
};

struct Derived {
    std::string name;
    Expression expr;
    std::int32_t line = 0;  // of its statement in the control file; 0 when not read from one
};

struct ParamSpace {
    std::vector<Parameter> params;
    std::vector<Derived> derived;

    // The first parameter whose name matches without regard to ASCII case, else -1.
    int indexOf(const std::string& name) const;
    std::vector<double> basePoint() const;
    std::vector<double> snap(std::vector<double> unit) const;
    // Upper-cased names to values: the parameters at the point, then the derived quantities.
    std::map<std::string, double> values(const std::vector<double>& unit) const;
};

struct MatchItem {
    std::string name;
    Expression expr;
    bool hasExpr = false;
    double sigma = 0.0;
    double relative = 0.0;
    double floor = 0.0;
    double weight = 1.0;
    double tmin = -std::numeric_limits<double>::infinity();
    double tmax = std::numeric_limits<double>::infinity();
    std::vector<double> times;
    std::vector<double> observed;
    std::vector<double> sd;
    std::size_t gaps = 0;   // rows inside the time window without an observed value
    std::int32_t line = 0;  // of its *MATCH statement; 0 when not read from a control file

    // Fills times, observed, sd and gaps from the observed table (column 0: days).
    void bind(const Table& table);
};

struct Misfit {
    bool ok = false;
    std::string message;
    double objective = std::numeric_limits<double>::infinity();
    std::vector<double> seriesMse;
    std::vector<double> residuals;  // standardised residual times the item's scale factor
    std::vector<double> simulated;
};

struct Observations {
    enum class Objective : std::int32_t { Normalized = 0, SumSq = 1 };

    std::vector<MatchItem> items;
    Objective objective = Objective::Normalized;

    // Fills times, observed and sd of every item from the observed table (column 0: days).
    void setObserved(const Table& table);
    // Scores a run's summary against the observations; never throws for bad data.
    Misfit misfit(const Table& summary) const;
    // The simulated series of one item, one value per summary row; empty with the reason in
    // *message when a column is missing.
    static std::vector<double> response(const Table& summary, const MatchItem& item,
                                        std::string* message = nullptr);
};

struct StageSpec {
    std::string type;  // BASE, OAT, MORRIS, LHS, PROXY, SOBOL, CMAES, DE, PSO, LM, ESMDA
    std::map<std::string, std::vector<std::string>> options;
    std::int32_t line = 0;

    // The first value of option key as a number, or fallback when the option is absent or has no
    // values; the reader has checked that every numeric option of the stage is a whole number.
    double number(const std::string& key, double fallback) const;
};

// Where the members run: as children on this machine (*QUEUE LOCAL) or as Slurm batch jobs
// (*QUEUE SLURM with its items).
struct QueueSettings {
    bool slurm = false;
    std::string partition;                // *PARTITION
    std::string account;                  // *ACCOUNT
    std::string time;                     // *TIME: sbatch --time; empty takes it from *TIMEOUT
    std::string memory;                   // *MEMORY: sbatch --mem
    std::vector<std::string> sbatchArgs;  // *SBATCH: further sbatch options, word by word
    double poll = 10.0;                   // *POLL: seconds between two squeue calls
    std::int32_t retries = 5;             // *RETRIES: repeats of a scheduler command that failed
};

struct ControlFile {
    std::string path;
    std::string folder;
    std::string title = "History match";
    std::string templateDeck;
    std::string simulator;
    std::int32_t simulatorLine = 0;  // of the *SIMULATOR statement
    std::vector<std::string> simArgs;
    std::string workDir;
    std::int32_t parallel = 1;
    std::int32_t threads = 1;
    std::int32_t tries = 3;  // runs of one point killed from outside before it counts as not made
    double timeout = 0.0;
    std::uint64_t seed = 20261006;
    bool keepAllFiles = false;
    QueueSettings queue;
    ParamSpace space;
    Observations observations;
    std::string observedFile;
    std::int32_t observedLine = 0;  // of the *OBSERVED statement
    std::vector<std::string> forecasts;
    std::vector<StageSpec> stages;
    std::vector<Derived> analytic;
    std::vector<double> analyticTimes;
};

// The standard normal quantile (inverse distribution function).
double normalQuantile(double p);

}  // namespace zan::hm
