#pragma once
// The Model Designer's Schedule page: the start date, the table of periods, and the well controls
// and the user quantities and actions (native text) of the chosen period.
class QLabel;
class QLayout;
class QPlainTextEdit;

namespace studio {

class BuilderWindow;
class GridTable;

class SchedulePage {
  public:
    explicit SchedulePage(BuilderWindow& window) : w(window) {}

    // The page's forms (the window wraps them under its header).
    QLayout* build();
    // The periods table and the controls of the current period from the model.
    void refresh();
    // The controls table of the current period (its "Well" column names the model's wells).
    void loadControls();

    int current = 0;  // the period whose controls are shown
    GridTable* periods = nullptr;
    QLabel* controlCaption = nullptr;
    GridTable* controls = nullptr;
    QLabel* rulesCaption = nullptr;
    QPlainTextEdit* rules = nullptr;  // the period's *UDQ statements and action blocks

  private:
    BuilderWindow& w;
    void fillPeriods();
    void writeControls();
    void writePeriods();
};

}  // namespace studio
