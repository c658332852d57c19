// The zanimport command line: options, output names, the translation, the three files and the exit
// code that tells scripts a complete translation from an incomplete one and from an error.
#include "tools/import_command.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/deck_error.hpp"
#include "deck/keyword_sets.hpp"
#include "deck/reader.hpp"
#include "deck/tokenizer.hpp"
#include "grid/build_grid.hpp"
#include "grid/grid.hpp"
#include "tools/text_file.hpp"
#include "translate/cmg_translate.hpp"
#include "translate/deck_format.hpp"
#include "translate/ecl_translate.hpp"
#include "translate/source_location.hpp"
#include "translate/translation_report.hpp"
#include "zanltools/reverse.hpp"

namespace zanimport {

namespace {

namespace di = zan::deckimport;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Zan Suite deck import\n"
    "usage: zanimport SOURCE.DATA [-o CASE.dat] [--report REPORT.md] [--zanl STUDY.zanl | --no-zanl]\n";

struct Options {
    std::string source;
    std::optional<std::string> deck;
    std::optional<std::string> report;
    std::optional<std::string> study;
    bool noStudy = false;
};

// The options after the source; nothing when one is unknown or lacks its value (already reported).
std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    o.source = argv[1];
    for (int a = 2; a < argc; ++a) {
        const std::string arg = argv[a];
        std::optional<std::string>* value = arg == "-o"         ? &o.deck
                                            : arg == "--report" ? &o.report
                                            : arg == "--zanl"   ? &o.study
                                                                : nullptr;
        if (value != nullptr && a + 1 < argc) {
            *value = argv[++a];
        } else if (arg == "--no-zanl") {
            o.noStudy = true;
        } else {
            std::fprintf(stderr, "ERROR: unknown or incomplete option '%s'\n", arg.c_str());
            return std::nullopt;
        }
    }
    return o;
}

// The CMG translator checks the keywords of IMEX and GEM decks against the native reader's.
di::TranslationResult translate(const std::string& source, di::DeckFormat format) {
    if (format == di::Eclipse) return di::translateEclipseDeck(source);
    return di::translateCmgDeck(source, format, zan::deckread::knownKeywords());
}

// A complete translation is read as zansim will read it, its grid and schedule imports included,
// and its grid is built as zansim builds it; an error there is the source deck's: its location in
// the source comes first, the translated deck's after it. Empty when the deck reads.
std::string runCheck(const std::string& source, const std::string& deckPath, const std::string& deck) {
    try {
        std::vector<zan::deckread::Token> tokens;
        zan::deckread::Tokenizer::tokenize(tokens, deckPath, &deck);
        zan::deckread::Reader reader(std::move(tokens));
        const zan::CaseSpec caseSpec = reader.read(deckPath);
        zan::Grid grid;
        zan::buildGrid(caseSpec, grid);
    } catch (const std::runtime_error& e) {
        return di::sourceFirstError(source, deckPath, "translated deck " + deckPath, e.what());
    }
    return {};
}

// Steps from the detection on; every error is an exception for the caller.
int run(const Options& o) {
    const fs::path sourcePath(o.source);
    const std::string base = (sourcePath.parent_path() / sourcePath.stem()).string();
    const std::string deckPath = o.deck.value_or(base + "_zan.dat");
    const std::string reportPath = o.report.value_or(base + "_import.md");
    const std::optional<std::string> studyPath = o.study || o.noStudy ? o.study : base + ".zanl";

    std::error_code status;
    if (!fs::is_regular_file(sourcePath, status)) {
        const bool exists = fs::exists(sourcePath, status);
        std::fprintf(stderr, "ERROR: %s %s\n", o.source.c_str(),
                     exists ? "is not a regular file" : "does not exist");
        return 2;
    }
    const di::DeckFormat format = di::detectDeckFormat(o.source);
    if (format == di::Native || format == di::ZanlStudy) {
        std::fprintf(stderr, "ERROR: %s is already an Zan Suite deck / ZANL study\n", o.source.c_str());
        return 2;
    }
    std::printf("source format: %s\n", di::formatName(format));
    std::fflush(stdout);
    const di::TranslationResult result = translate(o.source, format);

    zan::tools::writeTextFile(deckPath, result.deck);
    // A deck that zansim would refuse is no complete translation: the deck stays for its line
    // numbers, the report and the study are not written.
    if (result.complete) {
        if (const std::string error = runCheck(o.source, deckPath, result.deck); !error.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "ERROR: %s\n", error.c_str());
            return 2;
        }
    }
    zan::tools::writeTextFile(reportPath, di::reportMarkdown(result, o.source));

    int translated = 0, approximated = 0, ignored = 0, unsupported = 0;
    for (const di::ReportEntry& e : result.entries) {
        int& count = e.status == "translated"     ? translated
                     : e.status == "approximated" ? approximated
                     : e.status == "ignored"      ? ignored
                                                  : unsupported;
        ++count;
    }
    std::printf(
        "%s -> %s (report %s)\n  translated %d, approximated %d, ignored (output only) %d, unsupported %d\n",
        o.source.c_str(), deckPath.c_str(), reportPath.c_str(), translated, approximated, ignored,
        unsupported);
    for (const di::ReportEntry& e : result.entries)
        if (e.status == "unsupported")
            std::printf("  UNSUPPORTED %s %s: %s\n", e.section.c_str(), e.keyword.c_str(), e.note.c_str());
    std::fflush(stdout);

    if (studyPath) {
        if (result.complete) {
            // The study text is made in full before its file is opened: a failed reverse translation
            // leaves an earlier study untouched.
            const std::string study = zan::zanl::fromDeck(deckPath, nullptr);
            zan::tools::writeTextFile(*studyPath, study);
            std::printf("  ZANL study %s\n", studyPath->c_str());
        } else {
            std::printf("  ZANL study not written (translation incomplete)\n");
        }
    }
    return result.complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        return 2;
    }
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return 2;
    try {
        return run(*options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 2;
    }
}

}  // namespace zanimport
