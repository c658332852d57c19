#pragma once
// The Model Designer's Case Setup page: title, description and unit system of the case.
#include "studioqt/designer_bound_page.hpp"

class QComboBox;
class QLayout;
class QPlainTextEdit;

namespace studio {

class CasePage : public BoundPage {
  public:
    using BoundPage::BoundPage;

    // Every field of the page from the model.
    void refresh();

    QPlainTextEdit* description = nullptr;
    // Choosing another system offers to convert the model (BuilderWindow::unitSystemChosen).
    QComboBox* units = nullptr;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
