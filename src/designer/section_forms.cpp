// A section kept as imported text put into its forms: the whole deck is read again by the importer,
// which decides, as on opening, whether the forms reproduce the section's statements.
#include <filesystem>

#include "designer/deck_import.hpp"

namespace studio {

namespace {

// The deck of the model without its header and marker lines: what the importer reads as a native
// deck (the description comment lines stay, so the description is read back too).
std::string nativeDeckText(const BuilderModel& model) {
    const std::string deck = model.toDeck();
    std::size_t start = 0;
    for (int line = 0; line < 2 && start != std::string::npos; ++line) {
        start = deck.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    return start == std::string::npos ? std::string() : deck.substr(start);
}

}  // namespace

SectionInForms sectionIntoForms(const BuilderModel& model, int section, const std::string& path) {
    SectionInForms result;
    result.model = model;
    if (section < 0 || section >= 7) return result;
    const std::size_t s = static_cast<std::size_t>(section);
    if (model.raw[s].empty()) {
        result.inForms = true;
        return result;
    }
    const std::string file = path.empty() ? (std::filesystem::current_path() / "model.dat").string() : path;
    BuilderModel imported;
    std::vector<std::string> notes;
    std::string error;
    std::array<std::vector<std::string>, 7> lost;
    if (!importDeck(nativeDeckText(model), file, imported, notes, error, &lost)) {
        result.lost.push_back("the section's text does not read as deck text: " + error);
        return result;
    }
    if (!imported.raw[s].empty()) {
        result.lost = lost[s];
        if (result.lost.empty()) result.lost.push_back("the forms do not reproduce the section's statements");
        return result;
    }
    // Only this section changes: every other section keeps its text or its forms as they were, and
    // the case keeps its name.
    imported.title = model.title;
    imported.description = model.description;
    for (std::size_t t = 0; t < 7; ++t) {
        if (t == s || model.raw[t].empty()) continue;
        imported.raw[t] = model.raw[t];
        imported.extra[t] = model.extra[t];
    }
    const std::array<std::string, 7> before = model.generateSections(), after = imported.generateSections();
    for (std::size_t t = 0; t < 7; ++t) {
        if (t == s) continue;
        const std::string& was = model.raw[t].empty() ? before[t] : model.raw[t];
        const std::string& now = imported.raw[t].empty() ? after[t] : imported.raw[t];
        if (was != now) {
            result.lost.push_back(std::string("section ") + sectionTitle(static_cast<int>(t)) +
                                  " would change with it: its forms do not read back as they are");
            return result;
        }
    }
    result.inForms = true;
    result.model = std::move(imported);
    return result;
}

}  // namespace studio
