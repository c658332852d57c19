#pragma once
// The Model Designer's Additional keywords page: the kept imported text of each section (shown only
// for a kept section) and the free keyword text appended to each section.
#include <array>

class QGroupBox;
class QLayout;
class QPlainTextEdit;

namespace studio {

class BuilderWindow;
class DeckHighlighter;

class TextPage {
  public:
    explicit TextPage(BuilderWindow& window) : w(window) {}

    // The page's boxes (the window wraps them under its header).
    QLayout* build();
    // Every box from the model's texts; a section's kept box shows only while the section is kept.
    void refresh();

    std::array<QGroupBox*, 7> keptGroups{};
    std::array<QPlainTextEdit*, 7> keptEdits{}, extraEdits{};

  private:
    BuilderWindow& w;
    std::array<DeckHighlighter*, 7> keptHighlighters{};
};

}  // namespace studio
