#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "designer/deck_import.hpp"
#include "designer/example_models.hpp"

using studio::BuilderModel;
namespace fs = std::filesystem;

namespace {

// The outputs that stored decks and older windows rely on, pinned for every deck in examples/ and
// every example model: the JSON marker text, the deck text and the result of each unit switch. The
// fixture holds each output's length and FNV-1a hash; ZAN_DESIGNER_OUTPUTS_WRITE=FILE writes a new
// fixture instead of comparing.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string digest(const std::string& text) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%zu %016llx", text.size(), static_cast<unsigned long long>(fnv1a(text)));
    return buf;
}

struct Model {
    std::string name;
    BuilderModel model;
};

std::vector<Model> modelsToPin() {
    std::vector<Model> out;
    for (const std::string& name : studio::exampleNames())
        out.push_back({"example:" + name, studio::exampleModel(name)});
    std::vector<fs::path> decks;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZAN_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".dat") decks.push_back(entry.path());
    std::sort(decks.begin(), decks.end());
    for (const fs::path& deck : decks) {
        BuilderModel m;
        std::vector<std::string> notes;
        std::string error;
        if (!studio::openDeckFile(deck.string(), m, notes, error)) {
            ADD_FAILURE() << deck << ": " << error;
            continue;
        }
        // The opened model holds the deck's folder in its file references: pin it from the
        // source root so that every checkout gives the same texts.
        m.rebaseFileReferences(ZAN_SOURCE_DIR, "/SRC");
        out.push_back({"deck:" + fs::relative(deck, ZAN_SOURCE_DIR).string(), m});
    }
    return out;
}

// Every output of one model, by name.
std::map<std::string, std::string> outputsOf(const BuilderModel& model) {
    std::map<std::string, std::string> out;
    out["json"] = model.toJson();
    out["deck"] = model.toDeck();
    for (const char* target : {"METRIC", "FIELD", "SI"}) {
        BuilderModel m = model;
        std::vector<std::string> notes;
        std::string error;
        const bool ok = m.convertUnits(target, notes, error);
        std::string text = ok ? "ok\n" : "failed: " + error + "\n";
        for (const std::string& n : notes) text += n + "\n";
        out[std::string("to") + target + ".notes"] = text;
        if (ok) {
            out[std::string("to") + target + ".json"] = m.toJson();
            out[std::string("to") + target + ".deck"] = m.toDeck();
        }
    }
    return out;
}

TEST(ModelOutputs, JsonDeckAndUnitSwitchMatchTheStoredOutputs) {
    const fs::path fixture = fs::path(ZAN_SOURCE_DIR) / "tests/designer/fixtures/model_outputs.txt";
    std::map<std::string, std::string> actual;
    std::map<std::string, std::string> texts;
    for (const Model& m : modelsToPin()) {
        // The marker text gives the same model back.
        BuilderModel back;
        std::string error;
        EXPECT_TRUE(back.fromJson(m.model.toJson(), error)) << m.name << ": " << error;
        EXPECT_TRUE(back == m.model) << m.name;
        for (const auto& [what, text] : outputsOf(m.model)) {
            actual[m.name + " | " + what] = digest(text);
            texts[m.name + " | " + what] = text;
            // A text that names the checkout's folder would pin one checkout only.
            EXPECT_EQ(text.find(ZAN_SOURCE_DIR), std::string::npos) << m.name << " | " << what;
        }
    }
    ASSERT_GT(actual.size(), 100u);
    // ZAN_DESIGNER_OUTPUTS_DUMP=FOLDER writes every text in full, to compare two builds with diff.
    if (const char* folder = std::getenv("ZAN_DESIGNER_OUTPUTS_DUMP")) {
        int index = 0;
        std::ofstream names(fs::path(folder) / "index.txt", std::ios::binary);
        for (const auto& [key, text] : texts) {
            const std::string file = std::to_string(++index) + ".txt";
            names << file << " " << key << "\n";
            std::ofstream out(fs::path(folder) / file, std::ios::binary);
            out << text;
            ASSERT_TRUE(out.good()) << file;
        }
    }
    if (const char* path = std::getenv("ZAN_DESIGNER_OUTPUTS_WRITE")) {
        std::ofstream out(path, std::ios::binary);
        for (const auto& [key, value] : actual) out << key << " = " << value << "\n";
        ASSERT_TRUE(out.good()) << path;
        GTEST_SKIP() << "fixture written to " << path;
    }
    std::ifstream in(fixture, std::ios::binary);
    ASSERT_TRUE(in) << fixture;
    std::map<std::string, std::string> expected;
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.rfind(" = ");
        ASSERT_NE(eq, std::string::npos) << line;
        expected[line.substr(0, eq)] = line.substr(eq + 3);
    }
    EXPECT_EQ(expected.size(), actual.size());
    for (const auto& [key, value] : expected) {
        const auto it = actual.find(key);
        if (it == actual.end()) {
            ADD_FAILURE() << "no output " << key;
            continue;
        }
        EXPECT_EQ(it->second, value) << key << "\n" << texts[key].substr(0, 4000);
    }
}

}  // namespace
