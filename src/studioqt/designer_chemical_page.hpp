#pragma once
// The Model Designer's Chemical EOR page: polymer, surfactant and alkaline process switches, each
// above the group of its data.
#include <functional>
#include <vector>

class QLayout;

namespace studio {

class BuilderWindow;

class ChemicalPage {
  public:
    explicit ChemicalPage(BuilderWindow& window) : w(window) {}

    // The page's switches and groups (the window wraps them under its header); the groups are the
    // window's `vis.polymer`, `vis.surfactant` and `vis.alkaline`, shown while their switch is on.
    QLayout* build();
    // Every field of the page from the model.
    void refresh();

  private:
    BuilderWindow& w;
    std::vector<std::function<void()>> refreshers;
};

}  // namespace studio
