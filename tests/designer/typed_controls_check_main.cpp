// Writes the default model with each controls-table cell typed as no number (typed_controls_cases.hpp)
// as a deck into the folder of the first argument and reads it with the simulator's deck reader:
// each must be refused at the deck line that carries the cell. Lists each verdict; exit 1 when one
// is read, or refused elsewhere.
#include <cstdio>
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
    for (const typed_controls::Case& c : typed_controls::cases()) {
        if (!c.refused) continue;
        const std::string deck = typed_controls::model(c).toDeck();
        const auto path = folder / ("typed" + std::to_string(++index) + ".dat");
        {
            std::ofstream out(path, std::ios::binary);
            out << deck;
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 2;
            }
        }
        const std::size_t at = deck.find("\n" + c.deckLine + "\n");
        int line = 0;
        if (at != std::string::npos)
            for (std::size_t k = 0; k <= at; ++k) line += deck[k] == '\n';
        ++line;  // the line after the newline found, counted from 1
        const studio::DeckCheck check = studio::checkDeck(path.string(), "", c.name);
        const bool good = at != std::string::npos && !check.ok && check.errorLine == line;
        std::printf("%s (line %d, %s): %s\n", c.name, line, c.deckLine.c_str(),
                    check.ok ? "read without an error" : check.error.c_str());
        if (!good) {
            std::printf("  FAILED: expected a refusal at line %d\n", line);
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
