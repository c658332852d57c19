/*
 * Holds the studio's shared widgets and helpers: icons, the project folder, an editable table with
 * typed columns and a plot of up to three curves. GridTable builds its cells from column
 * descriptions in fillCell, reads them back in values() and reports edits through changed(), which
 * the filling_ flag silences while code fills the table. Number cells may hold any text;
 * markUnreadable() flags those that do not parse, and unreadableItem() finds the first flagged
 * one. KrPlot stores copies of its data and draws everything anew in paintEvent.
 */
#include "studioqt/widgets.hpp"

#include <algorithm>
#include <cmath>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSettings>
#include <QStyle>

#include "studioqt/number_list.hpp"

namespace studio {

// Gathers the sizes found in the resources, so Qt can pick the best one for each use. With none
// found, a standard icon of the current style stands in, which needs a running QApplication.
QIcon loadIcon(const QString& name) {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QString(":/icons/%1_%2.png").arg(name).arg(size);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    if (!icon.isNull()) return icon;
    const QStyle::StandardPixmap stand = name == "viewer3d"      ? QStyle::SP_DesktopIcon
                                         : name == "deck_editor" ? QStyle::SP_FileDialogContentsView
                                         : name == "simulator"   ? QStyle::SP_MediaPlay
                                                                 : QStyle::SP_FileDialogDetailedView;
    return QApplication::style()->standardIcon(stand);
}

// Draws a green tick for 0, an amber exclamation mark for 1 and a red cross for any other level,
// negative ones included.
QIcon statusIcon(int level) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (level == 0) {
        p.setPen(QPen(QColor(46, 160, 67), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(3, 8.5);
        tick.lineTo(6.5, 12);
        tick.lineTo(13, 4);
        p.drawPath(tick);
    } else if (level == 1) {
        const QColor amber(214, 150, 20);
        p.setPen(QPen(amber, 2.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 2.5), QPointF(8, 9.5));
        p.setPen(Qt::NoPen);
        p.setBrush(amber);
        p.drawEllipse(QPointF(8, 13.2), 1.6, 1.6);
    } else {
        p.setPen(QPen(QColor(207, 50, 50), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    // The painter must let go of the pixmap before the icon copies it.
    p.end();
    return QIcon(pixmap);
}

// A folder set by the user wins and is returned unchecked. Otherwise the search climbs from the
// program's folder through at most three parents: from /w/build/src/bin it tries bin, src, build
// and w. The working folder is the last resort.
QString projectRoot() {
    const QString set = QSettings().value("tools/projectRoot").toString();
    if (!set.isEmpty()) return set;
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up <= 3; ++up) {
        if (QFileInfo::exists(dir.filePath("validation/run_all.py")) ||
            QFileInfo::exists(dir.filePath("data/phreeqc.dat")))
            return dir.absolutePath();
        if (!dir.cdUp()) break;
    }
    return QDir::currentPath();
}

// ---- GridTable ----

GridTable::GridTable(std::vector<ColSpec> columns, QWidget* parent)
    : QTableWidget(0, static_cast<int>(columns.size()), parent), columns_(std::move(columns)) {
    // The parameter has been moved from by now, so the titles and widths are read from the member.
    QStringList titles;
    for (const ColSpec& c : columns_) titles << c.title;
    setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columnCount(); ++c) {
        setColumnWidth(c, columns_[c].width);
        // The header items exist because setHorizontalHeaderLabels has just created them.
        if (!columns_[c].tooltip.isEmpty()) horizontalHeaderItem(c)->setToolTip(columns_[c].tooltip);
    }
    verticalHeader()->setDefaultSectionSize(22);
    // Covers typed text and check marks. Combo boxes are cell widgets without an item, so fillCell
    // connects each of them separately.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) { changed(); });
}

// The one way to onChange. Code that fills cells sets filling_ first, so that the owner does not
// take its own loading for a user's edit.
void GridTable::changed() {
    if (!filling_ && onChange) onChange();
}

// Builds a fresh cell according to the column's kind: 'c' a combo box, 'b' a check box, 'r'
// read-only text, anything else editable text. An invalid value gives the first choice, an
// unchecked box or an empty cell.
void GridTable::fillCell(int row, int column, const QVariant& value) {
    const ColSpec& spec = columns_[column];
    if (spec.kind == 'c') {
        auto* box = new QComboBox;
        box->addItems(spec.choices);
        if (value.isValid()) {
            const QString text = value.toString();
            int at = box->findText(text);
            // A value outside the choices is added, so that showing a row does not alter it: with
            // choices A and B, the value C becomes entry 2 and is selected. Empty text is not
            // added and falls back to entry 0.
            if (at < 0 && !text.isEmpty()) {
                box->addItem(text);
                at = box->count() - 1;
            }
            box->setCurrentIndex(std::max(at, 0));
        }
        // Connected after the index is set, so the initial choice is not reported as an edit.
        connect(box, &QComboBox::currentIndexChanged, this, [this](int) { changed(); });
        setCellWidget(row, column, box);
        return;
    }
    auto* item = new QTableWidgetItem;
    if (spec.kind == 'b') {
        // Without the editable flag the cell can be ticked but not typed into.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(value.isValid() && value.toBool() ? Qt::Checked : Qt::Unchecked);
    } else {
        if (spec.kind == 'r') item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (value.isValid()) {
            // Twelve significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3. values()
            // reads this text back, hence digits beyond the twelfth do not survive the table.
            if (value.typeId() == QMetaType::Double)
                item->setText(QString::number(value.toDouble(), 'g', 12));
            else
                item->setText(value.toString());
        }
    }
    // The table takes ownership and deletes the item that was there, along with any red mark on
    // it.
    setItem(row, column, item);
}

// Gives one entry per column for each row, so callers can index by column. Text that does not
// parse gives an invalid QVariant in a 'd' column but 0 in an 'i' column; markUnreadable() tells
// such a 0 from a typed one.
std::vector<std::vector<QVariant>> GridTable::values() const {
    std::vector<std::vector<QVariant>> rows;
    for (int r = 0; r < rowCount(); ++r) {
        std::vector<QVariant> row;
        for (int c = 0; c < columnCount(); ++c) {
            const char kind = columns_[c].kind;
            if (kind == 'c') {
                const auto* box = qobject_cast<const QComboBox*>(cellWidget(r, c));
                row.push_back(box ? QVariant(box->currentText()) : QVariant());
                continue;
            }
            const QTableWidgetItem* it = item(r, c);
            if (!it) {
                row.emplace_back();
                continue;
            }
            if (kind == 'b') {
                row.emplace_back(it->checkState() == Qt::Checked);
                continue;
            }
            const QString text = it->text().trimmed();
            if (kind == 'd') {
                double v = 0;
                row.push_back(readNumber(text, v) ? QVariant(v) : QVariant());
            } else if (kind == 'i') {
                bool ok = false;
                const int v = text.toInt(&ok);
                row.emplace_back(ok ? v : 0);
            } else {
                row.emplace_back(text);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

const QColor kRejectedCell(0xfd, 0xe8, 0xe8);  // the red of a field whose text is no value
const QColor kRejectedText(0xb4, 0x14, 0x14);
constexpr int kRejectedRole = Qt::UserRole + 7;  // true on a cell markUnreadable showed red

// True when a number cell's text is empty or reads as its column's kind: a whole number ('i'), a
// finite number ('d').
bool numberTextReads(const QString& text, char kind) {
    // An empty cell is no error here; typedRow decides whether a column may be empty.
    if (text.isEmpty()) return true;
    bool ok = false;
    double number = 0;
    // The kinds differ in what they accept: 1e3 and 2.5 read in a 'd' column but not in an 'i'
    // column.
    if (kind == 'i')
        text.toInt(&ok);
    else
        ok = readNumber(text, number);
    return ok;
}

bool isNumberColumn(char kind) {
    return kind == 'd' || kind == 'i';
}

}  // namespace

// Sums up a row as typed: one cell that fails clears read, one cell with text clears empty. With
// two required columns of three 'd' columns, the texts 1, nothing and x fail twice, at the missing
// second value and at x. A blank row also fails when a column is required, so empty tells it from
// a faulty one.
GridTable::TypedRow GridTable::typedRow(int row, int requiredColumns) const {
    TypedRow typed;
    for (int c = 0; c < columnCount(); ++c) {
        // Combo box cells have no item and count as empty text.
        const QTableWidgetItem* it = item(row, c);
        const QString text = it != nullptr ? it->text().trimmed() : QString();
        const char kind = columns_[static_cast<std::size_t>(c)].kind;
        const bool reads = (!isNumberColumn(kind) || numberTextReads(text, kind)) &&
                           !(c < requiredColumns && text.isEmpty());
        typed.read = typed.read && reads;
        typed.empty = typed.empty && text.isEmpty();
        typed.texts.push_back(text.toStdString());
    }
    return typed;
}

// Checks all number cells again and sets or clears their red marks, so a corrected cell loses its
// mark at the next call. Returns whether a cell was rejected.
bool GridTable::markUnreadable() {
    bool any = false;
    filling_ = true;
    {
        // setData emits itemChanged for each role. The blocker keeps that from anyone connected to
        // the table, and filling_ keeps it from onChange.
        const QSignalBlocker block(this);
        for (int r = 0; r < rowCount(); ++r) {
            for (int c = 0; c < columnCount(); ++c) {
                const char kind = columns_[c].kind;
                QTableWidgetItem* it = item(r, c);
                if (!it || !isNumberColumn(kind)) continue;
                const bool ok = numberTextReads(it->text().trimmed(), kind);
                it->setData(kRejectedRole, !ok);
                // An invalid QVariant removes the role, which brings back the table's normal
                // colours.
                it->setData(Qt::BackgroundRole, ok ? QVariant() : QVariant(kRejectedCell));
                it->setData(Qt::ForegroundRole, ok ? QVariant() : QVariant(kRejectedText));
                it->setData(Qt::ToolTipRole,
                            ok ? QVariant() : QVariant("Not a number: the model keeps its earlier value"));
                any = any || !ok;
            }
        }
    }
    filling_ = false;
    // Remembers the outcome, so that unreadableItem() can skip the search when nothing was
    // rejected.
    setProperty("zanRejected", any);
    return any;
}

// Answers from the marks of the last markUnreadable() call, not from the present text. The result
// may be null even with the property set, since refilling a cell replaces its marked item.
QTableWidgetItem* GridTable::unreadableItem() const {
    if (!property("zanRejected").toBool()) return nullptr;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (QTableWidgetItem* it = item(r, c); it && it->data(kRejectedRole).toBool()) return it;
    return nullptr;
}

// Replaces the whole content without running onChange, and forgets earlier rejections. The current
// row number is selected again if it still exists.
void GridTable::setValues(const std::vector<std::vector<QVariant>>& rows) {
    const int current = currentRow();
    filling_ = true;
    // Lives until the end of the function, so the selectRow below emits no signals of the table
    // either.
    const QSignalBlocker block(this);
    setProperty("zanRejected", false);
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            fillCell(r, c, c < static_cast<int>(rows[r].size()) ? rows[r][c] : QVariant());
    filling_ = false;
    if (current >= 0 && current < rowCount()) selectRow(current);
}

// Appends a blank row and moves to its first cell. filling_ keeps onChange from running for cells
// that nobody has edited yet.
void GridTable::addRow() {
    filling_ = true;
    const int r = rowCount();
    insertRow(r);
    for (int c = 0; c < columnCount(); ++c) fillCell(r, c, QVariant());
    filling_ = false;
    setCurrentCell(r, 0);
}

void GridTable::removeCurrentRow() {
    const int r = selectedRow(this);
    if (r < 0) return;
    removeRow(r);
    // Removing a row emits no itemChanged, so the edit is reported by hand.
    changed();
}

// Takes tab-separated lines, as spreadsheets copy them, and writes them from the current cell to
// the right and down. With the cursor on the last row, 2, and column 1, two lines of two cells
// fill rows 2 and 3, columns 1 and 2, row 3 being added. Cells past the last column are dropped.
// The owner hears of one change for the whole paste.
void GridTable::pasteText(const QString& text) {
    QStringList lines = text.split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return;
    // Without a current cell both are -1, and the paste starts at the top left.
    const int top = std::max(currentRow(), 0), left = std::max(currentColumn(), 0);
    filling_ = true;
    {
        const QSignalBlocker block(this);
        for (int l = 0; l < lines.size(); ++l) {
            const int r = top + l;
            if (r >= rowCount()) {
                insertRow(r);
                // Fills the whole new row first, so that columns the paste does not reach get
                // their combo boxes and check boxes too.
                for (int c = 0; c < columnCount(); ++c) fillCell(r, c, QVariant());
            }
            const QStringList cells = lines[l].split('\t');
            for (int k = 0; k < cells.size() && left + k < columnCount(); ++k) {
                const int c = left + k;
                const char kind = columns_[c].kind;
                // A read-only column still uses up its clipboard cell, which keeps the following
                // ones in line.
                if (kind == 'r') continue;
                if (kind == 'b') {
                    const QString v = cells[k].trimmed().toLower();
                    fillCell(r, c, v == "1" || v == "true" || v == "yes" || v == "x");
                } else {
                    // Trimming also removes the carriage return of Windows line ends. Text that is
                    // no number is entered all the same, for markUnreadable() to flag.
                    fillCell(r, c, cells[k].trimmed());
                }
            }
        }
    }
    filling_ = false;
    changed();
}

void GridTable::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QApplication::clipboard()->text());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

// Prefers fully selected rows, then single selected cells, then the current cell, which may exist
// without any selection. Returns -1 when there is none of these.
int selectedRow(const QAbstractItemView* view) {
    if (!view) return -1;
    if (const QItemSelectionModel* sel = view->selectionModel()) {
        const QModelIndexList rows = sel->selectedRows();
        if (!rows.isEmpty()) return rows.first().row();
        const QModelIndexList cells = sel->selectedIndexes();
        if (!cells.isEmpty()) return cells.first().row();
    }
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// ---- KrPlot ----

KrPlot::KrPlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(220, 160);
    setAutoFillBackground(false);
}

void KrPlot::setTitles(const QString& axis, const QString& first, const QString& second,
                       const QString& capillary) {
    axis_ = axis;
    names_[0] = first;
    names_[1] = second;
    names_[2] = capillary;
    update();
}

// The curves share the positions in s. Lengths may differ: drawing stops at the shorter of the
// two.
void KrPlot::setCurves(const std::vector<double>& s, const std::vector<double>& first,
                       const std::vector<double>& second, const std::vector<double>& capillary) {
    s_ = s;
    curves_[0] = first;
    curves_[1] = second;
    curves_[2] = capillary;
    update();
}

void KrPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm = p.fontMetrics();
    // The margins follow the font: the left one holds the 0 to 1 scale, the right one the
    // capillary scale.
    const int left = fm.horizontalAdvance("0.00") + 12, right = fm.horizontalAdvance("0000") + 12;
    const QRectF plot(left, 8, width() - left - right, height() - 8 - 2.5 * fm.height() - 6);
    // Leaves a blank white area when the widget is too small for a plot.
    if (plot.width() < 20 || plot.height() < 20) return;

    // Stays 0 when the third curve has no positive finite value; its scale, line and legend entry
    // are then all left out.
    double pcMax = 0;
    for (double v : curves_[2])
        if (std::isfinite(v)) pcMax = std::max(pcMax, v);
    // Maps data to pixels, with y counted up from the bottom because widget coordinates grow
    // downwards. In a plot with left 40, width 200, bottom 180 and height 160, s = 0.25 and y = 5
    // with top 10 give the point (90, 100). Values outside the range land on the border. top must
    // be above 0.
    auto at = [&](double s, double y, double top) {
        return QPointF(plot.left() + std::clamp(s, 0.0, 1.0) * plot.width(),
                       plot.bottom() - std::clamp(y / top, 0.0, 1.0) * plot.height());
    };

    p.setPen(QColor(225, 225, 225));
    for (int g = 1; g < 5; ++g) {
        p.drawLine(at(g / 5.0, 0, 1), at(g / 5.0, 1, 1));
        p.drawLine(at(0, g / 5.0, 1), at(1, g / 5.0, 1));
    }
    p.setPen(Qt::black);
    p.drawRect(plot);
    for (int g = 0; g <= 5; ++g) {
        const QString label = QString::number(g / 5.0, 'f', 1);
        const QPointF x = at(g / 5.0, 0, 1), y = at(0, g / 5.0, 1);
        p.drawText(QRectF(x.x() - 20, plot.bottom() + 2, 40, fm.height()), Qt::AlignHCenter, label);
        p.drawText(QRectF(0, y.y() - fm.height() / 2.0, left - 4, fm.height()), Qt::AlignRight, label);
        // The right scale shares the grid lines: with a maximum of 50, the line at 0.4 is labelled
        // 20.
        if (pcMax > 0)
            p.drawText(QRectF(plot.right() + 4, y.y() - fm.height() / 2.0, right - 4, fm.height()),
                       Qt::AlignLeft, QString::number(pcMax * g / 5.0, 'g', 3));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + fm.height() + 2, plot.width(), fm.height()),
               Qt::AlignHCenter, axis_);

    const QColor colours[3] = {QColor(31, 119, 180), QColor(44, 160, 44), QColor(214, 39, 40)};
    for (int c = 0; c < 3; ++c) {
        const std::vector<double>& y = curves_[c];
        const double top = c == 2 ? pcMax : 1.0;
        // Keeps at() from dividing by zero for a third curve without positive values.
        if (top <= 0) continue;
        QPainterPath path;
        bool started = false;
        for (std::size_t i = 0; i < s_.size() && i < y.size(); ++i) {
            // Points that are not finite are skipped and the line joins their neighbours directly.
            if (!std::isfinite(s_[i]) || !std::isfinite(y[i])) continue;
            const QPointF pt = at(s_[i], y[i], top);
            if (started) {
                path.lineTo(pt);
            } else {
                // The first usable point has to move the path, or the curve would begin with a
                // line from the widget's corner.
                path.moveTo(pt);
                started = true;
            }
        }
        p.setPen(QPen(colours[c], 2, c == 2 ? Qt::DashLine : Qt::SolidLine));
        p.drawPath(path);
    }
    int x = static_cast<int>(plot.left()) + 6;
    const int y = static_cast<int>(plot.top()) + fm.height();
    for (int c = 0; c < 3; ++c) {
        if (names_[c].isEmpty() || (c == 2 && pcMax <= 0)) continue;
        p.setPen(QPen(colours[c], 2, c == 2 ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(x, y - fm.ascent() / 2, x + 14, y - fm.ascent() / 2);
        p.setPen(Qt::black);
        p.drawText(x + 18, y, names_[c]);
        // Leaves room for the 14 pixel sample, the name at offset 18 and a gap of 10: a name 30
        // pixels wide moves the next entry by 58.
        x += 28 + fm.horizontalAdvance(names_[c]);
    }
}

}  // namespace studio
