#include <ostream>

#include "zanl/translator.hpp"
#include "zanltools/reverse.hpp"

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

bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::weakly_canonical(fs::absolute(a), ec) == fs::weakly_canonical(fs::absolute(b), ec);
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
    if (samePath(output, deck))
        throw Error("the study would overwrite its deck " + pathUtf8(deck.filename()));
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
    if (args.size() < 3 || commands.count(args[1]) == 0) {
        out << usageText() << "\n";
        return 2;
    }
    const std::string& command = args[1];
    if (command == "compare" && args.size() < 4)
        throw std::invalid_argument("compare needs two models: zanl compare A B [--run]");
    if (command == "compare" || command == "from-deck") {
        try {
            if (command == "from-deck") return fromDeckCommand(args, out);
            bool run = false;
            for (const std::string& a : args) run = run || a == "--run";
            return compareModels(args[2], args[3], run, out);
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

}  // namespace zan::zanl
