#pragma once
// Compares two designer models through their stored (JSON) form: the same text between the numbers,
// and every number within a relative tolerance.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "designer/builder_model.hpp"

namespace designer_test {

// The stored form cut into its numbers and the text between them ("#" for each number). Numbers
// inside strings (free keyword text) count as numbers of the model too.
struct ModelPieces {
    std::vector<double> numbers;
    std::string text;
};

inline ModelPieces modelPieces(const std::string& json) {
    ModelPieces out;
    const char* const begin = json.c_str();
    const char* p = begin;
    while (*p) {
        const bool starts =
            (*p >= '0' && *p <= '9') || ((*p == '-' || *p == '.') && p[1] >= '0' && p[1] <= '9');
        const bool glued = p != begin && (std::isalnum(static_cast<unsigned char>(p[-1])) || p[-1] == '_');
        if (starts && !glued) {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            if (end != p) {
                out.numbers.push_back(v);
                out.text += '#';
                p = end;
                continue;
            }
        }
        out.text += *p++;
    }
    return out;
}

// "" when the models have the same text and numbers within `rtol` relative (`rtol` absolute for
// values below 1, where an offset scale such as degrees leaves the rounding of its offset); else
// what differs, with the stored text before it.
inline std::string modelDifference(const studio::BuilderModel& a, const studio::BuilderModel& b,
                                   double rtol = 1e-12) {
    const ModelPieces pa = modelPieces(a.toJson()), pb = modelPieces(b.toJson());
    if (pa.text != pb.text) {
        std::size_t at = 0;
        while (at < pa.text.size() && at < pb.text.size() && pa.text[at] == pb.text[at]) ++at;
        const std::size_t from = at < 60 ? 0 : at - 60;
        return "text differs: ..." + pa.text.substr(from, 120) + "\n   vs ..." + pb.text.substr(from, 120);
    }
    std::size_t hash = 0;
    for (std::size_t i = 0; i < pa.numbers.size(); ++i, ++hash) {
        hash = pa.text.find('#', hash);
        const double x = pa.numbers[i], y = pb.numbers[i];
        if (std::fabs(x - y) > rtol * std::max(1.0, std::fabs(x))) {
            const std::size_t from = hash < 80 ? 0 : hash - 80;
            return "number " + std::to_string(i) + " (" + std::to_string(x) + ") came back as " +
                   std::to_string(y) + " after ..." + pa.text.substr(from, hash - from);
        }
    }
    return {};
}

}  // namespace designer_test
