/*
 * Reads a control file into a ControlFile: the text is split into tokens, the tokens are grouped
 * into statements that each start with a keyword, and readStatement stores each statement's
 * values. Checks that concern one statement run while it is read. Checks that need the whole
 * study, such as names, observed columns and stage sizes, run after the last statement, so
 * statements may come in any order except that a derived quantity must follow those it uses.
 * Helpers throw either a bare error with a line number or a LocatedError whose text is already
 * complete, and readControlFile turns the first kind into the second form.
 */
#include "hm/control_file.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "hm/text.hpp"

namespace zan::hm {
namespace {

namespace fs = std::filesystem;

// An error that already names the control file and the line.
class LocatedError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// More analytic times than this are refused before anything is allocated.
constexpr double kMaxAnalyticTimes = 1e7;
// An integer parameter's level count must fit a 32-bit int.
constexpr double kMaxIntegerLevels = 2147483647.0;

// A lone `*` is not an option word, and neither is quoted text that begins with a star. Quoting is
// therefore how a value may start with `*`.
bool isOptionWord(const ControlToken& token) {
    return !token.quoted && token.text.size() >= 2 && token.text[0] == '*';
}

// This set decides where statements end, so an option that shared a name with a keyword would cut
// its statement short. A name added here also needs a branch in readStatement, which has no final
// error for a keyword it does not handle.
const std::set<std::string>& keywordNames() {
    static const std::set<std::string> names = {"TITLE",     "TEMPLATE", "SIMULATOR", "SIMARGS",  "WORKDIR",
                                                "PARALLEL",  "THREADS",  "TIMEOUT",   "SEED",     "KEEPFILES",
                                                "OBJECTIVE", "PARAM",    "DERIVED",   "OBSERVED", "MATCH",
                                                "FORECAST",  "ANALYTIC", "STAGE",     "QUEUE"};
    return names;
}

const std::set<std::string>& stageWords() {
    static const std::set<std::string> words = {"BASE",  "OAT", "MORRIS", "LHS", "PROXY", "SOBOL",
                                                "CMAES", "DE",  "PSO",    "LM",  "ESMDA"};
    return words;
}

bool isKeyword(const ControlToken& token) {
    return isOptionWord(token) && keywordNames().count(keywordName(token)) != 0;
}

// A word value: an option word by its name, any other token by its text, upper-cased.
std::string wordValue(const ControlToken& token) {
    // `*SUMMARY` and `summary` thus give the same word.
    return isOptionWord(token) ? keywordName(token) : upperCase(token.text);
}

// *PARALLEL and *THREADS: truncated toward zero, at least 1; NaN or beyond 32 bits gives 1.
std::int32_t countValue(double value) {
    // The range test must come before the cast, since converting a double that does not fit an
    // int32 is undefined. It is negated so that NaN takes the same exit. 3.9 gives 3, while 0.5
    // and -5 both give 1.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 1;
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::trunc(value)));
}

// Walks the options with a cursor that each branch moves past the tokens it used. Checks that
// combine several options wait until the loop is over, because *LOG or *PRIOR may stand before the
// range they depend on. The parameter is added to the space only once it has passed them all.
void readParam(ControlFile& file, const KeywordArgs& a) {
    Parameter p;
    p.name = a.value(0, "parameter name").text;
    if (file.space.indexOf(p.name) >= 0) a.fail("parameter " + excerpt(p.name) + " defined twice");
    const std::string who = "*PARAM " + excerpt(p.name);
    bool kindGiven = false;
    std::size_t i = 1;
    while (i < a.size()) {
        const ControlToken& t = a[i];
        if (!isOptionWord(t)) a.fail(who + ": unexpected '" + excerpt(t.text) + "'", t.line);
        const std::string option = keywordName(t);
        if (option == "RANGE" || option == "INTEGER") {
            p.kind = option == "RANGE" ? Parameter::Kind::Range : Parameter::Kind::Integer;
            kindGiven = true;
            p.low = tokenNumber(a.value(i + 1, "lower bound"));
            p.high = tokenNumber(a.value(i + 2, "upper bound"));
            i += 3;
        } else if (option == "VALUES" || option == "CHOICES") {
            const bool values = option == "VALUES";
            p.kind = values ? Parameter::Kind::Values : Parameter::Kind::Choices;
            kindGiven = true;
            // The first step skips the option word itself. The loop stops on the next option word
            // and leaves the cursor there for the outer loop.
            for (++i; i < a.size() && !isOptionWord(a[i]); ++i) {
                if (values)
                    p.values.push_back(tokenNumber(a[i]));
                else
                    p.choices.push_back(a[i].text);
            }
        } else if (option == "LOG") {
            p.log = true;
            ++i;
        } else if (option == "INIT") {
            const ControlToken& v = a.value(i + 1, "initial value");
            p.hasInit = true;
            // Quoted text is looked up only among choices already read, so *CHOICES has to stand
            // before such an *INIT. Otherwise the text goes to tokenNumber, which refuses quoted
            // tokens.
            if (kindGiven && p.kind == Parameter::Kind::Choices && v.quoted) {
                // Positions count from 1, which leaves 0 free to mean not found: with choices 'a'
                // and 'b', *INIT 'b' stores 2. Of equal choices the last one wins.
                int found = 0;
                for (std::size_t k = 0; k < p.choices.size(); ++k)
                    if (p.choices[k] == v.text) found = static_cast<int>(k) + 1;
                if (found == 0) a.fail("*INIT '" + excerpt(v.text) + "' is not one of the *CHOICES", v.line);
                p.init = found;
            } else {
                p.init = tokenNumber(v);
            }
            i += 2;
        } else if (option == "PRIOR") {
            // The distribution must itself be an option word; the values after it depend on which
            // one it is.
            if (i + 1 >= a.size() || !isOptionWord(a[i + 1]))
                a.fail("*PRIOR *UNIFORM | *NORMAL mean sd | *LOGNORMAL median sdln | *TRIANGULAR mode");
            const std::string dist = keywordName(a[i + 1]);
            if (dist == "UNIFORM") {
                p.prior = Parameter::Prior::Uniform;
                i += 2;
            } else if (dist == "NORMAL" || dist == "LOGNORMAL") {
                p.prior = dist == "NORMAL" ? Parameter::Prior::Normal : Parameter::Prior::LogNormal;
                p.priorA = tokenNumber(a.value(i + 2, "mean / median"));
                p.priorB = tokenNumber(a.value(i + 3, "standard deviation"));
                i += 4;
            } else if (dist == "TRIANGULAR") {
                p.prior = Parameter::Prior::Triangular;
                p.priorA = tokenNumber(a.value(i + 2, "mode"));
                i += 3;
            } else {
                a.fail("unknown prior *" + excerpt(dist));
            }
        } else {
            a.fail(who + ": unknown option *" + excerpt(option), t.line);
        }
    }
    const bool bounded = p.kind == Parameter::Kind::Range || p.kind == Parameter::Kind::Integer;
    if (!kindGiven) a.fail(who + ": give *RANGE, *INTEGER, *VALUES or *CHOICES");
    if ((p.kind == Parameter::Kind::Values && p.values.size() < 2) ||
        (p.kind == Parameter::Kind::Choices && p.choices.size() < 2))
        a.fail(who + ": needs at least two values");
    if (bounded && !(p.high > p.low)) a.fail(who + ": upper bound must exceed the lower bound");
    if (bounded && p.log && !(p.low > 0.0)) a.fail(who + ": *LOG needs a positive range");
    // The level count is the rounded width plus one, so a range from 1 to 1.4 rounds to a width of
    // 0 and holds a single level.
    if (p.kind == Parameter::Kind::Integer && std::round(p.high - p.low) == 0.0)
        a.fail(who + ": needs at least two values");
    // Strictly below the limit, because the extra level must fit as well: a width of 2147483646
    // makes 2147483647 levels.
    if (p.kind == Parameter::Kind::Integer && !(std::round(p.high - p.low) < kMaxIntegerLevels))
        a.fail(who + ": at most 2147483647 levels");
    if (p.prior == Parameter::Prior::LogNormal && !(p.low > 0.0))
        a.fail(who + ": *LOGNORMAL needs a positive range");
    if ((p.prior == Parameter::Prior::Normal || p.prior == Parameter::Prior::LogNormal) && !(p.priorB > 0.0))
        a.fail(who + ": prior standard deviation must be positive");
    if (p.prior != Parameter::Prior::Uniform && p.kind != Parameter::Kind::Range)
        a.fail(who + ": *PRIOR only for *RANGE parameters");
    // Both bounds are allowed as the start. Only *RANGE parameters have their start compared with
    // the bounds here.
    if (p.kind == Parameter::Kind::Range && p.hasInit && !(p.init >= p.low && p.init <= p.high))
        a.fail(who + ": *INIT outside the range");
    file.space.params.push_back(std::move(p));
}

// After the column name the arguments come in pairs of option and value, which is why the loop
// steps by two. The column itself is not looked up here; completionChecks binds it once the
// observed table is read.
void readMatch(ControlFile& file, const KeywordArgs& a) {
    MatchItem item;
    item.name = a.value(0, "observed column name").text;
    item.line = a.line();
    const std::string who = "*MATCH " + excerpt(item.name);
    for (std::size_t i = 1; i < a.size(); i += 2) {
        const ControlToken& t = a[i];
        if (!isOptionWord(t)) a.fail(who + ": unexpected '" + excerpt(t.text) + "'", t.line);
        const std::string option = keywordName(t);
        if (option == "EXPR") {
            item.expr = Expression::parse(a.value(i + 1, "expression").text);
            item.hasExpr = true;
            // The step of the for loop still runs, so this moves past the expression too.
            continue;
        }
        // Maps the option name to the field it fills, so one assignment serves all the numeric
        // options; a null pointer marks an unknown name.
        double* target = option == "SIGMA"      ? &item.sigma
                         : option == "RELATIVE" ? &item.relative
                         : option == "FLOOR"    ? &item.floor
                         : option == "WEIGHT"   ? &item.weight
                         : option == "TMIN"     ? &item.tmin
                         : option == "TMAX"     ? &item.tmax
                                                : nullptr;
        if (target == nullptr) a.fail(who + ": unknown option *" + excerpt(option), t.line);
        *target = tokenNumber(a.value(i + 1, "value"));
    }
    if (!(item.weight > 0.0)) a.fail(who + ": *WEIGHT must be positive");
    if (item.sigma < 0.0 || item.relative < 0.0 || item.floor < 0.0)
        a.fail(who + ": negative error model value");
    // A *FLOOR alone does not count as an error model, since at least one of the other two must be
    // nonzero.
    if (item.sigma == 0.0 && item.relative == 0.0)
        a.fail(who + ": give the measurement error *SIGMA and / or *RELATIVE");
    file.observations.items.push_back(std::move(item));
}

// Has two forms. *TIMES replaces the list of analytic times, while a name with an expression adds
// one more analytic quantity.
void readAnalytic(ControlFile& file, const KeywordArgs& a) {
    a.need(1);
    if (isOptionWord(a[0]) && keywordName(a[0]) == "TIMES") {
        a.need(4);
        const double t0 = tokenNumber(a[1]);
        const double t1 = tokenNumber(a[2]);
        const double n = std::trunc(tokenNumber(a[3]));
        // At least two times are needed because the spacing divides by n - 1. Both limits are
        // tested on the double, before the cast to size_t.
        if (!(n >= 2.0)) a.fail("*ANALYTIC *TIMES t0 t1 n with n >= 2");
        if (n > kMaxAnalyticTimes) a.fail("*ANALYTIC *TIMES: at most 10000000 times");
        const auto count = static_cast<std::size_t>(n);
        file.analyticTimes.clear();
        // Evenly spaced with both ends included: t0 = 0, t1 = 10 and n = 5 give 0, 2.5, 5, 7.5 and
        // 10.
        for (std::size_t i = 0; i < count; ++i)
            file.analyticTimes.push_back((static_cast<double>(i) * (t1 - t0)) / (n - 1.0) + t0);
        return;
    }
    a.need(2);
    file.analytic.push_back(Derived{a[0].text, Expression::parse(a[1].text), a.line()});
}

// The numeric options of each stage type; the counts among them are whole numbers of runs,
// members, levels or iterations, truncated toward zero.
const std::map<std::string, std::set<std::string>>& numericStageOptions() {
    static const std::map<std::string, std::set<std::string>> options = {
        {"OAT", {"SPAN"}},
        {"MORRIS", {"LEVELS", "TRAJ"}},
        {"LHS", {"RUNS"}},
        {"PROXY", {"RUNS", "BATCH", "INIT"}},
        {"SOBOL", {"RUNS", "SAMPLES"}},
        {"LM", {"ITER", "STEP", "TRIALS", "RUNS", "TOLF"}},
        {"CMAES", {"RUNS", "POP", "SIGMA0"}},
        {"DE", {"RUNS", "POP", "F", "CR"}},
        {"PSO", {"RUNS", "POP"}},
        {"ESMDA", {"ENSEMBLE", "ALPHA", "ALPHAS", "SVD"}}};
    return options;
}

// The names hold for every stage type alike. *ALPHA is a count, whereas *ALPHAS is a list of real
// numbers and so is absent.
bool isCountOption(const std::string& option) {
    static const std::set<std::string> counts = {"LEVELS", "TRAJ",   "RUNS", "BATCH", "INIT",    "SAMPLES",
                                                 "ITER",   "TRIALS", "POP",  "ALPHA", "ENSEMBLE"};
    return counts.count(option) != 0;
}

// Each numeric option of the stage holds one whole finite number (*ALPHAS a list of them), and
// each count lies between 0 and kMaxStageRuns.
void checkStageValue(const KeywordArgs& a, const std::string& type, const std::string& option,
                     const ControlToken& token, std::size_t index) {
    const auto numeric = numericStageOptions().find(type);
    // An option that this stage type does not list is stored without a check, so a misspelt name
    // raises no error here.
    if (numeric == numericStageOptions().end() || numeric->second.count(option) == 0) return;
    const std::string who = "*STAGE *" + type + " *" + option;
    // `index` is the number of values the option already has, so anything above 0 means a second
    // value.
    if (index > 0 && option != "ALPHAS")
        a.fail(who + ": one value expected, found '" + excerpt(token.text) + "'", token.line);
    const double value = tokenNumber(token);
    if (!isCountOption(option)) return;
    // Tested before truncation, so -0.5 is refused although it would truncate to zero. The upper
    // limit is tested after truncation, so a fraction above it does no harm.
    if (value < 0.0) a.fail(who + " " + excerpt(token.text) + ": must not be negative", token.line);
    if (std::trunc(value) > kMaxStageRuns)
        a.fail(who + " " + excerpt(token.text) + ": at most 1000000", token.line);
}

// Collects the words after each option as text. They are validated here but converted only when
// StageSpec::number asks for them.
void readStage(ControlFile& file, const KeywordArgs& a) {
    if (a.size() == 0 || !isOptionWord(a[0]))
        a.fail("*STAGE needs a type (*BASE *OAT *MORRIS *LHS *PROXY *SOBOL *CMAES *DE *PSO *LM *ESMDA)");
    StageSpec stage;
    stage.type = keywordName(a[0]);
    if (stageWords().count(stage.type) == 0) a.fail("unknown stage *" + excerpt(stage.type));
    stage.line = a.line();
    std::vector<std::string>* current = nullptr;
    std::string option;
    for (std::size_t i = 1; i < a.size(); ++i) {
        if (isOptionWord(a[i])) {
            option = keywordName(a[i]);
            // The pointer stays valid while further options are added, because std::map does not
            // move its elements. An option given twice continues the same list, so `*RUNS 10 *RUNS
            // 20` fails as a second value. One given without a value leaves an empty list, for
            // which number() returns its fallback.
            current = &stage.options[option];
        } else if (current == nullptr) {
            a.fail("*STAGE *" + stage.type + ": option keyword expected before '" + excerpt(a[i].text) + "'",
                   a[i].line);
        } else {
            // Must run before the push, since the current size is what tells the check whether
            // this is the first value.
            checkStageValue(a, stage.type, option, a[i], current->size());
            current->push_back(a[i].text);
        }
    }
    file.stages.push_back(std::move(stage));
}

// Whether the stage's design fits what can be held, by the sizes the whole study gives: the runs
// it submits and the numbers of its design, ensemble or covariance. The message, else empty.
std::string stageSizeProblem(const ControlFile& file, const StageSpec& stage) {
    // All sizes are computed as doubles, so that products such as runs squared cannot wrap around
    // as integers would before they are compared with the limits.
    const double d = static_cast<double>(file.space.params.size());
    double observations = 0.0;
    for (const MatchItem& item : file.observations.items)
        observations += static_cast<double>(item.times.size());
    auto count = [&](const char* key, double fallback) { return std::trunc(stage.number(key, fallback)); };
    const std::string who = "*STAGE *" + stage.type + ": ";
    // Runs are tested before numbers, so a design that breaks both limits is reported for its
    // runs.
    auto tooMany = [&](double runs, double values, const std::string& what) -> std::string {
        if (runs > kMaxStageRuns) return who + what + " make more than 1000000 runs";
        if (values > kMaxStageValues) return who + what + " need more than 100000000 numbers";
        return {};
    };
    if (stage.type == "LHS") {
        // The fallback depends on the parameter count: 3 parameters give max(10, 8) = 10 runs, and
        // 10 parameters give 22.
        const double n = count("RUNS", std::max(10.0, 2 * d + 2));
        return tooMany(
            n, n * d,
            "*RUNS " + formatNumber("%.0f", n) + " with " + formatNumber("%.0f", d) + " parameters");
    }
    if (stage.type == "MORRIS") {
        // Each trajectory takes one run more than there are parameters. The default 10
        // trajectories with 3 parameters make 40 runs and 120 numbers.
        const double r = count("TRAJ", 10);
        return tooMany(
            r * (d + 1), r * (d + 1) * d,
            "*TRAJ " + formatNumber("%.0f", r) + " with " + formatNumber("%.0f", d) + " parameters");
    }
    if (stage.type == "SOBOL") {
        // Two sample sets are held, each with one number per parameter: 4096 samples of 3
        // parameters need 24576. Only *RUNS counts towards the run limit.
        const double n = count("SAMPLES", 4096);
        return tooMany(
            count("RUNS", 0), 2 * n * std::max(d, 1.0),
            "*SAMPLES " + formatNumber("%.0f", n) + " with " + formatNumber("%.0f", d) + " parameters");
    }
    if (stage.type == "PROXY") {
        // The proxy's covariance matrix grows with the square of its training runs.
        const double n = count("RUNS", 10 * d);
        return tooMany(n, n * n, "*RUNS " + formatNumber("%.0f", n));
    }
    if (stage.type == "CMAES" || stage.type == "DE" || stage.type == "PSO") {
        const double pop = count("POP", 0);
        // *CMAES adds a square matrix over the parameters to its population. Without *POP the
        // population counts as zero here.
        const double values = stage.type == "CMAES" ? d * d + pop * d : pop * d;
        return tooMany(
            0, values,
            "*POP " + formatNumber("%.0f", pop) + " with " + formatNumber("%.0f", d) + " parameters");
    }
    if (stage.type == "ESMDA") {
        const double n = count("ENSEMBLE", 50);
        const auto alphas = stage.options.find("ALPHAS");
        // A list of *ALPHAS sets the number of assimilations by its length and takes precedence
        // over *ALPHA.
        const double steps = alphas != stage.options.end() ? static_cast<double>(alphas->second.size())
                                                           : std::max(1.0, count("ALPHA", 4));
        // The ensemble is run once more than there are assimilations, so 50 members over 4 steps
        // make 250 runs. The squared observation count often dominates the numbers: 10000
        // observations fill the limit on their own.
        return tooMany(n * (steps + 1), n * (d + observations) + observations * observations,
                       "*ENSEMBLE " + formatNumber("%.0f", n) + " over " + formatNumber("%.0f", steps) +
                           " assimilations of " + formatNumber("%.0f", observations) + " observations");
    }
    return {};
}

// *QUEUE LOCAL, or *QUEUE SLURM with its items, each an option word and its value (*SBATCH: every
// word up to the next option word).
void readQueue(ControlFile& file, const KeywordArgs& a) {
    a.need(1);
    const std::string kind = wordValue(a[0]);
    // The settings are built in a local object and stored only at the end, so a later *QUEUE
    // replaces an earlier one entirely instead of merging with it.
    QueueSettings queue;
    if (kind == "LOCAL") {
        if (a.size() > 1) a.fail("*QUEUE LOCAL takes no items", a[1].line);
        file.queue = queue;
        return;
    }
    if (kind != "SLURM") a.fail("*QUEUE *LOCAL or *SLURM, found '" + excerpt(a[0].text) + "'");
    queue.slurm = true;
    for (std::size_t i = 1; i < a.size(); ++i) {
        if (!isOptionWord(a[i])) a.fail("*QUEUE *SLURM: unexpected '" + excerpt(a[i].text) + "'", a[i].line);
        const std::string item = keywordName(a[i]);
        if (item == "SBATCH") {
            // Looks one token ahead and stops on the last word it took, so that the outer loop's
            // own step lands on the next option word.
            for (; i + 1 < a.size() && !isOptionWord(a[i + 1]); ++i)
                queue.sbatchArgs.push_back(a[i + 1].text);
            continue;
        }
        // The value may not be an option word, so a forgotten value is caught here instead of
        // swallowing the next item. A value that begins with a star has to be quoted.
        if (i + 1 >= a.size() || isOptionWord(a[i + 1]))
            a.fail("*QUEUE *SLURM *" + excerpt(item) + ": value expected", a[i].line);
        // Moves the cursor onto the value, which is why the unknown-item error further down takes
        // its line from a[i - 1].
        const ControlToken& v = a[++i];
        if (item == "PARTITION") {
            queue.partition = v.text;
        } else if (item == "ACCOUNT") {
            queue.account = v.text;
        } else if (item == "TIME") {
            queue.time = v.text;
        } else if (item == "MEMORY") {
            queue.memory = v.text;
        } else if (item == "POLL") {
            queue.poll = tokenNumber(v);
            if (!(queue.poll >= 0.05 && queue.poll <= 3600.0))
                a.fail("*QUEUE *SLURM *POLL: seconds from 0.05 to 3600", v.line);
        } else if (item == "RETRIES") {
            const double n = tokenNumber(v);
            // The range test comes first, so the int32 cast below is only reached with a whole
            // number that fits.
            if (!(n >= 0.0 && n <= 1000.0) || n != std::trunc(n))
                a.fail("*QUEUE *SLURM *RETRIES: a whole number from 0 to 1000", v.line);
            queue.retries = static_cast<std::int32_t>(n);
        } else {
            a.fail("*QUEUE *SLURM: unknown item *" + excerpt(item) +
                       " (*PARTITION *ACCOUNT *TIME *MEMORY *POLL *RETRIES *SBATCH)",
                   a[i - 1].line);
        }
    }
    file.queue = std::move(queue);
}

void readStatement(ControlFile& file, const KeywordArgs& a) {
    const std::string& k = a.name();
    if (k == "QUEUE") return readQueue(file, a);
    if (k == "PARAM") return readParam(file, a);
    if (k == "MATCH") return readMatch(file, a);
    if (k == "ANALYTIC") return readAnalytic(file, a);
    if (k == "STAGE") return readStage(file, a);
    // These lists grow with each statement and accept an empty one, which is why they are handled
    // before need(1).
    if (k == "SIMARGS" || k == "FORECAST") {
        auto& list = k == "SIMARGS" ? file.simArgs : file.forecasts;
        for (std::size_t i = 0; i < a.size(); ++i) list.push_back(a[i].text);
        return;
    }
    if (k == "DERIVED") {
        a.need(2);
        file.space.derived.push_back(Derived{a[0].text, Expression::parse(a[1].text), a.line()});
        return;
    }
    // The remaining keywords take one value, and a repeated statement overwrites the earlier one.
    a.need(1);
    const ControlToken& v = a[0];
    if (k == "TITLE") {
        file.title = v.text;
    } else if (k == "TEMPLATE") {
        file.templateDeck = resolvePath(file, v);
    } else if (k == "SIMULATOR") {
        file.simulator = resolvePath(file, v);
        file.simulatorLine = a.line();
    } else if (k == "WORKDIR") {
        file.workDir = resolvePath(file, v);
    } else if (k == "OBSERVED") {
        file.observedFile = resolvePath(file, v);
        // The line is kept because the file is opened only in completionChecks, long after this
        // statement has been read.
        file.observedLine = a.line();
    } else if (k == "PARALLEL") {
        file.parallel = countValue(tokenNumber(v));
    } else if (k == "THREADS") {
        file.threads = countValue(tokenNumber(v));
    } else if (k == "TIMEOUT") {
        file.timeout = tokenNumber(v);
    } else if (k == "SEED") {
        const double seed = tokenNumber(v);
        // 2^64 itself is excluded because it does not fit the cast to uint64. A fraction is
        // accepted and dropped, so 42.9 seeds with 42.
        if (!(seed >= 0.0 && seed < 18446744073709551616.0))
            a.fail("*SEED needs a number from 0 to below 2^64");
        file.seed = static_cast<std::uint64_t>(seed);
    } else if (k == "KEEPFILES") {
        const std::string word = wordValue(v);
        if (word != "ALL" && word != "SUMMARY") a.fail("*KEEPFILES *ALL or *SUMMARY");
        file.keepAllFiles = word == "ALL";
    } else if (k == "OBJECTIVE") {
        const std::string word = wordValue(v);
        if (word == "NORMALIZED" || word == "NORMALISED")
            file.observations.objective = Observations::Objective::Normalized;
        else if (word == "SUMSQ")
            file.observations.objective = Observations::Objective::SumSq;
        else
            a.fail("*OBJECTIVE *NORMALIZED or *SUMSQ");
    }
}

// Refuses stages whose designs cannot be held, naming the stage's line.
void checkStageSizes(const ControlFile& file) {
    // Runs as a separate pass because a stage's size depends on parameters and observations that
    // may be declared after it.
    for (const StageSpec& stage : file.stages) {
        const std::string problem = stageSizeProblem(file, stage);
        if (!problem.empty())
            throw std::runtime_error(file.path + " line " + std::to_string(stage.line) + ": " + problem);
    }
}

// Run only for a complete read. Cheap presence tests come first, then the name checks, and the
// observed file is opened last.
void completionChecks(ControlFile& file) {
    if (file.space.params.empty()) throw std::runtime_error(file.path + ": no *PARAM");
    if (file.observations.items.empty()) throw std::runtime_error(file.path + ": no *MATCH");
    if (file.observedFile.empty()) throw std::runtime_error(file.path + ": no *OBSERVED file");
    if (file.stages.empty()) throw std::runtime_error(file.path + ": no *STAGE");
    // Analytic quantities can take the place of a template deck, so only the lack of both is an
    // error.
    if (file.templateDeck.empty() && file.analytic.empty())
        throw std::runtime_error(file.path + ": no *TEMPLATE deck");
    auto at = [&](std::int32_t line) { return file.path + " line " + std::to_string(line) + ": "; };
    for (const Derived& d : file.space.derived)
        if (file.space.indexOf(d.name) >= 0)
            throw std::runtime_error(at(d.line) + "*DERIVED " + excerpt(d.name) +
                                     ": a parameter has this name");
    // A derived quantity reads the parameters and the quantities derived before it.
    std::set<std::string> known;
    // Names are compared in upper case, so an expression may spell a parameter in another case
    // than its *PARAM.
    for (const Parameter& p : file.space.params) known.insert(upperCase(p.name));
    for (const Derived& d : file.space.derived) {
        for (const Expression::Node& node : d.expr.nodes)
            if (node.op == 1 && known.count(upperCase(node.name)) == 0)
                throw std::runtime_error(at(d.line) + "*DERIVED " + excerpt(d.name) + ": unknown name " +
                                         excerpt(node.name));
        // Added only after its own expression was checked, so a quantity that refers to itself, or
        // to one defined further down, is refused as unknown.
        known.insert(upperCase(d.name));
    }
    // Opens the file once just to test it, so that an unreadable path is reported at the *OBSERVED
    // line.
    if (!std::ifstream(file.observedFile, std::ios::binary))
        throw std::runtime_error(at(file.observedLine) + "*OBSERVED: cannot read " + file.observedFile);
    // Faults inside the observed file name that file and its line.
    const Table table = Table::read(file.observedFile);
    // Binding errors carry no place of their own, so the line of the *MATCH is put in front.
    for (MatchItem& item : file.observations.items) {
        try {
            item.bind(table);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(at(item.line) + e.what());
        }
    }
}

}  // namespace

// name_ is built from the member keyword_, because the parameter has been moved from. Members are
// initialised in declaration order, so keyword_ has to be declared before name_.
KeywordArgs::KeywordArgs(const ControlFile& file, ControlToken keyword, std::vector<ControlToken> args)
    : file_(file), keyword_(std::move(keyword)), name_(keywordName(keyword_)), args_(std::move(args)) {}

void KeywordArgs::fail(const std::string& text, std::int32_t line) const {
    // A negative line means the keyword's own line. The LocatedError type lets readControlFile
    // pass the message on without adding the place a second time.
    throw LocatedError(file_.path + " line " + std::to_string(line < 0 ? keyword_.line : line) + ": " + text);
}

std::size_t KeywordArgs::need(std::size_t n) const {
    if (args_.size() < n) fail("*" + name_ + ": missing value");
    return args_.size();
}

const ControlToken& KeywordArgs::value(std::size_t i, const std::string& what) const {
    // An option word in a value's place counts as a missing value, so `*RANGE 1 *LOG` reports the
    // upper bound instead of trying to read *LOG as a number.
    if (i >= args_.size() || isOptionWord(args_[i])) fail("*" + name_ + ": " + what + " expected");
    return args_[i];
}

std::string keywordName(const ControlToken& token) {
    // Drops the first character whatever it is, so the result only makes sense for an option word.
    // The empty case is split off because substr(1) would throw on it.
    return upperCase(token.text.empty() ? std::string() : token.text.substr(1));
}

// The whole text as a finite number (decimal or hexadecimal); "inf", "nan" and values beyond the
// range of a double are refused, as is text that only begins with a number.
static double wholeNumber(const std::string& text, std::int32_t line) {
    char* end = nullptr;
    const char* start = text.c_str();
    // Empty text and text with a leading blank never reach the parser; the test below refuses
    // them, so the 0.0 is not returned.
    const double value = text.empty() || isBlank(text[0]) ? 0.0 : parseDouble(start, &end);
    // The parser has to stop exactly at the end of the text, so `10x` fails after two of three
    // characters. A result that is not finite fails here only if the text is no decimal number:
    // `inf` is reported as not a number, while `1e999` goes on to the range error.
    if (text.empty() || isBlank(text[0]) || end != start + text.size() ||
        (!std::isfinite(value) && !isDecimalNumber(text)))
        throw ControlLineError(line, "number expected, found '" + excerpt(text) + "'");
    if (!std::isfinite(value)) throw ControlLineError(line, "'" + excerpt(text) + "' is out of range");
    return value;
}

double tokenNumber(const ControlToken& token) {
    // Quoting marks text, so '5' in quotes is not accepted as a number.
    if (token.quoted)
        throw ControlLineError(token.line, "number expected, found '" + excerpt(token.text) + "'");
    return wholeNumber(token.text, token.line);
}

std::string resolvePath(const ControlFile& file, const ControlToken& token) {
    // The system would read the name only up to the byte, so the path would name another file.
    if (token.text.find('\0') != std::string::npos)
        throw ControlLineError(token.line, "a path cannot hold a NUL byte: '" + excerpt(token.text) + "'");
    const fs::path given(token.text);
    // Relative paths start at the control file's folder, not the process's working directory. With
    // the folder /a/b, `../x.dat` becomes /a/x.dat. The clean-up is purely textual, so it does not
    // need the file to exist.
    const fs::path joined = given.is_absolute() ? given : fs::path(file.folder) / given;
    return joined.lexically_normal().string();
}

// Works line by line, so neither a string nor a word can continue on the next line. Each token
// keeps its line number for later messages and a flag that tells quoted text from bare words.
std::vector<ControlToken> tokenizeControlFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read control file " + path);
    std::vector<ControlToken> tokens;
    std::string line;
    std::int32_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            // A comma separates just as a blank does, and several in a row do not create empty
            // tokens.
            if (isBlank(c) || c == ',') {
                ++i;
            } else if (c == '*' && i + 1 < line.size() && line[i + 1] == '*') {
                // Two stars start a comment only where a token would begin. Inside a word they are
                // kept, so `a**b` stays one token.
                break;
            } else if (c == '"' || c == '\'') {
                // The string closes at the same kind of quote that opened it, so the other kind
                // may appear inside. There is no escape character.
                const std::size_t close = line.find(c, i + 1);
                if (close == std::string::npos)
                    throw std::runtime_error(path + " line " + std::to_string(number) +
                                             ": unterminated string");
                tokens.push_back({line.substr(i + 1, close - i - 1), true, number});
                i = close + 1;
            } else {
                const std::size_t start = i;
                while (i < line.size() && !isBlank(line[i]) && line[i] != ',') ++i;
                tokens.push_back({line.substr(start, i - start), false, number});
            }
        }
    }
    // getline stops in the same way at the end of the file and on a read error. Without this test
    // a partly read file would pass as a shorter one.
    if (in.bad()) throw std::runtime_error("cannot read control file " + path);
    return tokens;
}

// Returns the names in alphabetical order, since the options are held in a map.
std::vector<std::string> unreadStageOptions(const StageSpec& stage) {
    const auto read = numericStageOptions().find(stage.type);
    std::vector<std::string> unread;
    for (const auto& entry : stage.options)
        if (read == numericStageOptions().end() || read->second.count(entry.first) == 0)
            unread.push_back(entry.first);
    return unread;
}

ControlFile readControlFile(const std::string& path, bool complete) {
    ControlFile file;
    // Made absolute first, so that the folder for relative paths is known even when only a bare
    // file name was given.
    const fs::path self = fs::absolute(fs::path(path)).lexically_normal();
    file.path = self.string();
    file.folder = self.parent_path().string();
    const std::vector<ControlToken> tokens = tokenizeControlFile(path);
    std::size_t at = 0;
    while (at < tokens.size()) {
        const ControlToken& keyword = tokens[at];
        // Can only fail on the first token of the file, because each statement runs up to the next
        // keyword. A misspelt keyword later on becomes an argument of the statement before it.
        if (!isKeyword(keyword))
            throw std::runtime_error(file.path + " line " + std::to_string(keyword.line) +
                                     ": keyword expected (one of *PARAM *MATCH *STAGE ...), found '" +
                                     excerpt(keyword.text) + "'");
        std::size_t end = at + 1;
        while (end < tokens.size() && !isKeyword(tokens[end])) ++end;
        const KeywordArgs args(file, keyword,
                               std::vector<ControlToken>(tokens.begin() + at + 1, tokens.begin() + end));
        // Every error of a statement names the file and the line: the value's, else the keyword's.
        try {
            // The handlers below depend on their order: LocatedError derives from
            // std::runtime_error, so it must be caught before it or its message would receive the
            // file and line twice.
            readStatement(file, args);
        } catch (const ControlLineError& e) {
            throw std::runtime_error(file.path + " line " + std::to_string(e.line) + ": " + e.text);
        } catch (const LocatedError&) {
            throw;
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(file.path + " line " + std::to_string(keyword.line) + ": " + e.what());
        }
        at = end;
    }
    // Without *WORKDIR the results go beside the control file: case.dat gives case_hm in the same
    // folder.
    if (file.workDir.empty())
        file.workDir = (fs::path(file.folder) / (self.stem().string() + "_hm")).lexically_normal().string();
    // Has to precede the size check, which counts the observation times of the items bound here.
    if (complete) completionChecks(file);
    checkStageSizes(file);
    return file;
}

ControlFile readControlFile(const std::string& path) {
    return readControlFile(path, true);
}

double StageSpec::number(const std::string& key, double fallback) const {
    const auto it = options.find(key);
    // A missing option and one given without a value are treated alike. Where several values
    // exist, only the first is read.
    if (it == options.end() || it->second.empty()) return fallback;
    try {
        return wholeNumber(it->second.front(), line);
    } catch (const ControlLineError&) {
        // The stored values are plain text without line numbers, so the error is raised anew with
        // the stage's line and the option's name.
        throw ControlLineError(line, "*" + key + " needs a number");
    }
}

}  // namespace zan::hm
