/*
 * Small stateless helpers that turn raw view settings into what is drawn: a default continuum, a
 * normalised slice and a readable time.
 */
#include "view/view_options.hpp"

#include <cmath>
#include <cstdio>

namespace post {

std::int32_t defaultContinuum(const ResultCase& rc, const std::string& property) {
    if (rc.layersPerContinuum < 1) return 0;
    return rc.isStaticProperty(property) ? 1 : 2;
}

char sliceKind(const SliceSpec& slice) {
    const char c =
        (slice.dir >= 'a' && slice.dir <= 'z') ? static_cast<char>(slice.dir - 'a' + 'A') : slice.dir;
    return (c == 'I' || c == 'J' || c == 'K' || c == 'X' || c == 'Y') ? c : 'Z';
}

std::int32_t sliceLayer(const SliceSpec& slice) {
    const double r = std::round(slice.pos);
    // The bound lies below the int32 limit of 2147483647, so the cast below cannot overflow.
    if (!(std::fabs(r) < 2e9)) return 0;  // NaN or far outside any grid: matches no layer
    return static_cast<std::int32_t>(r);
}

std::string timeLabel(double days) {
    char buf[96];
    // 1095.75 is 3 x 365.25. 1461 days reads "4 years", 0.5 days "12 hours".
    if (days >= 1095.75)
        std::snprintf(buf, sizeof buf, "%.4g years", days / 365.25);
    else if (days >= 1.0 || days == 0.0)
        std::snprintf(buf, sizeof buf, "%.5g days", days);
    else
        std::snprintf(buf, sizeof buf, "%.4g hours", days * 24.0);
    return buf;
}

}  // namespace post
