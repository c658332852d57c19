#pragma once
// The Model Designer's Saturation Functions page: the saturation regions, one at a time, with their
// Corey parameters or SWT / SGT tables, their other keywords and their kr plots; the three-phase
// oil model; the rock-fluid data of the chemical processes and the wettability alteration. Its
// groups `vis.threePhase` and `vis.wettability` are the window's, which the fluid model and the
// processes show or hide.
#include <utility>
#include <vector>

#include "designer/builder_model.hpp"
#include "studioqt/designer_bound_page.hpp"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLayout;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace studio {

class GridTable;
class KrPlot;

class SaturationPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

    // Every field of the page from the model: the region list (the current region kept in range)
    // and the current region's form.
    void refresh();
    // The current region into the form, then its plots.
    void loadRegionForm();
    // Both plots from the current region.
    void updateKrPlots();
    // A copy of the current region (the default region when there is none) made current.
    void addRegion();
    // The current region removed, unless it is the only one; the first region shown.
    void removeRegion();

    int currentRegion = 0;  // the region in the form
    QComboBox* regionSelector = nullptr;
    QCheckBox* coreyCheck = nullptr;
    QGroupBox *coreyGroup = nullptr, *tablesGroup = nullptr;
    std::vector<std::pair<QDoubleSpinBox*, double BuilderModel::SatRegion::*>> coreySpins;
    std::vector<QWidget*> gasCoreyRows;  // the labels and boxes of the gas-side parameters
    QSpinBox* nptsSpin = nullptr;
    GridTable *swtTable = nullptr, *sgtTable = nullptr;
    QWidget* sgtPanel = nullptr;
    QPlainTextEdit* regionExtraEdit = nullptr;
    KrPlot *waterOilPlot = nullptr, *gasOilPlot = nullptr;
    // The rock-fluid groups of the surfactant and the alkali, and the alkali group's adsorption
    // multiplier tables of the surfactant and the polymer.
    QWidget *surfactantRockGroup = nullptr, *alkalineRockGroup = nullptr;
    QWidget *alsurfadBlock = nullptr, *alpoladsBlock = nullptr;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
