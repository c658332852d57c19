// Writes the default model with each controls-table cell typed as no number (typed_controls_cases.hpp)
// as a deck into the folder of the first argument and reads it with the simulator's deck reader:
// each must be refused at the deck line that carries the cell. Lists each verdict; exit 1 when one
// is read, or refused elsewhere.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "deckcheck/deck_check.hpp"
#include "designer/typed_controls_cases.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: designer_typed_controls_check FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int failed = 0, index = 0;
    auto check = [&](const char* name, const studio::BuilderModel& model, const std::string& deckLine) {
        const std::string deck = model.toDeck();
        const auto path = folder / ("typed" + std::to_string(++index) + ".dat");
        {
            std::ofstream out(path, std::ios::binary);
            out << deck;
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::exit(2);
            }
        }
        const std::size_t at = deck.find("\n" + deckLine + "\n");
        int line = 0;
        if (at != std::string::npos)
            for (std::size_t k = 0; k <= at; ++k) line += deck[k] == '\n';
        ++line;  // the line after the newline found, counted from 1
        const studio::DeckCheck verdict = studio::checkDeck(path.string(), "", name);
        const bool good = at != std::string::npos && !verdict.ok && verdict.errorLine == line;
        std::printf("%s (line %d, %s): %s\n", name, line, deckLine.c_str(),
                    verdict.ok ? "read without an error" : verdict.error.c_str());
        if (!good) {
            std::printf("  FAILED: expected a refusal at line %d\n", line);
            ++failed;
        }
    };
    for (const typed_controls::Case& c : typed_controls::cases())
        if (c.refused) check(c.name, typed_controls::model(c), c.deckLine);
    // A period's first step typed as no number.
    studio::BuilderModel step = typed_controls::model({"none", 0, 0, {}, "", "", false});
    step.schedule.periods[1].typed = {"730", "1", "1d"};
    check("first step typed 1d", step, "*DTWELL 1d");
    return failed == 0 ? 0 : 1;
}
