#pragma once
// The Model Designer's Geochemistry page: the geochemistry switch, the chemical system, the
// solutions and the kinetic minerals. Its groups are the window's `vis.chemSystem`,
// `vis.solutions` and `vis.kinetics`, and its tables the window's `solutionTable` and
// `kineticTable`.
#include "studioqt/designer_bound_page.hpp"

class QComboBox;
class QLayout;

namespace studio {

class GeochemistryPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

    // Every field and table of the page from the model.
    void refresh();
    // The solution and kinetic-mineral tables from the model.
    void fillTables();

    // The aqueous-mass convention; no convention in the model shows the reader's default.
    QComboBox* solvent = nullptr;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
