#include "tools/input_files.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include "core/output_paths.hpp"
#include "core/platform.hpp"
#include "deck/tokenizer.hpp"
#include "geo/deck_input.hpp"
#include "geo/ecl_binary.hpp"

namespace zan::tools {

namespace {

namespace fs = std::filesystem;

void addOnce(std::vector<std::string>& files, const std::string& path) {
    if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
}

// The items of one record up to its "/" (or the end of the input), as written.
std::vector<std::string> recordWords(geo::DeckInput& input) {
    std::vector<std::string> words;
    for (geo::DeckToken t = input.nextToken(); !t.endOfInput && !t.slash; t = input.nextToken())
        words.push_back(t.text);
    return words;
}

std::string upperExtension(const std::string& path) {
    return geo::upper(fs::path(path).extension().string());
}

// The existing file a native deck names with the token, by the native reader's search: next to
// the naming file, next to the deck, as written.
std::string namedFile(const deckread::Token& token, const std::string& deck) {
    const fs::path name = platform::pathFromDeckName(token.raw);
    const fs::path candidates[3] = {fs::path(token.file.str()).parent_path() / name,
                                    fs::path(deck).parent_path() / name, name};
    std::error_code ec;
    for (const fs::path& candidate : candidates)
        if (fs::exists(candidate, ec)) return platform::pathToUtf8(candidate);
    return {};
}

}  // namespace

std::vector<std::string> eclipseDeckFiles(const std::string& deck) {
    std::vector<std::string> files = {deck};
    geo::DeckInput input;
    std::map<std::string, std::string> aliases;
    try {
        input.open(deck);
        for (geo::DeckToken t = input.nextToken(); !t.endOfInput; t = input.nextToken()) {
            if (t.quoted || t.slash) continue;
            const std::string keyword = geo::upper(t.text);
            if (t.lineStart && keyword == "TITLE") {
                input.skipTitle();
            } else if (keyword == "PATHS") {
                for (std::vector<std::string> r = recordWords(input); !r.empty(); r = recordWords(input))
                    if (r.size() >= 2) aliases[geo::upper(r[0])] = r[1];
            } else if (keyword == "INCLUDE" || keyword == "IMPORT") {
                const std::vector<std::string> record = recordWords(input);
                if (record.empty()) continue;
                const geo::IncludeLookup found =
                    geo::lookupInclude(record[0], aliases, input.currentFile(), deck);
                if (!found.found) continue;
                addOnce(files, found.path);
                input.open(found.path);
            }
        }
    } catch (const std::exception&) {
        // The reader proper reports what stops this walk, at its line.
    }
    return files;
}

std::vector<std::string> nativeDeckFiles(const std::string& deck, const std::string* text) {
    std::vector<std::string> files;
    std::vector<deckread::SourceText> sources;
    std::vector<deckread::Token> tokens;
    deckread::TokenizeOptions options;
    options.sources = &sources;
    try {
        deckread::Tokenizer::tokenize(tokens, deck, text, options);
    } catch (const std::exception&) {
        // As above: the deck reader reports it.
    }
    // The first source is the deck itself.
    if (text == nullptr) files.push_back(deck);
    for (std::size_t s = 1; s < sources.size(); ++s) files.push_back(sources[s].file);
    for (std::size_t t = 0; t + 1 < tokens.size(); ++t) {
        std::string word = tokens[t].text;
        if (tokens[t].quoted) continue;
        if (!word.empty() && word[0] == '*') word.erase(0, 1);
        if (word != "IMPORT" && word != "HISTORY" && word != "VFPTABLES" && word != "TRAJECTORY") continue;
        const std::string path = namedFile(tokens[t + 1], deck);
        if (path.empty()) continue;
        if (word == "IMPORT") {
            for (const std::string& file : geoModelFiles(path)) addOnce(files, file);
        } else {
            addOnce(files, path);
        }
    }
    return files;
}

std::vector<std::string> geoModelFiles(const std::string& model) {
    const std::string extension = upperExtension(model);
    if (extension == ".EGRID" || extension == ".INIT") {
        std::vector<std::string> files = {model};
        for (const char* companion : {".EGRID", ".INIT"})
            if (const std::string sibling = geo::siblingFile(model, companion); !sibling.empty())
                addOnce(files, sibling);
        return files;
    }
    if (extension == ".EPC") {
        std::vector<std::string> files = {model};
        std::error_code ec;
        const fs::path folder = fs::path(model).parent_path();
        for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = platform::pathToUtf8(it->path());
            const std::string ext = upperExtension(name);
            if (ext == ".H5" || ext == ".HDF5") addOnce(files, name);
        }
        return files;
    }
    return eclipseDeckFiles(model);
}

void refuseOutputsOverInputs(const std::vector<std::string>& outputs,
                             const std::vector<std::string>& inputs) {
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        if (outputs[o].empty()) continue;
        if (const std::optional<std::string> input = inputReplacedBy(outputs[o], inputs))
            throw std::runtime_error(outputOverInputMessage(outputs[o], *input));
        for (std::size_t p = 0; p < o; ++p)
            if (!outputs[p].empty() && inputReplacedBy(outputs[o], {outputs[p]}))
                throw std::runtime_error(outputs[o] +
                                         ": is named for two outputs of this command; choose another output");
    }
}

}  // namespace zan::tools
