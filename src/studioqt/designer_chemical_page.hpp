#pragma once
// The Model Designer's Chemical EOR page: polymer, surfactant and alkaline process switches, each
// above the group of its data (the window's `vis.polymer`, `vis.surfactant`, `vis.alkaline`, shown
// while the switch is on).
#include "studioqt/designer_bound_page.hpp"

class QLayout;

namespace studio {

class ChemicalPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
