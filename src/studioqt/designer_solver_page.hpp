#pragma once
// The Model Designer's Solver Controls page: time stepping, Newton and linear solver controls, with
// labels and ranges from the model's field descriptions.
#include "studioqt/designer_bound_page.hpp"

class QLayout;

namespace studio {

class SolverPage : public BoundPage {
  public:
    using BoundPage::BoundPage;

  private:
    QLayout* makeLayout() override;
};

}  // namespace studio
