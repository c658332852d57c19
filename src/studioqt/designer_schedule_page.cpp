// The Model Designer's Schedule page: start date, periods and the well controls per period.
#include "studioqt/designer_schedule_page.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include "studioqt/designer_cells.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/highlighters.hpp"
#include "studioqt/number_list.hpp"

namespace studio {

QLayout* SchedulePage::build() {
    auto* layout = new QVBoxLayout;
    auto* startForm = new QFormLayout;
    auto* start = new QWidget;
    auto* sl = new QHBoxLayout(start);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->addWidget(w.ispin(&w.model.schedule.startY, 1900, 2500));
    sl->addWidget(w.ispin(&w.model.schedule.startM, 1, 12));
    sl->addWidget(w.ispin(&w.model.schedule.startD, 1, 31));
    sl->addStretch(1);
    startForm->addRow("Start date (year / month / day):", start);
    layout->addLayout(startForm);
    auto* caption = new QLabel(
        "<b>Periods</b> (end time in days from the start, report times per period, first time step)");
    layout->addWidget(caption);
    periods = new GridTable({{"End [d]", 'd', 90, {}, {}},
                             {"Reports", 'i', 70, {}, {}},
                             {"First dt [d] (empty: keep)", 'd', 150, {}, {}}});
    periods->setMinimumHeight(140);
    periods->onChange = [this] { writePeriods(); };
    QObject::connect(periods, &QTableWidget::currentCellChanged, &w, [this](int r, int, int, int) {
        if (r < 0 || r >= static_cast<int>(w.model.schedule.periods.size())) return;
        current = r;
        loadControls();
    });
    layout->addWidget(withRowButtons(&w, periods));
    controlCaption = new QLabel;
    controlCaption->setProperty("zanValueLabel", true);  // names the period's end day
    layout->addWidget(controlCaption);
    controls = new GridTable({{"Well", 'r', 70, {}, {}},
                              {"Open", 'b', 45, {}, {}},
                              {"Control", 'c', 70, {}, {"STO", "STW", "STG", "STL", "BHF", "MASS", "BHP"}},
                              {"Target", 'd', 80, {}, {}},
                              {"BHP limit", 'd', 110, {}, {}},
                              {"T inj", 'd', 80, {}, {}},
                              {"Quality", 'd', 60, {}, {}},
                              {"Polymer", 'd', 60, {}, {}},
                              {"Surfactant", 'd', 70, {}, {}},
                              {"Alkali", 'd', 55, {}, {}},
                              {"Water (solution)", 's', 110, {}, {}}});
    controls->setMinimumHeight(170);
    w.unitHeaders(controls, {"Well", "Open", "Control", "Target", "BHP limit [{P}]", "T inj [{T}]", "Quality",
                             "Polymer [{C}]", "Surfactant [{C}]", "Alkali [{C}]", "Water (solution)"});
    controls->onChange = [this] { writeControls(); };
    layout->addWidget(controls);
    QLabel* targetUnits = w.ulab(
        "<span style='color:#4a5568'>Target units: STO / STW / STL [{Q}] (surface), STG [{G}], "
        "BHF [{Q}] (reservoir), MASS [kg/d], BHP [{P}].</span>");
    targetUnits->setWordWrap(true);
    layout->addWidget(targetUnits);
    layout->addWidget(
        hintLabel("Each period may change a well's control (type, target, BHP limit), open / shut "
                  "it, and change the injection temperature, steam quality, injected "
                  "concentrations or water composition. Empty cells: not set / unchanged."));
    rulesCaption = new QLabel;
    rulesCaption->setProperty("zanValueLabel", true);  // names the period
    layout->addWidget(rulesCaption);
    rules = new QPlainTextEdit;
    rules->setMinimumHeight(120);
    rules->setFont(QFont("Consolas", 9));
    rules->setPlaceholderText("*UDQ *DEFINE ... / *ACTION ... *END-ACTION (none in this period)");
    new DeckHighlighter(rules->document());
    QObject::connect(rules, &QPlainTextEdit::textChanged, &w, [this] {
        if (w.loading || current >= static_cast<int>(w.model.schedule.periods.size())) return;
        // The highlighter re-colours the box after a refill and Qt reports that as a change: only
        // text that differs from the model's is an edit.
        std::string& kept = w.model.schedule.periods[static_cast<std::size_t>(current)].rules;
        std::string text = rules->toPlainText().toStdString();
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (text == kept) return;
        kept = std::move(text);
        w.markChanged();
    });
    layout->addWidget(rules);
    layout->addWidget(hintLabel(
        "User quantities and actions: written as typed after the period's well statements, before its "
        "report times; the run evaluates them at each time step. Values are in the deck's units."));
    return layout;
}

void SchedulePage::fillPeriods() {
    Rows rows;
    for (const auto& p : w.model.schedule.periods) {
        if (p.typed.size() == 3)
            rows.push_back({QString::fromStdString(p.typed[0]), QString::fromStdString(p.typed[1]),
                            QString::fromStdString(p.typed[2])});
        else
            rows.push_back({p.tEnd, p.reports, numberCell(p.dtwell)});
    }
    periods->setValues(rows);
}

void SchedulePage::loadControls() {
    Rows rows;
    if (current < static_cast<int>(w.model.schedule.periods.size())) {
        const auto& p = w.model.schedule.periods[static_cast<std::size_t>(current)];
        controlCaption->setText(QString("<b>Well controls in period %1</b> (ending at day %2)")
                                    .arg(current + 1)
                                    .arg(QString::number(p.tEnd, 'g', 6)));
        for (std::size_t i = 0; i < p.ctl.size() && i < w.model.schedule.wells.size(); ++i) {
            const auto& c = p.ctl[i];
            rows.push_back({QString::fromStdString(w.model.schedule.wells[i].name), c.open,
                            QString(word(c.rateType)), c.rate, numberCell(c.bhp), numberCell(c.tinj),
                            numberCell(c.qual), numberCell(c.poly), numberCell(c.surf), numberCell(c.alk),
                            QString::fromStdString(c.sol)});
            // Number cells kept as typed are shown as typed.
            for (std::size_t k = 0; k < c.typed.size() && k < kControlColumns.size(); ++k)
                if (!c.typed[k].empty()) rows.back()[k + 3] = QString::fromStdString(c.typed[k]);
        }
    } else {
        controlCaption->setText("<b>Well controls</b> (no period)");
    }
    const bool wasLoading = w.loading;
    w.loading = true;
    controls->setValues(rows);
    const bool inPeriod = current < static_cast<int>(w.model.schedule.periods.size());
    rulesCaption->setText(
        inPeriod ? QString("<b>User quantities and actions in period %1</b> (native keyword text)")
                       .arg(current + 1)
                 : QString("<b>User quantities and actions</b> (no period)"));
    rules->setEnabled(inPeriod);
    rules->setPlainText(
        inPeriod ? QString::fromStdString(w.model.schedule.periods[static_cast<std::size_t>(current)].rules)
                 : QString());
    w.loading = wasLoading;
}

void SchedulePage::writeControls() {
    if (w.loading || current >= static_cast<int>(w.model.schedule.periods.size())) return;
    auto& p = w.model.schedule.periods[static_cast<std::size_t>(current)];
    const Rows rows = controls->values();
    for (std::size_t i = 0; i < p.ctl.size() && i < rows.size(); ++i) {
        auto& c = p.ctl[i];
        const auto& row = rows[i];
        c.open = row[1].toBool();
        if (const auto chosen = parseChoice<RateType>(textOf(row[2]))) c.rateType = *chosen;
        // The number cells as they stand: one that holds no value its column takes is kept as typed,
        // for the validation to point at, never read as 0 or as unset.
        std::vector<std::string> cells;
        for (int k = 0; k < static_cast<int>(kControlColumns.size()); ++k) {
            const QTableWidgetItem* item = controls->item(static_cast<int>(i), k + 3);
            cells.push_back(item != nullptr ? item->text().trimmed().toStdString() : std::string());
        }
        storeControlCells(c, cells);
        c.sol = textOf(row[10]);
    }
    w.markChanged();
}

void SchedulePage::writePeriods() {
    if (w.loading) return;
    std::vector<BuilderModel::Period> edited;
    const Rows rows = periods->values();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        // The cells as they stand: a period with a cell that is not a number (or without its end) is
        // kept as typed, for the validation to point at; only a row left wholly empty is no period.
        GridTable::TypedRow typed = periods->typedRow(r, 1);
        if (typed.empty) continue;
        const std::size_t i = edited.size();
        BuilderModel::Period p = i < w.model.schedule.periods.size() ? w.model.schedule.periods[i]
                                 : !w.model.schedule.periods.empty() ? w.model.schedule.periods.back()
                                                                     : BuilderModel::Period{};
        if (row[0].isValid()) p.tEnd = row[0].toDouble();
        p.reports = std::max(row[1].toInt(), 1);
        p.dtwell = optionalNumber(row[2]);
        p.typed.clear();
        if (!typed.read) p.typed = std::move(typed.texts);
        edited.push_back(std::move(p));
    }
    w.model.schedule.periods = std::move(edited);
    w.model.syncControls();
    w.markChanged();
    if (current >= static_cast<int>(w.model.schedule.periods.size()))
        current = std::max(static_cast<int>(w.model.schedule.periods.size()) - 1, 0);
    loadControls();
}

void SchedulePage::refresh() {
    w.model.syncControls();
    current = std::clamp(current, 0, std::max(static_cast<int>(w.model.schedule.periods.size()) - 1, 0));
    fillPeriods();
    loadControls();
}

}  // namespace studio
