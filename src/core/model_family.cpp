#include "core/model_family.hpp"

namespace zan {

bool familyOfModelWord(std::string_view word, ModelFamily& family) noexcept {
    for (const ModelTraits& traits : kModelTraits)
        for (const char* w : traits.words)
            if (w != nullptr && word == w) {
                family = traits.family;
                return true;
            }
    return false;
}

std::string modelWordList() {
    std::string list;
    for (const ModelTraits& traits : kModelTraits)
        for (const char* w : traits.words)
            if (w != nullptr) list += (list.empty() ? "" : ", ") + std::string(w);
    return list;
}

}  // namespace zan
