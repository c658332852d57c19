#include "core/model_family.hpp"

namespace zan {

bool familyOfModelWord(std::string_view word, ModelFamily& family) noexcept {
    const ModelTraits* traits = modelTraitsOfWord(word);
    if (traits != nullptr) family = traits->family;
    return traits != nullptr;
}

std::string modelWordList() {
    std::string list;
    for (const ModelTraits& traits : kModelTraits)
        for (const char* w : traits.words)
            if (w != nullptr) list += (list.empty() ? "" : ", ") + std::string(w);
    return list;
}

}  // namespace zan
