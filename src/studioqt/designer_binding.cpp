// The Model Designer's form binding helpers: each control writes its edits into one model field and
// registers a refresh that copies the field back with the control's signals blocked.
#include <array>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "studioqt/designer_window.hpp"
#include "studioqt/number_list.hpp"

namespace studio {

namespace {

QString firstWord(const QString& text) {
    const int blank = text.indexOf(' ');
    return blank < 0 ? text : text.left(blank);
}

// Selects the last item whose first word is `value`; with no match the box shows no item (not
// the item of an earlier value or model).
void selectByFirstWord(QComboBox* box, const std::string& value) {
    const QSignalBlocker block(box);
    const QString wanted = QString::fromStdString(value);
    int found = -1;
    for (int i = 0; i < box->count(); ++i)
        if (firstWord(box->itemText(i)) == wanted) found = i;
    box->setCurrentIndex(found);
}

}  // namespace

QString expandUnits(const QString& text, const std::string& units) {
    const int column = units == "FIELD" ? 0 : units == "SI" ? 2 : 1;
    static const char* const kUnits[][4] = {
        {"{L}", "ft", "m", "m"},
        {"{P}", "psia", "bar", "kPa"},
        {"{T}", "F", "C", "C"},
        {"{Q}", "STB/d", "m3/d", "m3/d"},
        {"{G}", "scf/d", "m3/d", "m3/d"},
        {"{RHO}", "lb/ft3", "kg/m3", "kg/m3"},
        {"{CVV}", "Btu/(ft3 F)", "kJ/(m3 K)", "kJ/(m3 K)"},
        {"{CV}", "Btu/(lb F)", "kJ/(kg K)", "kJ/(kg K)"},
        {"{K}", "Btu/(ft d F)", "kJ/(m d K)", "kJ/(m d K)"},
        {"{C}", "lb/STB", "kg/m3", "kg/m3"},
        {"{IFT}", "lbf/in", "N/m", "N/m"},
        {"{RS}", "scf/STB", "sm3/sm3", "sm3/sm3"},
        {"{B}", "rb/STB", "rm3/sm3", "rm3/sm3"},
        {"{EG}", "scf/rb", "sm3/rm3", "sm3/rm3"},
        {"{RR}", "lb/bbl", "kg/m3", "kg/m3"},
        {"{MW}", "lb/lbmol", "kg/gmol", "kg/gmol"},
    };
    QString out = text;
    for (const auto& row : kUnits) out.replace(row[0], row[1 + column]);
    return out;
}

QString BuilderWindow::expandUnits(const QString& text) const {
    return studio::expandUnits(text, word(model.units));
}

Table tableToMatrix(const std::vector<std::vector<QVariant>>& rows) {
    Table table;
    for (const auto& row : rows) {
        std::vector<double> numbers;
        bool any = false;
        for (const QVariant& cell : row) {
            const bool empty =
                !cell.isValid() || (cell.typeId() == QMetaType::QString && cell.toString().isEmpty());
            any = any || !empty;
            numbers.push_back(empty ? 0.0 : cell.toDouble());
        }
        if (any) table.push_back(std::move(numbers));
    }
    return table;
}

std::vector<std::vector<QVariant>> matrixToTable(const Table& table) {
    std::vector<std::vector<QVariant>> rows;
    for (const auto& numbers : table) {
        std::vector<QVariant> row;
        for (double v : numbers) row.emplace_back(v);
        rows.push_back(std::move(row));
    }
    return rows;
}

QLabel* hintLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setStyleSheet(
        "QLabel{color:#4a5568;background:#f5f8fc;border:1px solid #dfe6ef;border-radius:5px;padding:7px}");
    return label;
}

QWidget* withRowButtons(QObject* context, GridTable* table) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("+ row");
    auto* remove = new QPushButton("- row");
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    QObject::connect(add, &QPushButton::clicked, context, [table] { table->addRow(); });
    QObject::connect(remove, &QPushButton::clicked, context, [table] { table->removeCurrentRow(); });
    return box;
}

namespace {

// A spin box shows an unset number as -1 (held at the box's minimum); -1 entered unsets it.
template <class Value>
Value spinValue(const Value& field) {
    return field;
}
template <class Value>
Value spinValue(const std::optional<Value>& field) {
    return field.value_or(Value(-1));
}
template <class Value>
void storeSpinValue(Value& field, Value v) {
    field = v;
}
template <class Value>
void storeSpinValue(std::optional<Value>& field, Value v) {
    field = v == Value(-1) ? std::nullopt : std::optional<Value>(v);
}

}  // namespace

template <class Box, class Field>
void BuilderWindow::bindSpin(Box* box, Field* field, const QString& tooltip) {
    using Value = decltype(spinValue(*field));
    box->setKeyboardTracking(false);
    box->setToolTip(tooltip);
    connect(box, &Box::valueChanged, this, [this, field](Value v) {
        if (loading) return;
        storeSpinValue(*field, v);
        markChanged();
    });
    refreshers.push_back([box, field] {
        const QSignalBlocker block(box);
        box->setValue(spinValue(*field));
    });
}

namespace {

QSpinBox* intBox(int minimum, int maximum) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    return box;
}

QDoubleSpinBox* numberBox(double minimum, double maximum, int decimals, const QString& unit) {
    auto* box = new QDoubleSpinBox;
    box->setMinimumWidth(110);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    if (!unit.isEmpty()) box->setSuffix(" " + unit);
    return box;
}

}  // namespace

std::vector<std::function<void()>> BuilderWindow::takeRefreshers(std::size_t first) {
    std::vector<std::function<void()>> taken(refreshers.begin() + static_cast<std::ptrdiff_t>(first),
                                             refreshers.end());
    refreshers.resize(first);
    return taken;
}

void BuilderWindow::addUnusedGroup(int page, QWidget* group, std::function<bool()> unused,
                                   const QString& placeholder) {
    unusedGroups.push_back({page, group, std::move(unused), placeholder});
}

QSpinBox* BuilderWindow::ispin(int* field, int minimum, int maximum, const QString& tooltip) {
    QSpinBox* box = intBox(minimum, maximum);
    bindSpin(box, field, tooltip);
    return box;
}

QSpinBox* BuilderWindow::ispin(std::optional<int>* field, int minimum, int maximum, const QString& tooltip) {
    QSpinBox* box = intBox(minimum, maximum);
    bindSpin(box, field, tooltip);
    return box;
}

QDoubleSpinBox* BuilderWindow::dspin(OptionalNumber* field, double minimum, double maximum, int decimals,
                                     const QString& unit, const QString& tooltip) {
    QDoubleSpinBox* box = numberBox(minimum, maximum, decimals, unit);
    bindSpin(box, field, tooltip);
    return box;
}

QDoubleSpinBox* BuilderWindow::dspin(double* field, double minimum, double maximum, int decimals,
                                     const QString& unit, const QString& tooltip) {
    QDoubleSpinBox* box = numberBox(minimum, maximum, decimals, unit);
    bindSpin(box, field, tooltip);
    return box;
}

QLineEdit* BuilderWindow::text(std::string* field, const QString& tooltip) {
    auto* edit = new QLineEdit;
    edit->setToolTip(tooltip);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
        if (loading) return;
        const std::string value = edit->text().toStdString();
        if (value == *field) return;
        *field = value;
        markChanged();
    });
    refreshers.push_back([edit, field] {
        const QSignalBlocker block(edit);
        edit->setText(QString::fromStdString(*field));
        edit->setCursorPosition(0);  // a long text shows its start
    });
    return edit;
}

QLineEdit* BuilderWindow::list(std::vector<double>* field, const QString& tooltip) {
    auto* edit = new QLineEdit;
    const QString sentence = "Values separated by blanks; n*v repeats v n times.";
    edit->setToolTip(tooltip.isEmpty() ? sentence : tooltip + "\n" + sentence);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, field] {
        if (loading) return;
        std::vector<double> values;
        if (!parseNumberList(edit->text(), values)) {
            edit->setStyleSheet("QLineEdit{background:#fde8e8}");
            edit->setProperty("zanRejected", true);
            refreshValidation();  // the validation names the field
            return;
        }
        const bool wasRejected = edit->property("zanRejected").toBool();
        edit->setStyleSheet(QString());
        edit->setProperty("zanRejected", false);
        if (wasRejected) refreshValidation();
        if (values == *field) return;
        *field = std::move(values);
        markChanged();
    });
    refreshers.push_back([edit, field] {
        const QSignalBlocker block(edit);
        edit->setText(formatNumberList(*field));
        edit->setCursorPosition(0);  // a long list shows its first values
        edit->setStyleSheet(QString());
        edit->setProperty("zanRejected", false);
    });
    return edit;
}

template <class E>
QComboBox* BuilderWindow::combo(E* field, const QStringList& items, const QString& tooltip) {
    auto* box = new QComboBox;
    box->addItems(items);
    box->setToolTip(tooltip);
    connect(box, &QComboBox::currentTextChanged, this, [this, field](const QString& t) {
        if (loading) return;
        const std::optional<E> choice = parseChoice<E>(firstWord(t).toStdString());
        if (!choice) return;
        *field = *choice;
        markChanged();
    });
    refreshers.push_back([box, field] { selectByFirstWord(box, word(*field)); });
    return box;
}
template QComboBox* BuilderWindow::combo(LayerOrder*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(OilRelPerm*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(LinearSolver*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(ModelKind*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(ArrayMode*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(PorosityModel*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(WettabilityDriver*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(GeochemUnits*, const QStringList&, const QString&);
template QComboBox* BuilderWindow::combo(GeochemSolvent*, const QStringList&, const QString&);

QCheckBox* BuilderWindow::check(bool* field, const QString& caption, const QString& tooltip) {
    auto* box = new QCheckBox(caption);
    box->setToolTip(tooltip);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        if (loading) return;
        *field = on;
        markChanged();
    });
    refreshers.push_back([box, field] {
        const QSignalBlocker block(box);
        box->setChecked(*field);
    });
    return box;
}

GridTable* BuilderWindow::table(Table* field, std::vector<ColSpec> columns, int minimumRows) {
    auto* grid = new GridTable(std::move(columns));
    grid->setMinimumHeight(140);
    grid->onChange = [this, grid, field] {
        if (loading || keepsEarlierValues(grid)) return;
        *field = tableToMatrix(grid->values());
        markChanged();
    };
    refreshers.push_back([grid, field, minimumRows] {
        auto rows = matrixToTable(*field);
        while (static_cast<int>(rows.size()) < minimumRows) rows.emplace_back();
        grid->setValues(rows);
    });
    return grid;
}

bool BuilderWindow::keepsEarlierValues(GridTable* grid) {
    if (!grid->markUnreadable()) return false;
    if (!changed) {  // the typed text is a change not yet saved, though the model holds none yet
        changed = true;
        updateTitle();
    }
    refreshValidation();  // the validation names the cell
    return true;
}

QLabel* BuilderWindow::unitLabel(std::function<QString()> textOf) {
    auto* label = new QLabel(textOf());
    refreshers.push_back([label, textOf] { label->setText(textOf()); });
    return label;
}

QLabel* BuilderWindow::ulab(const QString& templ) {
    return unitLabel([this, templ] { return expandUnits(templ); });
}

void BuilderWindow::unitHeaders(GridTable* grid, const QStringList& templates) {
    refreshers.push_back([this, grid, templates] {
        const int n = std::min<int>(static_cast<int>(templates.size()), grid->columnCount());
        const QFontMetrics metrics(grid->horizontalHeader()->font());
        for (int i = 0; i < n; ++i) {
            QTableWidgetItem* item = grid->horizontalHeaderItem(i);
            if (!item) continue;
            item->setText(expandUnits(templates[i]));
            grid->setColumnWidth(
                i, std::max(grid->columnWidth(i), metrics.horizontalAdvance(item->text()) + 18));
        }
    });
}

QWidget* BuilderWindow::wrapPage(const QString& title, const QString& subtitle, QLayout* layout) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(14, 10, 14, 10);
    auto* header =
        new QLabel(QString("<span style='font-size:15pt;font-weight:600;color:#1f3f75'>%1</span><br>"
                           "<span style='color:#5a6577'>%2</span>")
                       .arg(title, subtitle));
    header->setWordWrap(true);
    v->addWidget(header);
    auto* body = new QWidget;
    body->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(body);
    v->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Shown above the scrolled forms while the page's section is kept as imported text: the forms
    // are then read-only, since the deck is written from that text and never from them.
    auto* notice = new QWidget;
    notice->setObjectName("keptNotice");
    notice->setStyleSheet("#keptNotice { background: #fff4d6; border: 1px solid #d9b44a; }");
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(8, 4, 8, 4);
    auto* noticeText = new QLabel;
    noticeText->setWordWrap(true);
    noticeRow->addWidget(noticeText, 1);
    auto* edit = new QPushButton("Edit the text");
    edit->setToolTip("Open the Additional keywords page, where the kept text of this section is edited");
    connect(edit, &QPushButton::clicked, this, [this] { showPage(12); });
    noticeRow->addWidget(edit, 0, Qt::AlignTop);
    notice->hide();
    auto* framed = new QWidget;
    auto* stack = new QVBoxLayout(framed);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(notice);
    stack->addWidget(scroll, 1);
    pageBodies.push_back(body);
    pageNotices.push_back(notice);
    pageNoticeTexts.push_back(noticeText);
    return framed;
}

namespace {

// The constant, mode and values rows of one array input in `form`; gives the three field widgets.
std::array<QWidget*, 3> arrayRows(BuilderWindow& window, QFormLayout* form, const QString& label,
                                  ArraySpec* spec, double maximum, int decimals, const QStringList& modes) {
    QDoubleSpinBox* con = window.dspin(&spec->con, 0, maximum, decimals);
    QComboBox* mode = window.combo(&spec->mode, modes);
    QLineEdit* values = window.list(&spec->values, "KVAR: NK values; ALL: NI*NJ*NK values (n*v repeats)");
    const int bracket = label.indexOf(" [");
    const QString prefix = bracket < 0 ? label : label.left(bracket);
    form->addRow(window.ulab(label + ":"), con);
    form->addRow(prefix + " mode:", mode);
    form->addRow(prefix + " values (KVAR / ALL):", values);
    return {con, mode, values};
}

}  // namespace

void BuilderWindow::addArrayRows(const QString& label, ArraySpec* spec, double maximum, int decimals,
                                 std::vector<QWidget*>* group) {
    const auto widgets = arrayRows(*this, filling, label, spec, maximum, decimals,
                                   {"CON (constant)", "KVAR (one value per layer)", "ALL (cell by cell)"});
    if (group) group->insert(group->end(), widgets.begin(), widgets.end());
}

}  // namespace studio
