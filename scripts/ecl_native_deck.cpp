// Writes the native deck that zansim reads for an ECLIPSE / OPM Flow deck, optionally with a
// largest time step, so that peer comparisons can give both programs the same step limit, and
// optionally without zansim's pressure and saturation change targets (*NORM ... 0), so that the
// steps are those of a plain step limit, as a peer run with a fixed largest step takes them.
//
//   ecl-native-deck DECK.DATA [--dtmax DAYS] [--no-change-targets]
//
// Exit 0 with the deck on standard output; 2 when the deck cannot be translated (the unsupported
// keywords on standard error) or the output cannot be written; 1 for a usage error.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "translate/ecl_translate.hpp"

int main(int argc, char** argv) {
    std::string deck, dtmax;
    bool noChangeTargets = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dtmax" && i + 1 < argc)
            dtmax = argv[++i];
        else if (a == "--no-change-targets")
            noChangeTargets = true;
        else if (deck.empty() && a.rfind("--", 0) != 0)
            deck = a;
        else
            deck.clear(), i = argc;
    }
    if (deck.empty()) {
        std::cerr << "usage: ecl-native-deck DECK.DATA [--dtmax DAYS] [--no-change-targets]\n";
        return 1;
    }
    try {
        const zan::deckimport::TranslationResult r = zan::deckimport::translateEclipseDeck(deck);
        if (!r.complete) {
            std::cerr << deck << ": the ECLIPSE deck uses features that are not translated yet:\n";
            for (const zan::deckimport::ReportEntry& e : r.entries)
                if (e.status == "unsupported")
                    std::cerr << "  " << e.section << ' ' << e.keyword << ": " << e.note << '\n';
            return 2;
        }
        std::string text = r.deck;
        std::string controls;
        if (!dtmax.empty()) controls += "*DTMAX " + dtmax + "\n";
        if (noChangeTargets) controls += "*NORM *PRESS 0 *SATUR 0\n";
        if (!controls.empty()) {
            const std::string numerical = "*NUMERICAL\n";
            const std::size_t at = text.find(numerical);
            if (at == std::string::npos)
                throw std::runtime_error("the translated deck has no *NUMERICAL line");
            text.insert(at + numerical.size(), controls);
        }
        std::cout << text;
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "ecl-native-deck: cannot write the deck\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << deck << ": " << e.what() << '\n';
        return 2;
    }
    return 0;
}
