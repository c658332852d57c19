#pragma once
// The Model Designer's Chemical EOR page: polymer, surfactant and alkaline process switches, each
// above the group of its data.
#include "studioqt/designer_bound_page.hpp"

class QLayout;

namespace studio {

class ChemicalPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

    // The page's switches and groups (the window wraps them under its header); the groups are the
    // window's `vis.polymer`, `vis.surfactant` and `vis.alkaline`, shown while their switch is on.
    QLayout* build();

  private:
    QLayout* makeLayout();
};

}  // namespace studio
