#pragma once
// The ground every zanstudio window stands on: status icons, the suite's root folder, the table of
// typed cells, the relative-permeability plot.
#include <functional>
#include <string>
#include <vector>

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>
#include <QWidget>

class QAbstractItemView;

namespace studio {

// A 16 x 16 icon: 0 a green check mark, 1 an amber exclamation mark, anything else a red cross.
QIcon statusIcon(int level);
// The application icon of this name from the resource images ":/icons/NAME_SIZE.png"; without those
// images, a platform icon of the same meaning.
QIcon loadIcon(const QString& name);

// The suite's root folder: the setting tools/projectRoot, else the program's folder or one of its
// three parents holding validation/run_all.py or data/phreeqc.dat, else the current folder.
QString projectRoot();

// One column of a GridTable. Kinds: 'd' number, 'i' integer, 's' text, 'r' read-only text,
// 'c' choice (from `choices`), 'b' check box.
struct ColSpec {
    QString title;
    char kind = 'd';
    int width = 70;
    QString tooltip;
    QStringList choices;
};

// A table with one typed column per ColSpec. Its change callback runs after every user edit, after
// "- row" and after a paste, never while setValues fills it.
class GridTable : public QTableWidget {
  public:
    explicit GridTable(std::vector<ColSpec> columns, QWidget* parent = nullptr);

    std::function<void()> onChange;

    // All rows, one value per column: 'd' a double (invalid when the text is no finite number), 'i'
    // an int (0 when not an integer), 'c' the choice text, 'b' a bool, 's' and 'r' the trimmed text.
    std::vector<std::vector<QVariant>> values() const;
    // Fills the table; no cell is then marked.
    void setValues(const std::vector<std::vector<QVariant>>& rows);

    // Shows every number cell ('d', 'i') whose text is neither empty nor a finite number red, and
    // the others plain; the table has the property "zanRejected" while one is red. True when one is.
    bool markUnreadable();
    // The first cell markUnreadable showed red (by rows), null when there is none.
    QTableWidgetItem* unreadableItem() const;

    // Row `row` as typed: the trimmed text of every cell, whether every number cell reads as its
    // column's kind (an empty one reads, except in the first `requiredColumns` columns) and whether
    // the row is wholly empty. A row that does not read is kept as typed by its page.
    struct TypedRow {
        std::vector<std::string> texts;
        bool read = true;
        bool empty = true;
    };
    TypedRow typedRow(int row, int requiredColumns) const;

    const std::vector<ColSpec>& columns() const { return columns_; }
    void addRow();
    void removeCurrentRow();
    // Pastes tab-separated lines from `text` at the current cell, adding rows as needed.
    void pasteText(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::vector<ColSpec> columns_;
    bool filling_ = false;

    void fillCell(int row, int column, const QVariant& value);
    void changed();
};

// The row of the first selected row of the view, else its current row; -1 when there is none.
int selectedRow(const QAbstractItemView* view);

// Two relative-permeability curves and a capillary pressure against saturation.
class KrPlot : public QWidget {
  public:
    explicit KrPlot(QWidget* parent = nullptr);

    void setTitles(const QString& axis, const QString& first, const QString& second,
                   const QString& capillary);
    void setCurves(const std::vector<double>& s, const std::vector<double>& first,
                   const std::vector<double>& second, const std::vector<double>& capillary);
    QSize sizeHint() const override { return {320, 220}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString axis_, names_[3];
    std::vector<double> s_, curves_[3];
};

// Fields that show no value. showNoValue empties one input field without writing anything: a spin
// box shows `placeholder` as its special text at its minimum, a line edit, combo box or text box
// shows it as a placeholder, a check box is partly checked, a table, list or plot is emptied, a label
// flagged with the property "zanValueLabel" is cleared. endNoValue gives the field its own special
// text and placeholder back (its value comes with the next refresh). A field with the property
// "zanDeckValue" keeps its value in showNoValues.
void showNoValue(QWidget* field, const QString& placeholder);
void endNoValue(QWidget* field);
bool showsNoValue(const QWidget* field);
// The same for every input field inside `container` (the editors inside spin boxes, combo boxes and
// tables are parts of those fields, not fields of their own).
void showNoValues(QWidget* container, const QString& placeholder);
void endNoValues(QWidget* container);
// The input fields of `container` that showNoValues empties.
std::vector<QWidget*> inputFields(QWidget* container);

}  // namespace studio
