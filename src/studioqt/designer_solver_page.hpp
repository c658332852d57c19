#pragma once
// The Model Designer's Solver Controls page: time stepping, Newton and linear solver controls, with
// labels and ranges from the model's field descriptions.
#include <functional>
#include <vector>

class QLayout;

namespace studio {

class BuilderWindow;

class SolverPage {
  public:
    explicit SolverPage(BuilderWindow& window) : w(window) {}

    // The page's form (the window wraps it under its header).
    QLayout* build();
    // Every field of the page from the model.
    void refresh();

  private:
    BuilderWindow& w;
    std::vector<std::function<void()>> refreshers;
};

}  // namespace studio
