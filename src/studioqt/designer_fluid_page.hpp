#pragma once
// The Model Designer's Fluid model page: the component model, the black-oil PVT table and surface
// densities, the water properties, the cubic-EOS and K-value thermal component tables, the CO2
// storage options and the molecular diffusion. Its groups are the window's `vis.boPvt`,
// `vis.water`, `vis.eos`, `vis.kv` and `vis.co2`, which the fluid model shows or hides.
#include "studioqt/designer_bound_page.hpp"

class QLabel;
class QLayout;
class QLineEdit;
class QWidget;

namespace studio {

class GridTable;

class FluidPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

    // Every field and table of the page from the model.
    void refresh();
    // The EOS and K-value component tables from the model.
    void fillFluidTables();
    // The K-value component table's named rows into the model's components.
    void writeKvComponents();

    // Shows the notice above the PVT table while the deck's oil or gas PVT is kept as text (*PVTO,
    // *PVDG, *PVTG on the Additional keywords page) and the model has no *PVT rows; true while it
    // shows, the table then empty and read-only.
    bool showPvtNotice();

    GridTable *componentTable = nullptr, *kvComponentTable = nullptr;
    QLineEdit* binaryEdit = nullptr;  // the binary-interaction coefficients
    QWidget* pvtTableBox = nullptr;   // the PVT table with its caption and row buttons
    QLabel* pvtNotice = nullptr;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
