#pragma once
// The Model Designer's Initialization page: the initialization method, the vertical-equilibrium
// and user-input forms, the temperature and the initial pore-water chemistry. Its forms and row
// groups are the window's `vis.vertical*`, `vis.user*`, `kvInitialRows`, `zglobalEdit`,
// `temperatureForm`, `temperSpin` and `vis.gcInitial`, which the fluid model shows or hides.
#include "studioqt/designer_bound_page.hpp"

class QComboBox;
class QLayout;

namespace studio {

class InitialPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

    // Every field of the page from the model.
    void refresh();

    // Vertical equilibrium (index 0) or user input (index 1).
    QComboBox* method = nullptr;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
