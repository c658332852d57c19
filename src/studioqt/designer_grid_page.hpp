#pragma once
// The Model Designer's Grid and geometry page: the cell counts and sizes, the layer numbering, the
// top depth and the dual-porosity fracture properties. Its cell-count boxes and label are the
// window's `gridSpins` and `cellCountLabel`, its fracture block the window's `vis.fracture`.
#include "studioqt/designer_bound_page.hpp"

class QComboBox;
class QLayout;

namespace studio {

class GridPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

    // Every field of the page from the model.
    void refresh();

    // Single porosity, dual porosity or dual permeability.
    QComboBox* dualType = nullptr;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
