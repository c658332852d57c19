#include "core/model_family.hpp"

#include <utility>

namespace zan {

bool familyOfModelWord(std::string_view word, ModelFamily& family) noexcept {
    const ModelTraits* traits = modelTraitsOfWord(word);
    if (traits != nullptr) family = traits->family;
    return traits != nullptr;
}

bool phaseOfWord(std::string_view word, Phase& phase) noexcept {
    constexpr std::pair<std::string_view, Phase> kWords[] = {
        {"WATER", Phase::Water}, {"OIL", Phase::Oil}, {"GAS", Phase::Gas}};
    for (const auto& [name, p] : kWords) {
        if (word == name) {
            phase = p;
            return true;
        }
    }
    return false;
}

const char* phaseName(Phase phase) noexcept {
    return phase == Phase::Water ? "water" : phase == Phase::Oil ? "oil" : "gas";
}

std::string phaseRefusal(const ModelTraits& traits, Phase phase, std::string_view what) {
    if (traits.phases.has(phase)) return {};
    return std::string(what) + ": *MODEL *" + traits.words[0] + " has no " + phaseName(phase) + " phase";
}

std::string modelWordList() {
    std::string list;
    for (const ModelTraits& traits : kModelTraits)
        for (const char* w : traits.words)
            if (w != nullptr) list += (list.empty() ? "" : ", ") + std::string(w);
    return list;
}

}  // namespace zan
