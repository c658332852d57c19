// Writes every example model of the designer as a deck into the folder of the first argument and
// reads it with the simulator's deck reader, grid build and well setup; lists each verdict and exits 1
// when any example is refused.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "deckcheck/deck_check.hpp"
#include "designer/example_models.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: designer_examples_check FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int failed = 0, index = 0;
    for (const std::string& name : studio::exampleNames()) {
        const studio::BuilderModel model = studio::exampleModel(name);
        const auto path = folder / ("example" + std::to_string(++index) + ".dat");
        {
            std::ofstream out(path, std::ios::binary);
            out << model.toDeck();
            if (!out.flush()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 2;
            }
        }
        for (const auto& issue : model.validate())
            if (issue.severity == 2) {
                std::printf("%s: validate: %s\n", name.c_str(), issue.message.c_str());
                ++failed;
            }
        const studio::DeckCheck check = studio::checkDeck(path.string(), "", name);
        std::printf("%s: %s\n", name.c_str(), check.ok ? "valid" : check.error.c_str());
        if (!check.ok) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
