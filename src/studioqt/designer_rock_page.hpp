#pragma once
// The Model Designer's Rock properties page: porosity and permeability arrays, compressibility and
// net-to-gross, and the thermal rock properties (the window's `vis.thermalRock`).
#include "studioqt/designer_bound_page.hpp"

class QLayout;

namespace studio {

class RockPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
