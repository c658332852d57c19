// designer_writeback DECK OUT: opens DECK into the designer model as the designer does and writes the
// model's designer deck to OUT; the notes go to standard output. designer_writeback --default OUT
// writes the deck of the new model. designer_writeback --units SYSTEM DECK OUT first puts every
// section kept as text into its forms and switches the model to SYSTEM with Convert, as a user of
// the designer does. Exit 2 when the deck does not open, a section cannot go into its forms, the
// conversion is refused or OUT cannot be written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string units;
    if (args.size() == 4 && args[0] == "--units") {
        units = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) {
        std::cerr << "usage: designer_writeback [--units METRIC|FIELD|SI] DECK OUT\n";
        return 2;
    }
    studio::BuilderModel model;
    std::vector<std::string> notes;
    std::string error;
    if (args[0] != "--default" && !studio::openDeckFile(args[0], model, notes, error)) {
        std::cerr << args[0] << ":1: " << error << "\n";
        return 2;
    }
    if (!units.empty()) {
        for (int s = 0; s < 7; ++s) {
            if (model.raw[s].empty()) continue;
            studio::SectionInForms forms = studio::sectionIntoForms(model, s, args[0]);
            if (!forms.inForms) {
                std::cerr << args[0] << ": section " << studio::sectionTitle(s)
                          << " cannot go into its forms: " << (forms.lost.empty() ? "" : forms.lost.front())
                          << "\n";
                return 2;
            }
            model = std::move(forms.model);
        }
        if (!model.convertUnits(units, notes, error)) {
            std::cerr << args[0] << ": " << error << "\n";
            return 2;
        }
    }
    for (const std::string& n : notes) std::cout << n << "\n";
    const std::string text = model.toDeck();
    std::ofstream out(args[1], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << args[1] << ": cannot write the deck\n";
        return 2;
    }
    return 0;
}
