#pragma once
// The Model Designer's Thermal page: the energy equation switch, the thermal tables, the viscosity
// reference and the thermal expansion of water and oil. Its blocks are the window's `vis.thermal*`
// and table blocks, which the fluid model shows or hides.
#include "studioqt/designer_bound_page.hpp"

class QLayout;

namespace studio {

class ThermalPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
