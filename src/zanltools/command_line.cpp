#include <unistd.h>

#include <ostream>
#include <system_error>

#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"
#include "zanltools/simulator.hpp"

namespace zan::zanl {

namespace fs = std::filesystem;

namespace {

struct CommandRow {
    const char* name;
    const char* arguments;
    const char* description;
};

const std::vector<CommandRow>& commandRows() {
    static const std::vector<CommandRow> rows = {
        {"translate", "STUDY.zanl [-o OUT.dat]",
         "ZANL -> native deck (+ OUT_template.dat and OUT.hmc if values are uncertain)"},
        {"show", "STUDY.zanl", "print the native deck"},
        {"check", "STUDY.zanl [--defaults]", "check only; list the defaults that were applied"},
        {"from-deck", "DECK.dat [-o OUT.zanl]",
         "native deck (any deck, including every Model Designer deck) -> ZANL"},
        {"compare", "A B [--run]", "compare two models, each .zanl or .dat, keyword by keyword"}};
    return rows;
}

std::string usageText() {
    std::vector<std::string> heads;
    std::size_t width = 0;
    for (const CommandRow& row : commandRows()) {
        heads.push_back("    zanl " + std::string(row.name) + " " + row.arguments);
        width = std::max(width, heads.back().size());
    }
    std::string text =
        "zanl - the Zan Suite study language (ZANL, docs/language/ZANL_SPEC.md): translator, reverse "
        "translator and "
        "comparer.\n\n";
    for (std::size_t i = 0; i < heads.size(); ++i) {
        text +=
            heads[i] + std::string(width + 3 - heads[i].size(), ' ') + commandRows()[i].description + "\n";
        if (std::string(commandRows()[i].name) == "compare")
            text += std::string(width + 3, ' ') +
                    "(--run: also run both with the simulator and compare the summaries)\n";
    }
    text +=
        "\nRules implemented here:\n"
        "  * exactness: values in the study's unit system are written with the shortest text that reads back "
        "to\n"
        "    the same double; converted values use the simulator's own factors; Corey tables use the Model\n"
        "    Designer's formula and 12-digit rounding, so that a study and a designer deck of the same model "
        "are\n"
        "    identical.\n"
        "  * nothing is guessed: a statement that is not recognised is an error with its line; every default "
        "that\n"
        "    is applied is reported; 'defaults designer', the default, applies the Model Designer's defaults "
        "and\n"
        "    'defaults simulator' writes only what the study states.\n"
        "  * lossless reverse translation: from-deck translates the deck back and compares it with the deck "
        "it\n"
        "    came from by meaning (token by token, and every table row by row); a section that is not\n"
        "    reproduced exactly stays a 'native' block, so translating the study always gives that same "
        "deck.";
    return text;
}

fs::path withExtension(const std::string& path, const char* extension) {
    return pathFromUtf8(path).replace_extension(extension);
}

// True when both paths name the same folder (the folders need not exist).
bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const fs::path fa = fs::weakly_canonical(fs::absolute(a).parent_path(), ec);
    const fs::path fb = fs::weakly_canonical(fs::absolute(b).parent_path(), ec);
    return fa == fb;
}

void writeDefaults(std::ostream& out, const Strings& defaults) {
    for (const std::string& d : defaults) out << "  default: " << d << "\n";
}

// The line of a CMG deck header ("RESULTS SIMULATOR STARS", GEM or IMEX) outside comments, or 0. The
// simulator reads such a file as a CMG deck, not as a native deck, so its study would mean another
// model. A deck written by a translator (its first line says so) is native whatever it holds.
std::size_t cmgHeaderLine(const std::string& text, std::string& simulator) {
    const Strings lines = splitLines(text);
    if (!lines.empty() && lines.front().rfind("** Zan Suite deck translated from", 0) == 0) return 0;
    for (std::size_t n = 0; n < lines.size() && n < 4000; ++n) {
        std::string line = upper(lines[n]);
        const std::size_t comment = line.find("**");
        if (comment != std::string::npos) line.resize(comment);
        if (line.find("RESULTS") == std::string::npos || line.find("SIMULATOR") == std::string::npos)
            continue;
        for (const char* name : {"STARS", "GEM", "IMEX"})
            if (line.find(name) != std::string::npos) {
                simulator = name;
                return n + 1;
            }
    }
    return 0;
}

int fromDeckCommand(const Strings& args, std::ostream& out) {
    const fs::path deck = pathFromUtf8(args[2]);
    if (lower(pathUtf8(deck.extension())) == ".zanl")
        throw Error("from-deck reads a native deck; " + pathUtf8(deck.filename()) +
                    " is a study (translate it with 'zanl translate')");
    std::string simulator;
    if (const std::size_t line = cmgHeaderLine(readTextFile(deck), simulator))
        throw Error("from-deck reads a native deck; " + pathUtf8(deck.filename()) + " is a CMG " + simulator +
                    " deck (RESULTS SIMULATOR on line " + std::to_string(line) +
                    "): translate it with zanimport and write the study from the deck it writes");
    const auto option = optionValue(args, "-o");
    const fs::path output = option ? pathFromUtf8(*option) : withExtension(args[2], ".zanl");
    refuseOutputsOverInputs({pathUtf8(output)}, inputFiles(args[2], {readTextFile(deck)}));
    std::set<std::string> native;
    const std::string study = fromDeck(args[2], &native);
    if (!sameFolder(output, deck)) {
        // Native blocks keep file names as written, so they resolve only beside the deck.
        const Strings references = relativeReferences(readTextFile(deck));
        if (!references.empty())
            throw Error("the relative reference '" + references.front() + "' would not be found from " +
                        pathUtf8(fs::absolute(output).parent_path()) +
                        "; write the study in the deck's folder");
    }
    writeTextFile(output, study);
    out << "wrote " << pathUtf8(output.filename()) << ": exact round trip";
    if (native.empty()) {
        out << "; every section written in ZANL statements";
    } else {
        out << "; native sections: " << join(Strings(native.begin(), native.end()), ", ");
    }
    out << "\n";
    return 0;
}

// What zansim --check makes of the study's deck, written to a private folder with its file names made
// absolute: 0 when it would run; else its messages at the study's lines and 2 (refused) or 1 (zansim
// missing or failing otherwise).
int simulatorCheck(const fs::path& studyPath, const StudyTranslation& translation, std::ostream& out) {
    const std::string name = pathUtf8(studyPath.filename());
    const std::string simulator = simulatorPath();
    if (simulator.empty() ||
        (simulator.find('/') != std::string::npos && access(simulator.c_str(), X_OK) != 0)) {
        out << name << ": not checked: zansim was not found"
            << (simulator.empty() ? std::string(" (the folder of this program is unknown)")
                                  : " at " + simulator)
            << "\n";
        return 1;
    }
    const fs::path work = privateFolder("zanl_check_");
    const fs::path deck = work / (pathUtf8(studyPath.stem()) + ".dat");
    ChildRun ran;
    try {
        writeTextFile(deck,
                      rebaseReferences(translation.deck, pathUtf8(fs::absolute(studyPath).parent_path())));
        ran = runChild(simulator, {pathUtf8(deck), "--check"}, work / "check.log");
    } catch (...) {
        std::error_code ec;
        fs::remove_all(work, ec);
        throw;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    if (ran.succeeded()) return 0;
    if (!ran.startError.empty()) {
        out << name << ": not checked: " << ran.startError << "\n";
        return 1;
    }
    std::string log = studyLocations(rstrip(ran.log), pathUtf8(deck), name, translation.deckLineSources);
    for (std::size_t at = log.find(pathUtf8(deck)); at != std::string::npos;
         at = log.find(pathUtf8(deck), at))
        log.replace(at, pathUtf8(deck).size(), "the deck of " + name);
    if (!ran.signalled && ran.code == 2) {
        // zansim refused the deck: its "ERROR: " lines, now at the study's lines.
        for (std::string line : splitLines(log)) {
            if (line.rfind("ERROR: ", 0) == 0) line.erase(0, 7);
            out << (line.rfind(name + ":", 0) == 0 ? line : name + ": " + line) << "\n";
        }
        return 2;
    }
    out << name << ": not checked: zansim --check "
        << (ran.signalled ? "was ended by signal " : "ended with exit code ") << std::to_string(ran.code)
        << (log.empty() ? std::string() : ": " + log) << "\n";
    return 1;
}

int translateCommand(const std::string& command, const Strings& args, std::ostream& out) {
    const fs::path studyPath = pathFromUtf8(args[2]);
    const auto option = optionValue(args, "-o");
    const fs::path output = option ? pathFromUtf8(*option) : withExtension(args[2], ".dat");
    const fs::path templatePath = output.parent_path() / (pathUtf8(output.stem()) + "_template.dat");
    const fs::path hmcPath = fs::path(output).replace_extension(".hmc");
    StudyTranslation translation;
    try {
        translation = translateStudy(args[2], nullptr, pathUtf8(templatePath.filename()));
    } catch (const Error& e) {
        out << pathUtf8(studyPath.filename()) << ": error: " << e.what() << "\n";
        return 1;
    }
    if (command == "show") {
        out << translation.deck;
        return 0;
    }
    if (command == "check") {
        const int checked = simulatorCheck(studyPath, translation, out);
        if (checked != 0) return checked;
        out << pathUtf8(studyPath.filename()) << ": OK ("
            << std::to_string(splitLines(translation.deck).size()) << " native lines, "
            << std::to_string(translation.uncertainCount) << " uncertain value(s))\n";
        for (const std::string& a : args)
            if (a == "--defaults") {
                writeDefaults(out, translation.defaultsApplied);
                break;
            }
        return 0;
    }
    Strings outputs = {pathUtf8(output)};
    if (!translation.templateDeck.empty()) {
        outputs.push_back(pathUtf8(templatePath));
        outputs.push_back(pathUtf8(hmcPath));
    }
    refuseOutputsOverInputs(
        outputs, inputFiles(args[2], {translation.deck, translation.templateDeck, translation.hmc}));
    // Relative file names in the study resolve from its folder: written elsewhere, they are made absolute.
    auto placed = [&](const std::string& text) {
        return sameFolder(output, studyPath)
                   ? text
                   : rebaseReferences(text, pathUtf8(fs::absolute(studyPath).parent_path()));
    };
    writeTextFile(output, placed(translation.deck));
    std::string report = "wrote " + pathUtf8(output.filename());
    if (!translation.templateDeck.empty()) {
        writeTextFile(templatePath, placed(translation.templateDeck));
        writeTextFile(hmcPath, placed(translation.hmc));
        report += ", " + pathUtf8(templatePath.filename()) + " and " + pathUtf8(hmcPath.filename()) + " (" +
                  std::to_string(translation.uncertainCount) + " parameters)";
    }
    out << report << "\n";
    writeDefaults(out, translation.defaultsApplied);
    return 0;
}

// The first argument that the command does not take (after its files: its flags, and its options
// with their values), or nothing. A second study would otherwise go unchecked behind an OK.
std::optional<std::string> unexpectedArgument(const Strings& args) {
    const std::string& command = args[1];
    const std::size_t files = command == "compare" ? 2 : 1;
    for (std::size_t i = 2 + files; i < args.size(); ++i) {
        if ((command == "translate" || command == "from-deck") && args[i] == "-o") {
            ++i;
            continue;
        }
        if ((command == "check" && args[i] == "--defaults") || (command == "compare" && args[i] == "--run"))
            continue;
        return args[i];
    }
    return std::nullopt;
}

int commandResult(const Strings& args, std::ostream& out) {
    const std::string& command = args[1];
    if (command == "compare" && args.size() < 4)
        throw std::invalid_argument("compare needs two models: zanl compare A B [--run]");
    if (const auto extra = unexpectedArgument(args)) {
        for (const CommandRow& row : commandRows())
            if (command == row.name)
                out << "zanl " << command << ": unexpected argument '"
                    << (extra->size() > 40 ? extra->substr(0, 40) + "..." : *extra) << "' (zanl " << command
                    << " " << row.arguments << ")\n";
        return 2;
    }
    if (command == "compare" || command == "from-deck") {
        try {
            if (command == "from-deck") return fromDeckCommand(args, out);
            bool run = false;
            for (const std::string& a : args) run = run || a == "--run";
            return compareModels(args[2], args[3], run, out);
        } catch (const OutputOverInput&) {
            throw;
        } catch (const ModelError& e) {
            out << pathUtf8(pathFromUtf8(e.path).filename()) << ": error: " << e.what() << "\n";
            return 1;
        } catch (const Error& e) {
            out << pathUtf8(pathFromUtf8(args[2]).filename()) << ": error: " << e.what() << "\n";
            return 1;
        }
    }
    return translateCommand(command, args, out);
}

}  // namespace

std::optional<std::string> optionValue(const Strings& arguments, const std::string& option) {
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (arguments[i] == option)
            return i + 1 < arguments.size() ? std::optional(arguments[i + 1]) : std::nullopt;
    return std::nullopt;
}

int runCommand(int argc, const char* const* argv, std::ostream& out) {
    const Strings args(argv, argv + argc);
    static const std::set<std::string> commands = {"translate", "show", "check", "from-deck", "compare"};
    const auto asksHelp = [&](std::size_t i) {
        return args.size() > i && (args[i] == "--help" || args[i] == "-h");
    };
    if (asksHelp(1) || (args.size() > 1 && commands.count(args[1]) != 0 && asksHelp(2))) {
        out << usageText() << "\n";
        return 0;
    }
    if (args.size() < 3 || commands.count(args[1]) == 0) {
        out << usageText() << "\n";
        return 2;
    }
    try {
        return commandResult(args, out);
    } catch (const OutputOverInput& e) {
        out << e.what() << "\n";
        return 2;
    }
}

}  // namespace zan::zanl
