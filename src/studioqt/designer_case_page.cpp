// The Model Designer's Case Setup page.
#include "studioqt/designer_case_page.hpp"

#include <string>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "studioqt/designer_window.hpp"

namespace studio {

QLayout* CasePage::makeLayout() {
    auto* form = new QFormLayout;
    form->addRow("Title:", w.text(&w.model.title, "Case title (also the default file name)"));
    description = new QPlainTextEdit;
    description->setMaximumHeight(110);
    QObject::connect(description, &QPlainTextEdit::textChanged, &w, [this] {
        std::string t = description->toPlainText().toStdString();
        if (w.loading || t == w.model.description) return;
        w.model.description = std::move(t);
        w.markChanged();
    });
    form->addRow("Description:", description);
    // The deck's own description (its leading comment) and unit system also while the case section
    // is kept as text.
    description->setProperty("zanDeckValue", true);
    units = new QComboBox;
    units->addItems({"METRIC (bar, m, m3/d, C)", "FIELD (psia, ft, STB/d, F)", "SI (kPa, m, m3/d, C)"});
    units->setToolTip("Deck unit system of every value of the model; switching offers to convert all values");
    QObject::connect(units, &QComboBox::currentTextChanged, &w,
                     [this](const QString& t) { w.unitSystemChosen(t); });
    units->setProperty("zanDeckValue", true);
    form->addRow("Unit system:", units);
    form->addRow(
        hintLabel("<b>Zan Studio Model Designer.</b> Every page edits one part of the model; the deck is "
                  "regenerated on every "
                  "change (right panel) and checked continuously (bottom). <b>Check with simulator</b> (F7) "
                  "parses the deck "
                  "with zansim's own reader; <b>Run</b> (F5) saves and submits it. Start from <i>New</i> "
                  "&gt; example for "
                  "each process: waterflood, black-oil, polymer, ASP, hot water, steam, CO2 storage, CO2 EOR "
                  "(EOS), dual "
                  "porosity, low-salinity polymer with geochemistry, steam with non-condensable gas (K-value "
                  "thermal)."));
    return form;
}

void CasePage::refresh() {
    BoundPage::refresh();
    {
        const QSignalBlocker block(description);
        description->setPlainText(QString::fromStdString(w.model.description));
    }
    const QSignalBlocker block(units);
    for (int i = 0; i < units->count(); ++i)
        if (units->itemText(i).section(' ', 0, 0).toStdString() == word(w.model.units))
            units->setCurrentIndex(i);
}

}  // namespace studio
