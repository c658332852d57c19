// The Model Designer's Solver Controls page.
#include "studioqt/designer_solver_page.hpp"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "designer/model_fields.hpp"
#include "studioqt/designer_window.hpp"

namespace studio {

QLayout* SolverPage::makeLayout() {
    auto* form = new QFormLayout;
    auto withDefault = [](auto* box) {
        box->setSpecialValueText("default");
        return box;
    };
    // Labels and ranges from the model's field descriptions.
    using M = BuilderModel;
    auto label = [this](const FieldMember& member) { return w.ulab(fieldOf(member).label); };
    auto number = [this](auto member, int decimals) {
        const FieldDescription& f = fieldOf(member);
        return w.dspin(&(w.model.*member), f.minimum, f.maximum, decimals);
    };
    auto integer = [this](auto member) {
        const FieldDescription& f = fieldOf(member);
        return w.ispin(&(w.model.*member), static_cast<int>(f.minimum), static_cast<int>(f.maximum));
    };
    form->addRow(label(&M::dtmax), number(&M::dtmax, 6));
    form->addRow(label(&M::dtmin), withDefault(number(&M::dtmin, 8)));
    form->addRow(label(&M::dtwell), number(&M::dtwell, 6));
    form->addRow(label(&M::newtoncyc), integer(&M::newtoncyc));
    form->addRow(label(&M::maxsteps), withDefault(integer(&M::maxsteps)));
    form->addRow(label(&M::normPress), withDefault(number(&M::normPress, 4)));
    form->addRow(label(&M::normSatur), withDefault(number(&M::normSatur, 4)));
    form->addRow(label(&M::cnvtol), withDefault(number(&M::cnvtol, 12)));
    form->addRow(label(&M::mbtol), withDefault(number(&M::mbtol, 14)));
    form->addRow(label(&M::solver), w.combo(&w.model.solver, {"DIRECT (sparse LU, small models)",
                                                              "CPR (CPR-AMG + FGMRES, large models)"}));
    form->addRow(label(&M::threads), integer(&M::threads));
    form->addRow(
        hintLabel("Fully implicit Newton with automatic differentiation; adaptive time steps; oscillation "
                  "damping."));
    return form;
}

}  // namespace studio
