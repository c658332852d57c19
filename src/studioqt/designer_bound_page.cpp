// Pages that keep the refreshes of their bound fields.
#include "studioqt/designer_bound_page.hpp"

#include "studioqt/designer_window.hpp"

namespace studio {

void BoundPage::refresh() const {
    for (const auto& r : refreshers) r();
}

QLayout* BoundPage::build() {
    const std::size_t first = w.refresherCount();
    QLayout* layout = makeLayout();
    refreshers = w.takeRefreshers(first);
    return layout;
}

}  // namespace studio
