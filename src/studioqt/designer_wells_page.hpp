#pragma once
// The Model Designer's Wells page: the list of the model's wells with its buttons and the form of
// the chosen well (name, type, injected fluid, completion, perforations).
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLayout;
class QLineEdit;
class QListWidget;
class QWidget;

namespace studio {

class BuilderWindow;
class GridTable;

class WellsPage {
  public:
    explicit WellsPage(BuilderWindow& window) : w(window) {}

    // The page's forms (the window wraps them under its header).
    QLayout* build();
    // The list from the model's wells, then the form of the current well.
    void refresh();
    // The form from the current well; without a well the form shows no values and is disabled.
    void loadForm();
    // The form's values into the current well.
    void storeForm();
    void addWell();
    void removeWell();

    int current = 0;  // the well in the form
    QListWidget* list = nullptr;
    QLineEdit *name = nullptr, *solvent = nullptr;
    QComboBox *type = nullptr, *fluid = nullptr, *perfMode = nullptr, *dir = nullptr;
    QDoubleSpinBox *rw = nullptr, *geofac = nullptr, *wfrac = nullptr, *skin = nullptr;
    QCheckBox* injMob = nullptr;
    GridTable* perforations = nullptr;
    QWidget* perforationRows = nullptr;  // the table with its row buttons

  private:
    BuilderWindow& w;
};

}  // namespace studio
