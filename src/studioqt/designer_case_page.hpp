#pragma once
// The Model Designer's Case Setup page: title, description and unit system of the case.
#include <functional>
#include <vector>

class QComboBox;
class QLayout;
class QPlainTextEdit;

namespace studio {

class BuilderWindow;

class CasePage {
  public:
    explicit CasePage(BuilderWindow& window) : w(window) {}

    // The page's form (the window wraps it under its header).
    QLayout* build();
    // Every field of the page from the model.
    void refresh();

    QPlainTextEdit* description = nullptr;
    // Choosing another system offers to convert the model (BuilderWindow::unitSystemChosen).
    QComboBox* units = nullptr;

  private:
    BuilderWindow& w;
    std::vector<std::function<void()>> refreshers;
};

}  // namespace studio
