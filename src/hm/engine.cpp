#include "hm/engine.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "hm/control_file.hpp"
#include "hm/process.hpp"
#include "hm/slurm.hpp"
#include "hm/text.hpp"

namespace zan::hm {
namespace fs = std::filesystem;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double secondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                   .count()) /
           1e9;
}

// Checks a placeholder format: exactly one conversion among e, E, f, g, G.
void checkFormat(const std::string& format) {
    int conversions = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && std::string("0123456789.+- #").find(format[j]) != std::string::npos) ++j;
        if (j >= format.size() || std::string("eEfgG").find(format[j]) == std::string::npos)
            throw std::runtime_error("template: bad format '" + excerpt(format) + "'");
        ++conversions;
        i = j;
    }
    if (conversions != 1)
        throw std::runtime_error("template: format '" + excerpt(format) +
                                 "' needs exactly one number conversion");
}

// An INCLUDE line: the quoted path and the text after the closing quote.
bool includeLine(const std::string& line, std::string& path, std::string& rest, std::string& indent) {
    std::size_t p = 0;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    indent = line.substr(0, p);
    std::size_t k = p;
    if (k < line.size() && line[k] == '*') ++k;
    if (upperCase(line.substr(k, 7)) != "INCLUDE") return false;
    k += 7;
    if (k >= line.size() || !isBlank(line[k])) return false;
    const std::size_t open = line.find_first_of("'\"", k);
    if (open == std::string::npos) return false;
    const std::size_t close = line.find(line[open], open + 1);
    if (close == std::string::npos) return false;
    path = line.substr(open + 1, close - open - 1);
    rest = line.substr(close + 1);
    return true;
}

// The message of a record written just before its batch job is submitted.
constexpr const char* kBeingSubmitted = "being submitted to Slurm";

RunStatus statusOfText(const std::string& text) {
    if (text == "OK") return RunStatus::Ok;
    if (text == "FAILED") return RunStatus::Failed;
    if (text == "TIMEOUT") return RunStatus::Timeout;
    if (text == "INCOMPLETE") return RunStatus::Incomplete;
    return RunStatus::Error;
}

}  // namespace

int outsideSignal(const ProcessResult& child) {
    if (!child.started || child.interrupted || child.timedOut || child.exitCode >= 0) return 0;
    const int signal = -child.exitCode;
    for (const int outside : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        if (signal == outside) return signal;
    return 0;
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGKILL:
            return "SIGKILL";
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        case SIGQUIT:
            return "SIGQUIT";
        default:
            return "a signal";
    }
}

const char* statusName(int status) {
    static const char* const names[] = {"OK", "FAILED", "TIMEOUT", "INCOMPLETE", "ERROR"};
    return status >= 0 && status <= 4 ? names[status] : "?";
}

double RunRecord::objective() const {
    return successful() ? misfit.objective : kInf;
}

std::string RunRecord::summaryPath() const {
    return (fs::path(dir) / "case_summary.csv").string();
}

std::string runKey(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (const unsigned char b : text) {
        h ^= b;
        h *= 1099511628211ull;
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
    return buffer;
}

std::string readTextFile(const std::string& path) {
    // A device or a pipe would be read without end.
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        throw std::runtime_error(path + ": not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool stageSupported(const std::string& word) {
    for (const char* known :
         {"BASE", "OAT", "MORRIS", "LHS", "PROXY", "SOBOL", "CMAES", "DE", "PSO", "LM", "ESMDA"})
        if (word == known) return true;
    return false;
}

std::string stageOptionProblem(const StageSpec& spec) {
    // Differential evolution draws three partners distinct from the target; CMA-ES needs a parent.
    const int smallest = spec.type == "DE" ? 4 : spec.type == "CMAES" ? 2 : 0;
    if (smallest > 0) {
        const int pop = static_cast<int>(spec.number("POP", 0));
        if (pop > 0 && pop < smallest) return "*POP must be at least " + std::to_string(smallest);
    }
    if (spec.type == "ESMDA")
        if (const auto alphas = spec.options.find("ALPHAS"); alphas != spec.options.end())
            for (const std::string& text : alphas->second)
                if (!(parseDouble(text.c_str(), nullptr) > 0)) return "*ALPHAS must be positive";
    return {};
}

void checkStagesSupported(const ControlFile& file) {
    for (const StageSpec& stage : file.stages) {
        if (!stageSupported(stage.type))
            throw std::runtime_error(file.path + " line " + std::to_string(stage.line) + ": *STAGE *" +
                                     stage.type + " is not available in this build yet");
        const std::string problem = stageOptionProblem(stage);
        if (!problem.empty())
            throw std::runtime_error(file.path + " line " + std::to_string(stage.line) + ": " + problem);
    }
}

namespace {

fs::path normalisedPath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const fs::path canonical = fs::weakly_canonical(ec ? fs::path(path) : absolute, ec);
    return (ec ? absolute : canonical).lexically_normal();
}

// Whether `path` is `folder` or lies inside it, after following links.
bool inside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (const fs::path& part : folder) {
        if (p == path.end() || *p != part) return false;
        ++p;
    }
    return true;
}

}  // namespace

std::string outputOverInput(const std::string& workDir, const std::vector<std::string>& inputs) {
    const fs::path dir = normalisedPath(workDir);
    for (const std::string& input : inputs) {
        if (input.empty()) continue;
        const fs::path in = normalisedPath(input);
        for (const char* name : {"evaluations.csv", "parameters.csv", "best.dat", "report.html"}) {
            const fs::path out = dir / name;
            std::error_code ec;
            if (in == out || fs::equivalent(out, in, ec))
                return out.string() + ": is an input of this command (" + input + "); choose another output";
        }
        // The run folders are written and cleaned, the best case's folder is replaced.
        for (const char* name : {"runs", "best"})
            if (inside(in, dir / name))
                return (dir / name).string() + ": holds an input of this command (" + input +
                       "); choose another work folder";
    }
    return {};
}

Engine::Engine(ControlFile file) : control(std::move(file)) {
    std::vector<std::string> inputs = {control.path, control.observedFile};
    if (control.analytic.empty()) {
        templateText = readTextFile(control.templateDeck);
        templateDir = fs::path(control.templateDeck).parent_path().string();
        simulatorPath = control.simulator;
        if (simulatorPath.empty()) {
            const fs::path dir = executableDirectory();
            std::error_code ec;
            for (const char* name : {"zansim.exe", "zansim"})
                if (simulatorPath.empty() && fs::exists(fs::symlink_status(dir / name, ec)))
                    simulatorPath = (dir / name).string();
            if (simulatorPath.empty())
                throw std::runtime_error(control.path +
                                         ": zansim not found next to zanmatch; give *SIMULATOR");
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(simulatorPath, ec)))
            throw std::runtime_error(
                (control.simulatorLine > 0
                     ? control.path + " line " + std::to_string(control.simulatorLine) + ": "
                     : std::string()) +
                "simulator not found: " + simulatorPath);
        std::string kept;
        renderDeck(control.space.basePoint(), &kept);
        inputs.push_back(control.templateDeck);
        // The included files that the decks name (each "\n#include PATH\n" before its bytes).
        for (std::size_t at = kept.find("\n#include "); at != std::string::npos;
             at = kept.find("\n#include ", at + 1)) {
            const std::size_t end = kept.find('\n', at + 10);
            inputs.push_back(
                kept.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10));
        }
        for (const Parameter& p : control.space.params)
            if (!p.name.empty() && templateText.find(p.name) == std::string::npos)
                std::printf("warning: parameter %s does not appear in the template text\n", p.name.c_str());
    }
    // Nothing is written before the outputs are known to leave every input alone.
    if (const std::string clash = outputOverInput(control.workDir, inputs); !clash.empty())
        throw std::runtime_error(clash);
    std::error_code ec;
    fs::create_directories(fs::path(control.workDir) / "runs", ec);
    if (ec)
        throw std::runtime_error("cannot create " + (fs::path(control.workDir) / "runs").string() + ": " +
                                 ec.message());
    scanRunCache();
    if (control.queue.slurm && control.analytic.empty()) {
        queue = std::make_shared<SlurmQueue>(control.queue, control.timeout, control.threads);
        // SIGINT and SIGTERM cancel the study's jobs; a killed zanmatch leaves them to the next one.
        setEndAllRunsHook([q = queue] { q->cancelAll(); });
    }
}

Rng Engine::stageRng() const {
    return Rng(control.seed * 1000003ull + static_cast<std::uint64_t>(stageNumber));
}

// ---- template rendering ----

std::string Engine::renderText(const std::string& text, const std::string& baseDir,
                               const std::map<std::string, double>& values, const std::vector<double>& unit,
                               int depth, std::string* keptIncludes, const std::string& source) const {
    // Placeholders keep the line breaks, so a line of the rendered text is the same line of `text`.
    std::size_t line = 1, counted = 0;
    auto locate = [&](std::size_t at, const std::string& message) -> std::runtime_error {
        if (source.empty()) return std::runtime_error(message);
        for (; counted < at && counted < text.size(); ++counted)
            if (text[counted] == '\n') ++line;
        return std::runtime_error(source + ":" + std::to_string(line) + ": " + message);
    };
    std::string first;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = text.find("<<", pos);
        if (open == std::string::npos) {
            first.append(text, pos, std::string::npos);
            break;
        }
        first.append(text, pos, open - pos);
        try {
            pos = renderPlaceholder(text, open, values, unit, first);
        } catch (const std::runtime_error& e) {
            throw locate(open, e.what());
        }
    }
    std::string output;
    std::size_t start = 0;
    std::size_t lineStart = 0;  // of the current line in `text`
    while (start < first.size()) {
        std::size_t end = first.find('\n', start);
        if (end == std::string::npos) end = first.size();
        const std::string current = first.substr(start, end - start);
        start = end + 1;
        std::string written, rest, indent;
        const std::size_t here = lineStart;
        lineStart = text.find('\n', lineStart);
        lineStart = lineStart == std::string::npos ? text.size() : lineStart + 1;
        if (!includeLine(current, written, rest, indent)) {
            output += current + '\n';
            continue;
        }
        if (depth >= 10) throw locate(here, "template: INCLUDE nested too deeply");
        const fs::path given(written);
        const fs::path resolved =
            (given.has_root_name() && given.has_root_directory() ? given : fs::path(baseDir) / given)
                .lexically_normal();
        std::string content;
        try {
            content = readTextFile(resolved.string());
        } catch (const std::runtime_error& e) {
            throw locate(here, e.what());
        }
        if (content.find("<<") != std::string::npos) {
            output += "** Zan Match: INCLUDE '" + written + "' inlined with parameter substitution\n";
            output += renderText(content, resolved.parent_path().string(), values, unit, depth + 1,
                                 keptIncludes, source.empty() ? std::string() : resolved.string());
            if (!output.empty() && output.back() != '\n') output += '\n';
            output += rest + '\n';
        } else {
            output += indent + "*INCLUDE '" + resolved.generic_string() + "'" + rest + '\n';
            // The included bytes belong to the run's identity: an edited include must run again.
            if (keptIncludes != nullptr)
                *keptIncludes += "\n#include " + resolved.generic_string() + "\n" + content;
        }
    }
    return output;
}

std::size_t Engine::renderPlaceholder(const std::string& text, std::size_t open,
                                      const std::map<std::string, double>& values,
                                      const std::vector<double>& unit, std::string& first) const {
    const std::size_t close = text.find(">>", open + 2);
    if (close == std::string::npos) throw std::runtime_error("template: '<<' without '>>'");
    const std::string inner = text.substr(open + 2, close - open - 2);
    const std::size_t bar = inner.find('|');
    std::string format = "%.10g";
    if (bar != std::string::npos) {
        format = trim(inner.substr(bar + 1));
        checkFormat(format);
    }
    const std::string expression = trim(inner.substr(0, bar));
    const Parameter* choice = nullptr;
    for (const Parameter& p : control.space.params)
        if (choice == nullptr && p.kind == Parameter::Kind::Choices &&
            upperCase(p.name) == upperCase(expression))
            choice = &p;
    if (choice != nullptr) {
        first += choice->textAt(unit[static_cast<std::size_t>(choice - control.space.params.data())]);
        return close + 2;
    }
    const Expression e = Expression::parse(expression);
    const double v = e.eval(e.root, [&](const std::string& name) {
        const auto it = values.find(upperCase(name));
        if (it == values.end())
            throw std::runtime_error("template placeholder <<" + excerpt(expression) + ">>: unknown name " +
                                     excerpt(name));
        return it->second;
    });
    std::string out = formatNumber(format.c_str(), v);
    if (out.size() > 127) out.resize(127);
    first += out;
    return close + 2;
}

std::string Engine::renderDeck(const std::vector<double>& unit, std::string* keptIncludes) const {
    return renderText(templateText, templateDir, control.space.values(unit), unit, 0, keptIncludes,
                      control.templateDeck);
}

Table Engine::analyticSummary(const std::vector<double>& unit) const {
    const std::map<std::string, double> values = control.space.values(unit);
    std::vector<double> times = control.analyticTimes;
    if (times.empty()) {
        for (const MatchItem& item : control.observations.items)
            times.insert(times.end(), item.times.begin(), item.times.end());
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }
    Table table;
    table.names.push_back("TIME_DAYS");
    table.columns.push_back(times);
    for (const Derived& item : control.analytic) {
        std::vector<double> column;
        column.reserve(times.size());
        for (const double t : times)
            column.push_back(item.expr.eval(item.expr.root, [&](const std::string& name) {
                const std::string upper = upperCase(name);
                if (upper == "TIME") return t;
                const auto it = values.find(upper);
                if (it == values.end())
                    throw std::runtime_error("*ANALYTIC " + item.name + ": unknown name " + name);
                return it->second;
            }));
        table.names.push_back(item.name);
        table.columns.push_back(std::move(column));
    }
    return table;
}

std::string Engine::keyText(const std::vector<double>& unit, std::string& deck) const {
    std::string key;
    if (!control.analytic.empty()) {
        for (const auto& [name, value] : control.space.values(unit))
            key += name + formatNumber("=%.17g;", value);
        for (std::size_t i = 0; i < control.space.params.size(); ++i)
            if (control.space.params[i].kind == Parameter::Kind::Choices)
                key += control.space.params[i].textAt(unit[i]) + ";";
        // The model itself belongs to the identity of a run: an edited expression or time list runs again.
        key += "\n#analytic";
        for (const Derived& item : control.analytic) key += " " + item.name + "=" + item.expr.text + ";";
        key += "\n#times";
        for (const double t : control.analyticTimes) key += formatNumber(" %.17g", t);
        return key;
    }
    std::string includes;
    deck = renderDeck(unit, &includes);
    key = deck + "\n#" + simulatorPath;
    for (const std::string& a : control.simArgs) key += " " + a;
    return key + includes;
}

// ---- batch evaluation ----

std::vector<RunRecord*> Engine::evaluate(const std::vector<std::vector<double>>& points,
                                         const std::string& stage) {
    std::vector<RunRecord*> result(points.size(), nullptr);
    if (points.empty()) return result;
    std::vector<std::vector<double>> snapped(points.size());
    std::vector<RunRecord*> pending;
    for (std::size_t i = 0; i < points.size(); ++i) {
        snapped[i] = control.space.snap(points[i]);
        std::string deck, text;
        try {
            text = keyText(snapped[i], deck);
        } catch (const std::exception& e) {
            auto record = std::make_unique<RunRecord>();
            record->u = snapped[i];
            record->stage = stage;
            record->message = e.what();
            std::printf("  deck error: %s\n", e.what());
            result[i] = record.get();
            runs.push_back(std::move(record));
            continue;
        }
        const std::string key = runKey(text);
        if (const auto hit = runCache.find(key); hit != runCache.end()) {
            result[i] = hit->second;
            continue;
        }
        auto record = std::make_unique<RunRecord>();
        if (const auto queued = queuedRuns.find(key); queued != queuedRuns.end() && queue) {
            // Submitted by an earlier zanmatch: its job is watched again, never submitted twice.
            record->id = queued->second->id;
            record->dir = queued->second->dir;
            record->jobId = queued->second->jobId;
            record->submitting = queued->second->submitting;
            queuedRuns.erase(queued);
        } else {
            newRunFolder(*record);
        }
        record->u = snapped[i];
        record->hash = key;
        record->stage = stage;
        record->deck = std::move(deck);
        runCache[key] = record.get();
        pending.push_back(record.get());
        result[i] = record.get();
        runs.push_back(std::move(record));
    }
    double shownBest = best != nullptr ? best->objective() : kInf;
    std::atomic<std::uint64_t> next{0};
    auto worker = [&] {
        for (;;) {
            // An interrupted study starts no further run.
            if (ending()) return;
            const std::uint64_t index = next.fetch_add(1);
            if (index >= pending.size()) return;
            RunRecord& r = *pending[index];
            runCase(r, control.keepAllFiles);
            std::lock_guard<std::mutex> lock(consoleMutex);
            if (ending()) return;
            ++runsFinished;
            if (r.status == RunStatus::Ok) {
                const char* mark = "";
                if (r.misfit.objective < shownBest) {
                    shownBest = r.misfit.objective;
                    mark = "  *best*";
                }
                std::printf("  run %5d  %-7s  objective %-12.6g%s  (%.1f s)\n", r.id, stage.c_str(),
                            r.misfit.objective, mark, r.wall);
            } else {
                std::printf("  run %5d  %-7s  %s: %s  (%.1f s)\n", r.id, stage.c_str(), statusName(r.status),
                            r.message.c_str(), r.wall);
            }
            std::fflush(stdout);
        }
    };
    const std::size_t threads =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, control.parallel)), pending.size());
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(worker);
    for (std::thread& t : workers) t.join();
    // Nothing is drawn from the runs of an interrupted batch: the program ends by its signal here.
    stopIfEnding();
    if (queue)
        if (const std::string failure = queue->failure(); !failure.empty())
            throw std::runtime_error("Slurm: " + failure +
                                     " (the runs not made are made by a rerun of the study)");
    for (std::size_t i = 0; i < points.size(); ++i) {
        evaluations.push_back({result[i], stage, stageNumber, snapped[i]});
        if (result[i]->successful() && (best == nullptr || result[i]->misfit.objective < best->objective()))
            best = result[i];
    }
    return result;
}

void Engine::newRunFolder(RunRecord& record) {
    for (;;) {
        record.id = ++lastRunId;
        char name[32];
        std::snprintf(name, sizeof name, "R%05d", record.id);
        record.dir = (fs::path(control.workDir) / "runs" / name).string();
        // A folder without a record may still be written by the simulator of an earlier zanmatch
        // that was killed (the simulator leads a process group of its own): it is left to that run.
        int holder = 0;
        if (!fileLockHeld((fs::path(record.dir) / "case.lock").string(), &holder)) return;
        std::lock_guard<std::mutex> lock(consoleMutex);
        std::printf(
            "note: run folder %s is still in use by a simulator run that no record names%s; the "
            "run goes to the next folder\n",
            record.dir.c_str(), holder > 0 ? (" (process " + std::to_string(holder) + ")").c_str() : "");
    }
}

std::vector<const RunRecord*> Engine::unmadeRuns() const {
    std::vector<const RunRecord*> unmade;
    for (const std::unique_ptr<RunRecord>& r : runs)
        if (!r->cached && !r->dir.empty() && r->status == RunStatus::Error) unmade.push_back(r.get());
    return unmade;
}

std::vector<std::string> Engine::simulatorArguments(const RunRecord& record) const {
    std::vector<std::string> args = {simulatorPath, (fs::path(record.dir) / "case.dat").string(),
                                     "--out",       (fs::path(record.dir) / "case").string(),
                                     "--threads",   std::to_string(control.threads)};
    args.insert(args.end(), control.simArgs.begin(), control.simArgs.end());
    return args;
}

ProcessResult Engine::runMember(RunRecord& record, const std::string& logPath) {
    if (!queue) return runProcess(simulatorArguments(record), templateDir, logPath, control.timeout);
    SlurmMember member;
    member.args = simulatorArguments(record);
    member.workDir = templateDir;
    member.runDir = record.dir;
    member.logPath = logPath;
    member.jobName = memberJobName(control.title, record.id);
    member.maybeQueued = record.submitting;
    record.submitting = false;
    return queue->run(member, record.jobId, [&](const std::string& id) {
        // The job id is on disc before the job can end, so a zanmatch started again attaches to it.
        RunRecord queued;
        queued.id = record.id;
        queued.hash = record.hash;
        queued.dir = record.dir;
        queued.stage = record.stage;
        queued.u = record.u;
        queued.jobId = id;
        queued.message = id.empty() ? std::string(kBeingSubmitted) : "submitted as Slurm job " + id;
        writeRecord(queued);
    });
}

void Engine::runCase(RunRecord& record, bool keepAll) {
    const auto start = std::chrono::steady_clock::now();
    auto score = [&](const Table& summary) {
        record.misfit = control.observations.misfit(summary);
        if (record.misfit.ok) {
            record.status = RunStatus::Ok;
        } else {
            record.status = RunStatus::Incomplete;
            record.message = record.misfit.message;
        }
    };
    try {
        fs::create_directories(record.dir);
        if (!control.analytic.empty()) {
            const Table table = analyticSummary(record.u);
            std::string text;
            for (std::size_t c = 0; c < table.names.size(); ++c) text += (c ? "," : "") + table.names[c];
            if (!table.names.empty()) text += '\n';
            const std::size_t rows = table.columns.empty() ? 0 : table.columns[0].size();
            for (std::size_t r = 0; r < rows; ++r) {
                for (std::size_t c = 0; c < table.columns.size(); ++c)
                    text.append(c ? "," : "").append(formatNumber("%.15g", table.columns[c][r]));
                text += '\n';
            }
            std::ofstream out(record.summaryPath(), std::ios::binary | std::ios::trunc);
            out << text;
            out.close();
            if (!out) throw std::runtime_error("cannot write " + record.summaryPath());
            score(table);
        } else {
            const std::string deckPath = (fs::path(record.dir) / "case.dat").string();
            {
                std::ofstream out(deckPath, std::ios::binary | std::ios::trunc);
                out << record.deck;
                out.close();
                if (!out) throw std::runtime_error("cannot write " + deckPath);
            }
            const std::string logPath = (fs::path(record.dir) / "case.log").string();
            ProcessResult child;
            std::string killedEachTry;
            for (int attempt = 1;; ++attempt) {
                child = runMember(record, logPath);
                const int signal = outsideSignal(child);
                if (signal == 0 && !child.lost) break;
                // Killed by a signal zanmatch did not send (an operator, the out-of-memory killer), or a
                // batch job the cluster lost: the point itself did not fail, so it is run again a few
                // times and never kept as a failure.
                record.jobId.clear();
                std::lock_guard<std::mutex> lock(consoleMutex);
                if (attempt >= std::max(1, control.tries)) {
                    killedEachTry = child.lost ? "lost by the cluster on each of " + std::to_string(attempt) +
                                                     " tries (last: " + child.message + ")"
                                               : std::string("killed by ") + signalName(signal) +
                                                     " on each of " + std::to_string(attempt) +
                                                     " tries (a signal zanmatch did not send)";
                    break;
                }
                if (child.lost)
                    std::printf("  run %5d  %s: submitted again (try %d of %d)\n", record.id,
                                child.message.c_str(), attempt + 1, control.tries);
                else
                    std::printf(
                        "  run %5d  killed by %s (a signal zanmatch did not send): run again (try %d of "
                        "%d)\n",
                        record.id, signalName(signal), attempt + 1, control.tries);
                std::fflush(stdout);
            }
            if (!killedEachTry.empty()) {
                // Not made: a resumed study runs it again.
                record.status = RunStatus::Error;
                record.message = killedEachTry;
            } else if (child.interrupted) {
                // Ended because zanmatch itself is ending: recorded as not run, so a resumed study
                // runs it again instead of reusing a failure.
                record.status = RunStatus::Error;
                record.message = child.started ? "interrupted" : child.message;
            } else if (!child.started) {
                record.status = RunStatus::Error;
                record.message = child.message;
            } else if (child.timedOut) {
                record.status = RunStatus::Timeout;
                record.message = !child.reason.empty()
                                     ? child.reason
                                     : "time limit " + formatNumber("%f", control.timeout) + " s";
            } else if (child.exitCode != 0) {
                record.status = RunStatus::Failed;
                record.message = "exit code " + std::to_string(child.exitCode);
                std::ifstream log(logPath, std::ios::binary);
                for (std::string line; std::getline(log, line);)
                    if (line.find("ERROR") != std::string::npos) record.message = trim(line);
                // A simulator that found its output prefix taken did not run the case: not a failure of
                // the point, so a rerun makes it instead of reusing it.
                if (record.message.find("is in use by another run") != std::string::npos)
                    record.status = RunStatus::Error;
                // The scheduler's reason for a job it ended (out of memory, a deadline).
                if (!child.reason.empty()) record.message = child.reason;
            } else {
                score(Table::read(record.summaryPath(), Table::Values::Summary));
            }
            if (!keepAll) {
                // Only the simulator's own outputs (named after the "case" prefix) are removed, so a
                // reused folder keeps whatever else a user put there.
                std::error_code ec;
                for (const fs::directory_entry& entry : fs::directory_iterator(record.dir, ec)) {
                    const std::string name = entry.path().filename().string();
                    if (name == "case.dat" || name == "case.log" || name == "case_summary.csv" ||
                        name == "record.txt" || name == "job.sh" || name == "job.exit")
                        continue;
                    if (name.rfind("case", 0) == 0) fs::remove_all(entry.path(), ec);
                }
            }
        }
    } catch (const std::exception& e) {
        if (record.status == RunStatus::Ok || record.message.empty()) record.message = e.what();
        if (record.status == RunStatus::Ok || record.status == RunStatus::Error)
            record.status = RunStatus::Incomplete;
    }
    record.wall = secondsSince(start);
    std::string().swap(record.deck);
    writeRecord(record);
}

// ---- run records and the run cache ----

void Engine::writeRecord(const RunRecord& record) const {
    if (record.dir.empty()) return;
    std::string text = "id " + std::to_string(record.id) + "\nhash " + record.hash + "\nstatus " +
                       statusName(record.status) + "\nwall " + formatNumber("%g", record.wall) + "\nstage " +
                       record.stage + "\nu";
    for (const double x : record.u) text += formatNumber(" %.17g", x);
    text += "\nmsg " + record.message + "\n";
    if (!record.jobId.empty()) text += "job " + record.jobId + "\n";
    const std::string path = (fs::path(record.dir) / "record.txt").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::lock_guard<std::mutex> lock(consoleMutex);
        std::printf("warning: cannot write %s\n", path.c_str());
    }
}

namespace {

// Whether a run stopped at the time limit its message names would stop again under `timeout`: a
// limit raised or removed since then lets it run on, so it has to be made again.
bool sameTimeLimit(const std::string& message, double timeout) {
    double limit = 0.0;
    if (std::sscanf(message.c_str(), "time limit %lf s", &limit) != 1) return true;
    return timeout > 0.0 && timeout <= limit;
}

}  // namespace

void Engine::scanRunCache() {
    const fs::path folder = fs::path(control.workDir) / "runs";
    std::error_code ec;
    int kept = 0, limitChanged = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::error_code e2;
        if (!fs::is_directory(entry.path(), e2)) continue;
        const fs::path recordPath = entry.path() / "record.txt";
        if (!fs::exists(recordPath, e2)) continue;
        auto record = std::make_unique<RunRecord>();
        record->dir = entry.path().string();
        std::ifstream in(recordPath, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t blank = line.find(' ');
            const std::string word = line.substr(0, blank);
            const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            if (word == "id") {
                // A number beyond a billion runs cannot come from this program; clamping keeps the next
                // run number from overflowing.
                record->id = static_cast<int>(
                    std::clamp(std::strtoll(value.c_str(), nullptr, 10), -1000000000LL, 1000000000LL));
            } else if (word == "hash") {
                record->hash = value;
            } else if (word == "status") {
                record->status = statusOfText(value);
            } else if (word == "wall") {
                record->wall = parseDouble(value.c_str(), nullptr);
            } else if (word == "stage") {
                record->stage = value;
            } else if (word == "msg") {
                record->message = value;
            } else if (word == "job") {
                record->jobId =
                    value.find_first_not_of("0123456789") == std::string::npos && value.size() <= 20
                        ? value
                        : std::string();
            } else if (word == "u") {
                const char* p = value.c_str();
                for (;;) {
                    char* end = nullptr;
                    const double x = parseDouble(p, &end);
                    if (end == p) break;
                    record->u.push_back(x);
                    p = end;
                }
            }
        }
        lastRunId = std::max(lastRunId, record->id);
        record->submitting = record->message == kBeingSubmitted;
        if (record->status == RunStatus::Error && !record->hash.empty() &&
            (!record->jobId.empty() || record->submitting) && record->id > 0) {
            // Submitted and not seen to end: the job may still be queued or running.
            const std::string hash = record->hash;
            queuedRuns[hash] = std::move(record);
            continue;
        }
        if (record->hash.empty() || record->status == RunStatus::Error) continue;
        // An earlier run killed from outside was recorded as a failure: it was never a result.
        if (record->status == RunStatus::Failed && record->message.rfind("exit code -", 0) == 0) {
            ProcessResult child;
            child.started = true;
            child.exitCode = std::atoi(record->message.c_str() + 10);
            if (outsideSignal(child) != 0) continue;
        }
        if (record->status == RunStatus::Timeout && !sameTimeLimit(record->message, control.timeout)) {
            ++limitChanged;
            continue;
        }
        if (record->status == RunStatus::Ok || record->status == RunStatus::Incomplete) {
            try {
                record->misfit =
                    control.observations.misfit(Table::read(record->summaryPath(), Table::Values::Summary));
            } catch (const std::exception&) {
                continue;
            }
            if (record->misfit.ok) {
                record->status = RunStatus::Ok;
            } else {
                record->status = RunStatus::Incomplete;
                record->message = record->misfit.message;
            }
        }
        record->cached = true;
        runCache[record->hash] = record.get();
        runs.push_back(std::move(record));
        ++kept;
    }
    if (kept > 0) std::printf("run cache: %d earlier runs found in %s\n", kept, folder.string().c_str());
    if (limitChanged > 0)
        std::printf("run cache: %d run(s) stopped at a lower time limit are not reused (%s)\n", limitChanged,
                    control.timeout > 0.0 ? ("*TIMEOUT " + formatNumber("%g", control.timeout)).c_str()
                                          : "no *TIMEOUT");
}

std::vector<double> Engine::bestPoint() const {
    const Evaluation* found = nullptr;
    for (const Evaluation& e : evaluations)
        if (e.run->successful() &&
            (found == nullptr || e.run->misfit.objective < found->run->misfit.objective))
            found = &e;
    return found != nullptr ? found->point : control.space.basePoint();
}

// ---- run driver and stages ----

void Engine::run() {
    const auto start = std::chrono::steady_clock::now();
    std::size_t observations = 0;
    for (const MatchItem& item : control.observations.items) observations += item.times.size();
    std::printf(
        "Zan Match | %s\n  %zu parameters, %zu matched series, %zu observations, %zu stages, %d parallel "
        "runs%s\n",
        control.title.c_str(), control.space.params.size(), control.observations.items.size(), observations,
        control.stages.size(), control.parallel, control.analytic.empty() ? "" : " (analytic model)");
    std::fflush(stdout);
    if (queue) {
        // Members write their run folders on the nodes: the work folder must be shared with them.
        queue->checkSharedFolder((fs::path(control.workDir) / "runs").string());
        std::printf("Slurm: the nodes write into %s\n", control.workDir.c_str());
        std::fflush(stdout);
    }
    stageNumber = 0;
    base = evaluate({control.space.basePoint()}, "BASE")[0];
    if (!base->successful())
        std::printf("warning: the base case did not run: %s %s\n", statusName(base->status),
                    base->message.c_str());
    for (std::size_t i = 0; i < control.stages.size(); ++i) {
        const StageSpec& spec = control.stages[i];
        StageResult result;
        result.name = spec.type;
        result.number = static_cast<std::int32_t>(i + 1);
        result.firstEvaluation = static_cast<std::int32_t>(evaluations.size());
        stageNumber = result.number;
        std::printf("\nstage %d: %s\n", result.number, spec.type.c_str());
        std::fflush(stdout);
        const auto stageStart = std::chrono::steady_clock::now();
        using StageFunction = void (Engine::*)(const StageSpec&, StageResult&);
        static const std::map<std::string, StageFunction> kStages = {
            {"BASE", &Engine::stageBase},       {"OAT", &Engine::stageOat},
            {"MORRIS", &Engine::stageMorris},   {"LHS", &Engine::stageLhs},
            {"ESMDA", &Engine::stageEsmda},     {"PROXY", &Engine::stageProxy},
            {"SOBOL", &Engine::stageSobol},     {"LM", &Engine::stageLm},
            {"CMAES", &Engine::stageEvolution}, {"DE", &Engine::stageEvolution},
            {"PSO", &Engine::stageEvolution}};
        const auto function = kStages.find(spec.type);
        if (function == kStages.end())
            throw ControlLineError(spec.line, "*STAGE *" + spec.type + " is not available in this build yet");
        try {
            (this->*function->second)(spec, result);
        } catch (const ControlLineError& e) {
            throw std::runtime_error(control.path + " line " + std::to_string(e.line) + ": " + e.text);
        }
        result.endEvaluation = static_cast<std::int32_t>(evaluations.size());
        const double bestSoFar = best != nullptr ? best->objective() : kInf;
        char line[160];
        std::snprintf(line, sizeof line, "%d evaluations, best objective so far %.6g (%.1f s)",
                      result.endEvaluation - result.firstEvaluation, bestSoFar, secondsSince(stageStart));
        result.text += std::string("  ") + line + "\n";
        std::printf("%s", result.text.c_str());
        std::fflush(stdout);
        stageResults.push_back(std::move(result));
    }
    if (best != nullptr && control.analytic.empty()) {
        bestRerun = std::make_unique<RunRecord>(*best);
        bestRerun->dir = (fs::path(control.workDir) / "best").string();
        bestRerun->u = bestPoint();
        bestRerun->deck = renderDeck(bestRerun->u);
        bestRerun->stage = "BEST";
        bestRerun->jobId.clear();
        std::error_code ec;
        fs::remove_all(bestRerun->dir, ec);
        runCase(*bestRerun, true);
        stopIfEnding();
        std::printf("\nbest case rerun with full output: %s (%s)\n", bestRerun->dir.c_str(),
                    statusName(bestRerun->status));
    }
    totalSeconds = secondsSince(start);
    if (queue)
        std::printf("Slurm: %d sbatch, %d squeue, %d scontrol, %d sacct and %d scancel calls\n",
                    queue->sbatchCalls.load(), queue->squeueCalls.load(), queue->scontrolCalls.load(),
                    queue->sacctCalls.load(), queue->scancelCalls.load());
}

void Engine::stageBase(const StageSpec&, StageResult& result) {
    evaluate({control.space.basePoint()}, "BASE");
    result.title = "Base case";
}

void Engine::stageOat(const StageSpec& spec, StageResult& result) {
    result.title = "One-at-a-time sensitivity (tornado)";
    const double span = spec.number("SPAN", 0.0);
    const std::vector<double> b = control.space.basePoint();
    std::vector<std::vector<double>> points;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const Parameter& p = control.space.params[i];
        std::vector<double> low = b, high = b;
        low[i] = span > 0 ? p.unitAtPriorQuantile(span) : 0.0;
        high[i] = span > 0 ? p.unitAtPriorQuantile(1.0 - span) : 1.0;
        points.push_back(low);
        points.push_back(high);
    }
    const std::vector<RunRecord*> r = evaluate(points, "OAT");
    for (std::size_t i = 0; i < b.size(); ++i) {
        const RunRecord& lo = *r[2 * i];
        const RunRecord& hi = *r[2 * i + 1];
        result.tornadoLow.push_back(lo.objective());
        result.tornadoHigh.push_back(hi.objective());
        result.tornadoLowSeries.push_back(lo.successful() ? lo.misfit.seriesMse : std::vector<double>());
        result.tornadoHighSeries.push_back(hi.successful() ? hi.misfit.seriesMse : std::vector<double>());
        char line[200];
        std::snprintf(line, sizeof line, "  %-16s low %-12.5g high %-12.5g\n",
                      control.space.params[i].name.c_str(), lo.objective(), hi.objective());
        result.text += line;
    }
}

void Engine::stageMorris(const StageSpec& spec, StageResult& result) {
    result.title = "Morris elementary-effects screening";
    Rng rng = stageRng();
    const int p = static_cast<int>(spec.number("LEVELS", 4));
    const int r = static_cast<int>(spec.number("TRAJ", 10));
    if (p < 2) throw ControlLineError(spec.line, "*LEVELS must be at least 2");
    const std::size_t k = control.space.params.size();
    const MorrisDesign design = makeMorrisDesign(std::max(r, 0), static_cast<int>(k), p, rng);
    const std::vector<RunRecord*> runsOf = evaluate(design.points, "MORRIS");
    auto logValues = [&](auto value) {
        std::vector<double> y;
        for (const RunRecord* run : runsOf)
            y.push_back(run->successful() ? std::log10(std::max(1e-12, value(*run)))
                                          : std::numeric_limits<double>::quiet_NaN());
        return morrisEffects(design, y);
    };
    result.morris.push_back(logValues([](const RunRecord& run) { return run.misfit.objective; }));
    for (std::size_t s = 0; s < control.observations.items.size(); ++s)
        result.morris.push_back(logValues([s](const RunRecord& run) {
            return s < run.misfit.seriesMse.size() ? run.misfit.seriesMse[s]
                                                   : std::numeric_limits<double>::quiet_NaN();
        }));
    const MorrisResult& m = result.morris[0];
    for (std::size_t i = 0; i < k; ++i) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        char line[200];
        std::snprintf(line, sizeof line, "  %-16s mu* %-10.4g sigma %-10.4g (log10 objective)\n",
                      control.space.params[i].name.c_str(), i < m.muStar.size() ? m.muStar[i] : nan,
                      i < m.sigma.size() ? m.sigma[i] : nan);
        result.text += line;
    }
}

void Engine::stageLhs(const StageSpec& spec, StageResult& result) {
    result.title = "Latin hypercube design";
    Rng rng = stageRng();
    const int d = static_cast<int>(control.space.params.size());
    const int n = static_cast<int>(spec.number("RUNS", std::max(10, 2 * d + 2)));
    evaluate(latinHypercube(n, d, rng, 100), "LHS");
}

}  // namespace zan::hm
