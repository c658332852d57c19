// designer_writeback DECK OUT: opens DECK into the designer model as the designer does and writes the
// model's designer deck to OUT; the notes go to standard output. designer_writeback --default OUT
// writes the deck of the new model. Exit 2 when the deck does not open or OUT cannot be written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: designer_writeback DECK OUT\n";
        return 2;
    }
    studio::BuilderModel model;
    std::vector<std::string> notes;
    std::string error;
    if (std::string(argv[1]) != "--default" && !studio::openDeckFile(argv[1], model, notes, error)) {
        std::cerr << argv[1] << ":1: " << error << "\n";
        return 2;
    }
    for (const std::string& n : notes) std::cout << n << "\n";
    const std::string text = model.toDeck();
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write the deck\n";
        return 2;
    }
    return 0;
}
