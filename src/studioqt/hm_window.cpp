/*
 * Builds and drives the window in which a history-match study is edited: a page list that switches
 * a stack of five pages, a toolbar, and a list of check messages that lead back to the pages.
 * Edits arrive in markModified, which sets the modified flag and the title, but does nothing while
 * filling is true; code that fills the widgets relies on that. Actions that would replace or close
 * the study ask maybeSave first. File names pass through resolvePath and relativePath, both tied
 * to the study file's folder once there is one, and workFolder tells where results are looked for.
 * The widgets must be built before newStudy writes into them.
 */
#include "studioqt/hm_window.hpp"

#include <algorithm>
#include <cstdio>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "studioqt/hm_text.hpp"
#include "studioqt/launcher_window.hpp"
#include "studioqt/queue_form.hpp"
#include "studioqt/recent_files.hpp"

namespace studio {

namespace {

QLabel* introLabel(const QString& html) {
    auto* label = new QLabel(html);
    label->setWordWrap(true);
    // Set explicitly, so that the label does not have to guess from the text whether it is HTML.
    label->setTextFormat(Qt::RichText);
    return label;
}

// A page in one vertical layout that starts with its rich-text introduction.
QWidget* introPage(const QString& html, QVBoxLayout*& layout) {
    auto* page = new QWidget;
    // Handed back through the reference, so that the caller appends its own widgets below the
    // introduction. The page owns the layout.
    layout = new QVBoxLayout(page);
    layout->addWidget(introLabel(html));
    return page;
}

}  // namespace

// Common setup of the editable tables. Selection is by single whole rows, which is what the row
// buttons act on. A page that needs more than markModified on a change replaces onChange
// afterwards, as the workflow page does.
GridTable* HistoryMatchWindow::formTable(std::vector<ColSpec> columns) {
    auto* table = new GridTable(std::move(columns));
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->onChange = [this] { markModified(); };
    return table;
}

// Adds at most one button to the standard row buttons. With an empty extra text the action is
// never used, so callers may pass an empty function.
QWidget* HistoryMatchWindow::tableButtons(GridTable* table, const QString& extra,
                                          std::function<void()> action) {
    QWidget* buttons = rowButtons(table, [this] { markModified(); });
    if (!extra.isEmpty()) {
        auto* b = new QPushButton(extra);
        connect(b, &QPushButton::clicked, this, [action] { action(); });
        // rowButtons fills positions 0 to 3 with its four buttons and puts the stretch at 4.
        // Inserting at 4 therefore lands after "Down" and before the stretch. The number and the
        // cast both depend on how rowButtons builds its layout.
        static_cast<QHBoxLayout*>(buttons->layout())->insertWidget(4, b);
    }
    return buttons;
}

// Each button reads all rows, alters that copy and writes the whole table back, then selects a row
// and calls changed. When there is nothing to do, changed is not called, so a useless click does
// not mark the study as modified. The handlers keep the table's pointer, so the table must live as
// long as the buttons can be clicked.
QWidget* rowButtons(GridTable* table, std::function<void()> changed) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString& text, std::function<void()> action) {
        auto* b = new QPushButton(text);
        // The lambda drops the checked flag that clicked sends. With row as context, the
        // connection ends when the row is destroyed.
        QObject::connect(b, &QPushButton::clicked, row, [action] { action(); });
        layout->addWidget(b);
    };
    button("Add row", [table, changed] {
        auto rows = table->values();
        // Constructs a row with one invalid QVariant for each column, that is, a row of blank
        // values.
        rows.emplace_back(table->columns().size());
        table->setValues(rows);
        table->selectRow(table->rowCount() - 1);
        changed();
    });
    button("Remove", [table, changed] {
        const int r = selectedRow(table);
        // A negative index means that no row is selected.
        if (r < 0 || r >= table->rowCount()) return;
        auto rows = table->values();
        rows.erase(rows.begin() + r);
        table->setValues(rows);
        // Selects the row that moved up into the gap, so repeated clicks remove successive rows.
        // After the last row was removed there is none at r and nothing is selected here.
        if (r < table->rowCount()) table->selectRow(r);
        changed();
    });
    const auto move = [table, changed](int step) {
        const int r = selectedRow(table);
        const int to = r + step;
        // Moves beyond either end are ignored: "Up" on row 0 gives to = -1, and "Down" on row 2 of
        // 3 gives to = 3, which equals the row count.
        if (r < 0 || to < 0 || to >= table->rowCount()) return;
        auto rows = table->values();
        std::swap(rows[r], rows[to]);
        table->setValues(rows);
        // The selection follows the moved row, so repeated clicks carry the same row further.
        table->selectRow(to);
        changed();
    };
    button("Up", [move] { move(-1); });
    button("Down", [move] { move(1); });
    layout->addStretch();
    return row;
}

// The hub may be null. Actions that need it, such as opening the deck editor, then do nothing, and
// baseFolder falls back to the current directory.
HistoryMatchWindow::HistoryMatchWindow(LauncherWindow* hub, QWidget* parent)
    : QMainWindow(parent), launcher(hub) {
    setWindowIcon(statusIcon(0));
    resize(1240, 820);
    buildUi();
    newStudy(QString());
}

HistoryMatchWindow::~HistoryMatchWindow() = default;

void HistoryMatchWindow::buildUi() {
    auto* bar = addToolBar("Study");
    bar->setIconSize(QSize(20, 20));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* a = bar->addAction(style()->standardIcon(QStyle::SP_FileIcon), "New");
    connect(a, &QAction::triggered, this, [this] {
        if (maybeSave()) newStudy(QString());
    });
    a = bar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), "Open...");
    connect(a, &QAction::triggered, this, [this] {
        // The question comes before the file dialog, so cancelling it leaves the study open and
        // shows no dialog.
        if (!maybeSave()) return;
        const QString path = QFileDialog::getOpenFileName(this, "Open history-match study", baseFolder(),
                                                          "History-match studies (*.hmc)");
        if (!path.isEmpty()) openStudy(path);
    });
    recentMenu = recentFilesMenu(this, {"*.hmc"}, [this](const QString& path) {
        if (maybeSave()) openStudy(path);
    });
    a = bar->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), "Recent");
    a->setToolTip("Open a study opened or saved lately");
    a->setMenu(recentMenu);
    // The action has no handler of its own, only a menu. Without this mode a plain click on the
    // button would not open it.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
        button->setPopupMode(QToolButton::InstantPopup);
    a = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), "Save");
    a->setShortcut(QKeySequence::Save);
    connect(a, &QAction::triggered, this, [this] { saveStudy(false); });
    a = bar->addAction("Save As...");
    connect(a, &QAction::triggered, this, [this] { saveStudy(true); });
    bar->addSeparator();
    a = bar->addAction(statusIcon(0), "Check");
    a->setShortcut(Qt::Key_F7);
    a->setToolTip("Check the study (F7)");
    connect(a, &QAction::triggered, this, [this] { checkStudy(); });
    a = bar->addAction(style()->standardIcon(QStyle::SP_MediaPlay), "Run");
    a->setShortcut(Qt::Key_F5);
    a->setToolTip("Save the study and run it as a Project Hub job (F5)");
    connect(a, &QAction::triggered, this, [this] { runStudy(); });
    bar->addSeparator();
    a = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), "Report");
    connect(a, &QAction::triggered, this,
            [this] { openOutput("report.html", "No report yet - run the study first.", false); });
    a = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), "Best deck");
    connect(a, &QAction::triggered, this,
            [this] { openOutput("best.dat", "No best deck yet - run the study first.", true); });
    a = bar->addAction(style()->standardIcon(QStyle::SP_ComputerIcon), "Best results");
    connect(a, &QAction::triggered, this, [this] {
        const QDir best(QDir(workFolder()).filePath("best"));
        // The files are not sorted; the first one the directory listing returns is used.
        const QStringList files = best.entryList({"*.sres.h5"}, QDir::Files, QDir::NoSort);
        // Without a work folder, best is a path relative to the current directory. Files found
        // there belong to something else, so this case is refused as well.
        if (files.isEmpty() || workFolder().isEmpty()) {
            statusBar()->showMessage("No best-case results yet - run the study first.", 6000);
            return;
        }
        // zanview's report of the best case, written on first use, opened by the hub.
        if (launcher) launcher->openResultsReport(best.filePath(files.first()));
        statusBar()->showMessage("Best results: " + QDir::toNativeSeparators(best.filePath(files.first())),
                                 6000);
    });
    a = bar->addAction(style()->standardIcon(QStyle::SP_DirIcon), "Work folder");
    connect(a, &QAction::triggered, this, [this] {
        const QString folder = workFolder();
        // The folder is created if needed, so it can be opened before the first run. Nothing
        // happens while the study has neither a work folder nor a file name to derive one from.
        if (folder.isEmpty() || !QDir().mkpath(folder)) return;
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });

    pageList = new QListWidget;
    pageList->setIconSize(QSize(20, 20));
    pageList->setMaximumWidth(230);
    pageList->addItems({"1  Study setup", "2  Parameters", "3  Observed data & matching", "4  Workflow",
                        "5  Run & results"});
    pages = new QStackedWidget;
    // The pages must be added in the order of the list's entries, because the row number of the
    // list is used directly as the page index, here and in onPageChanged.
    pages->addWidget(pageSetup());
    pages->addWidget(pageParams());
    pages->addWidget(pageMatch());
    pages->addWidget(pageFlow());
    pages->addWidget(pageResults());
    connect(pageList, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
    // Connected after the stack, and slots run in the order of connection, so the page is already
    // switched when its content is refreshed.
    connect(pageList, &QListWidget::currentRowChanged, this, [this](int row) { onPageChanged(row); });

    checkList = new QListWidget;
    checkList->setMaximumHeight(150);
    connect(checkList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The item carries its page index in UserRole. An item without one reads as 0 and leads to
        // the setup page.
        pageList->setCurrentRow(std::clamp(item->data(Qt::UserRole).toInt(), 0, 4));
    });

    auto* across = new QSplitter(Qt::Horizontal);
    across->addWidget(pageList);
    across->addWidget(pages);
    across->setStretchFactor(1, 1);
    auto* checks = new QGroupBox("Check messages (double-click to go to the page)");
    auto* checksLayout = new QVBoxLayout(checks);
    checksLayout->addWidget(checkList);
    auto* down = new QSplitter(Qt::Vertical);
    down->addWidget(across);
    down->addWidget(checks);
    down->setStretchFactor(0, 1);
    down->setSizes({660, 130});
    setCentralWidget(down);
    // Done only when all pages and connections exist, because it fires currentRowChanged and so
    // calls onPageChanged(0), which refreshes the template information.
    pageList->setCurrentRow(0);

    // Only prepared here, not started. While it runs, it calls followJob every 1.5 seconds.
    jobTimer = new QTimer(this);
    jobTimer->setInterval(1500);
    connect(jobTimer, &QTimer::timeout, this, [this] { followJob(); });
}

// The line edit is created inside and handed back through edit, so the caller may set its
// placeholder only after this call. With folder true the filter is not used, and with an empty
// extra text neither is the action.
QWidget* HistoryMatchWindow::browseRow(QLineEdit*& edit, const QString& filter, bool folder,
                                       const QString& extra, std::function<void()> action) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit;
    layout->addWidget(edit, 1);
    auto* browse = new QPushButton("Browse...");
    layout->addWidget(browse);
    // The click handler outlives this call, so it keeps this plain pointer by value.
    QLineEdit* field = edit;
    connect(browse, &QPushButton::clicked, this, [this, field, filter, folder] {
        // The dialog starts at the present entry, made absolute, or in the base folder when the
        // field is empty.
        const QString start = !field->text().isEmpty() ? resolvePath(field->text()) : baseFolder();
        const QString chosen = folder ? QFileDialog::getExistingDirectory(this, "Folder", start)
                                      : QFileDialog::getOpenFileName(this, "File", start, filter);
        // A cancelled dialog returns an empty text and leaves the field as it was.
        if (!chosen.isEmpty()) field->setText(relativePath(chosen));
    });
    if (!extra.isEmpty()) {
        auto* b = new QPushButton(extra);
        connect(b, &QPushButton::clicked, this, [action] { action(); });
        layout->addWidget(b);
    }
    return row;
}

QWidget* HistoryMatchWindow::pageSetup() {
    QVBoxLayout* layout = nullptr;
    auto* page = introPage(
        "<h3>Study setup</h3>A history-match study changes uncertain values of a <b>template deck</b> and "
        "compares the simulated summary with <b>observed data</b>. Mark each uncertain value in the template "
        "with a placeholder such as <code>&lt;&lt;KMULT*120|%.6g&gt;&gt;</code> (an expression of the "
        "parameters, optionally followed by a printf format); a whole keyword block or include file can be "
        "chosen with a <i>choices</i> parameter: <code>*INCLUDE '&lt;&lt;RELPERM&gt;&gt;'</code>.",
        layout);
    auto* form = new QFormLayout;
    titleEdit = new QLineEdit;
    form->addRow("Title", titleEdit);
    form->addRow(
        "Template deck",
        browseRow(templateEdit, "Decks (*.dat *.DATA);;All files (*)", false, "Edit in Deck Editor", [this] {
            if (launcher && !templateEdit->text().isEmpty())
                launcher->openDeckEditor(resolvePath(templateEdit->text()));
        }));
    form->addRow("Observed data (CSV)",
                 browseRow(observedEdit, "CSV (*.csv);;All files (*)", false, "Open", [this] {
                     if (!observedEdit->text().isEmpty())
                         QDesktopServices::openUrl(QUrl::fromLocalFile(resolvePath(observedEdit->text())));
                 }));
    form->addRow("Work folder", browseRow(workFolderEdit, QString(), true, QString(), {}));
    workFolderEdit->setPlaceholderText("default: <study name>_hm next to the study file");
    form->addRow("Simulator",
                 browseRow(simulatorEdit, "Programs (*.exe);;All files (*)", false, QString(), {}));
    simulatorEdit->setPlaceholderText("default: zansim of this installation");
    parallelSpin = new QSpinBox;
    parallelSpin->setRange(1, 256);
    parallelSpin->setToolTip("Simultaneous simulator runs");
    const int ideal = QThread::idealThreadCount();
    // Half of the processor's threads, but at least 1: 16 threads give 8 and 4 give 2, while a
    // single thread would give 0, below the range of the box.
    parallelSpin->setValue(ideal <= 3 ? 1 : ideal / 2);
    form->addRow("Parallel runs", parallelSpin);
    threadsSpin = new QSpinBox;
    threadsSpin->setRange(1, 64);
    threadsSpin->setToolTip("Threads of each simulator run");
    form->addRow("Threads per run", threadsSpin);
    timeLimitSpin = new QDoubleSpinBox;
    timeLimitSpin->setRange(0, 10000000);
    timeLimitSpin->setDecimals(0);
    timeLimitSpin->setSuffix(" s");
    // The special text replaces the number at the minimum of the range, so 0 is shown as "no
    // limit".
    timeLimitSpin->setSpecialValueText("no limit");
    form->addRow("Time limit per run", timeLimitSpin);
    seedSpin = new QSpinBox;
    seedSpin->setRange(1, 2000000000);
    seedSpin->setToolTip(
        "Seed of the random designs; the same seed reproduces the same study (finished runs "
        "are reused)");
    seedSpin->setValue(20261006);
    form->addRow("Random seed", seedSpin);
    objectiveCombo = new QComboBox;
    objectiveCombo->addItems(
        {"Normalized (each series by its weight)", "Sum of squares (Gaussian likelihood)"});
    form->addRow("Objective", objectiveCombo);
    keepFilesCheck = new QCheckBox("Keep every output file of every run (large)");
    form->addRow("", keepFilesCheck);
    queueForm = new QueueForm("from the time limit per run", true);
    form->addRow("Run members on", queueForm);
    layout->addLayout(form);
    auto* group = new QGroupBox("Placeholders found in the template");
    auto* groupLayout = new QVBoxLayout(group);
    placeholderLabel = new QLabel;
    placeholderLabel->setWordWrap(true);
    placeholderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    groupLayout->addWidget(placeholderLabel);
    layout->addWidget(group);
    layout->addStretch();

    // The connections are made after the defaults above were set, so building the page does not
    // count as an edit.
    for (QLineEdit* e : {titleEdit, templateEdit, observedEdit, workFolderEdit, simulatorEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { markModified(); });
    // The template is looked at again when Enter is pressed or the field loses the focus, not at
    // each keystroke as with the modified mark.
    connect(templateEdit, &QLineEdit::editingFinished, this, [this] { refreshTemplateInfo(); });
    for (QSpinBox* s : {parallelSpin, threadsSpin})
        connect(s, &QSpinBox::valueChanged, this, [this] { markModified(); });
    connect(seedSpin, &QSpinBox::valueChanged, this, [this] {
        // A seed entered by the user clears fullSeed. While filling is true it is left alone, so
        // code that fills the window can set fullSeed and the spin box in either order.
        if (!filling) fullSeed = 0;
        markModified();
    });
    connect(timeLimitSpin, &QDoubleSpinBox::valueChanged, this, [this] { markModified(); });
    connect(objectiveCombo, &QComboBox::currentIndexChanged, this, [this] { markModified(); });
    connect(keepFilesCheck, &QCheckBox::toggled, this, [this] { markModified(); });
    queueForm->onChange = [this] { markModified(); };
    return page;
}

QWidget* HistoryMatchWindow::pageParams() {
    QVBoxLayout* layout = nullptr;
    auto* page = introPage(
        "<h3>Parameters</h3>Every name used in a template placeholder must be a parameter or a derived "
        "quantity. <b>continuous</b>: Low-High (Log = log scale); <b>integer</b>: Low-High; <b>values</b>: "
        "numbers separated by blanks; <b>choices</b>: texts separated by ; (substituted as text, e.g. "
        "include "
        "files). The prior is used by ES-MDA (normal: mean, sd; log-normal: median, sd of ln x; triangular: "
        "mode) and is truncated to Low-High.",
        layout);
    // Only the 'c' columns list choices; the others pass an empty list.
    paramTable =
        formTable({{"Name", 's', 110, "", {}},
                   {"Type", 'c', 100, "", {"continuous", "integer", "values", "choices"}},
                   {"Low", 'd', 75, "", {}},
                   {"High", 'd', 75, "", {}},
                   {"Log", 'b', 40, "log scale (log-uniform prior)", {}},
                   {"Initial", 's', 80, "base-case value (choices: the text); empty = prior median", {}},
                   {"Prior", 'c', 95, "", {"uniform", "normal", "log-normal", "triangular"}},
                   {"Prior a", 'd', 70, "normal: mean; log-normal: median; triangular: mode", {}},
                   {"Prior b", 'd', 70, "standard deviation (of ln x for log-normal)", {}},
                   {"Values / choices", 's', 220, "values: 0.1 0.2 0.3   choices: rp_a.inc; rp_b.inc", {}}});
    layout->addWidget(paramTable, 3);
    layout->addWidget(
        tableButtons(paramTable, "Add the template's undefined names", [this] { addUndefinedNames(); }));
    layout->addWidget(
        introLabel("<b>Derived quantities</b> (computed from the parameters, usable in placeholders, e.g. KV "
                   "= KH*0.1)"));
    derivedTable = formTable({{"Name", 's', 120, "", {}}, {"Expression", 's', 400, "", {}}});
    // Stretch 1 against 3 above: the parameter table takes three quarters of the height the two
    // tables share.
    layout->addWidget(derivedTable, 1);
    layout->addWidget(tableButtons(derivedTable, QString(), {}));
    return page;
}

QWidget* HistoryMatchWindow::pageMatch() {
    QVBoxLayout* layout = nullptr;
    auto* page = introPage(
        "<h3>Observed data &amp; matching</h3>The observed CSV has the time in days in the first column "
        "(TIME_DAYS) and one column per observed series, named like the simulator's summary columns "
        "(WBHP:PROD, WOR:P1, FOPT, FPR...). Each matched series needs a measurement error: an absolute "
        "<b>Sigma</b> and / or a <b>Relative</b> error in % of the value (combined in quadrature, at least "
        "<b>Floor</b>). An <b>Expression</b> matches a quantity computed from summary columns, e.g. water "
        "cut "
        "<code>WWR:P1/(WOR:P1+WWR:P1)</code>.",
        layout);
    observedInfoLabel = new QLabel;
    observedInfoLabel->setWordWrap(true);
    layout->addWidget(observedInfoLabel);
    matchTable = formTable({{"Series", 's', 130, "observed column", {}},
                            {"Expression", 's', 220, "optional: computed from summary columns", {}},
                            {"Sigma", 'd', 70, "absolute measurement error (1 sd), deck units", {}},
                            {"Relative %", 'd', 80, "relative error in % of the observed value", {}},
                            {"Floor", 'd', 65, "smallest standard deviation", {}},
                            {"Weight", 'd', 60, "weight of the series (default 1)", {}},
                            {"T min [d]", 'd', 70, "", {}},
                            {"T max [d]", 'd', 70, "", {}}});
    layout->addWidget(matchTable, 1);
    layout->addWidget(
        tableButtons(matchTable, "Add every observed column", [this] { addObservedColumns(); }));
    auto* form = new QFormLayout;
    forecastEdit = new QLineEdit;
    forecastEdit->setPlaceholderText(
        "e.g. FOPT WWR:PROD   (plotted for base, best and the ES-MDA posterior)");
    connect(forecastEdit, &QLineEdit::textChanged, this, [this] { markModified(); });
    form->addRow("Forecast series", forecastEdit);
    layout->addLayout(form);
    return page;
}

QWidget* HistoryMatchWindow::pageFlow() {
    QVBoxLayout* layout = nullptr;
    auto* page = introPage(
        "<h3>Workflow</h3>The stages run in order and share every run: each stage starts from what the "
        "earlier "
        "ones found. Identical decks are never simulated twice, so a study can be extended or rerun after a "
        "stop without repeating finished runs. Options are written as <code>RUNS 48 BATCH 8</code>; empty = "
        "defaults.",
        layout);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(new QLabel("Preset"));
    presetCombo = new QComboBox;
    // The order must match the cases of presetRows, because the combo's index is passed on
    // unchanged.
    presetCombo->addItems({"Recommended: tornado -> proxy -> Levenberg-Marquardt -> ES-MDA",
                           "Sensitivity: tornado + Morris + Sobol",
                           "Global optimisation: Latin hypercube -> CMA-ES -> Levenberg-Marquardt",
                           "Uncertainty only: ES-MDA"});
    presetRow->addWidget(presetCombo, 1);
    auto* use = new QPushButton("Use this workflow");
    // Choosing a preset in the combo changes nothing by itself; the stage table is replaced only
    // on this click.
    connect(use, &QPushButton::clicked, this, [this] { applyPreset(presetCombo->currentIndex()); });
    presetRow->addWidget(use);
    layout->addLayout(presetRow);
    stageTable = formTable({{"Stage", 'c', 110, "", stageNames()}, {"Options", 's', 360, "", {}}});
    // This replaces the handler set by formTable, so it has to call markModified itself. The
    // description is renewed too, because changing the stage word of the selected row does not
    // change the selection and the connection below would not fire.
    stageTable->onChange = [this] {
        markModified();
        describeStage();
    };
    connect(stageTable, &QTableWidget::itemSelectionChanged, this, [this] { describeStage(); });
    layout->addWidget(stageTable, 1);
    layout->addWidget(tableButtons(stageTable, QString(), {}));
    // Must exist before the table receives rows or a selection, because describeStage writes into
    // it.
    stageHelpLabel = new QLabel;
    stageHelpLabel->setWordWrap(true);
    stageHelpLabel->setMinimumHeight(70);
    stageHelpLabel->setStyleSheet(
        "QLabel{background:#f3f6fb;border:1px solid #d6deea;border-radius:6px;padding:8px}");
    layout->addWidget(stageHelpLabel);
    return page;
}

QWidget* HistoryMatchWindow::pageResults() {
    QVBoxLayout* layout = nullptr;
    auto* page = introPage("<h3>Run &amp; results</h3>", layout);
    auto* row = new QHBoxLayout;
    const auto button = [&](const QString& text, std::function<void()> action) {
        auto* b = new QPushButton(text);
        // The click handler holds its own copy of action. The outer lambda captures row by
        // reference and is used only while the page is built.
        connect(b, &QPushButton::clicked, this, [action] { action(); });
        row->addWidget(b);
    };
    button("Check", [this] { checkStudy(); });
    button("Run study", [this] { runStudy(); });
    button("Open report", [this] {
        const QString report = QDir(workFolder()).filePath("report.html");
        if (!workFolder().isEmpty() && QFileInfo::exists(report))
            QDesktopServices::openUrl(QUrl::fromLocalFile(report));
        else
            statusBar()->showMessage("No report yet - run the study first.", 6000);
    });
    button("Refresh", [this] { refreshResults(); });
    row->addStretch();
    layout->addLayout(row);
    resultsLabel = new QLabel;
    resultsLabel->setWordWrap(true);
    layout->addWidget(resultsLabel);
    // A plain table without onChange: it shows output, so filling it never marks the study as
    // modified.
    resultsTable = new QTableWidget;
    resultsTable->verticalHeader()->hide();
    resultsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultsTable->setAlternatingRowColors(true);
    layout->addWidget(resultsTable, 2);
    layout->addWidget(introLabel("<b>Engine log</b>"));
    engineLog = new QPlainTextEdit;
    engineLog->setReadOnly(true);
    QFont mono("Monospace", 9);
    // The hint makes Qt choose another fixed-width font where no family called "Monospace" is
    // installed.
    mono.setStyleHint(QFont::Monospace);
    engineLog->setFont(mono);
    layout->addWidget(engineLog, 2);
    return page;
}

// Discards the present study without asking, so callers that may hold unsaved edits call maybeSave
// first. An empty templatePath starts a blank study. The number of parallel runs is not reset; the
// preset below uses the value in the box.
void HistoryMatchWindow::newStudy(const QString& templatePath) {
    // The setters below send change signals; with this flag set they do not mark the study as
    // modified.
    filling = true;
    studyPath.clear();
    keptRecords.clear();
    fullSeed = 0;
    titleEdit->setText("History match");
    templateEdit->setText(templatePath);
    observedEdit->clear();
    workFolderEdit->clear();
    simulatorEdit->clear();
    threadsSpin->setValue(1);
    timeLimitSpin->setValue(0);
    objectiveCombo->setCurrentIndex(0);
    keepFilesCheck->setChecked(false);
    queueForm->setSettings({});
    paramTable->setValues({});
    derivedTable->setValues({});
    matchTable->setValues({});
    forecastEdit->clear();
    filling = false;
    // Comes after the parameter table was emptied, so the preset counts as for one parameter: with
    // 8 parallel runs the proxy stage gets "RUNS 20 BATCH 8".
    applyPreset(0);
    // Must follow applyPreset, which marks the study as modified now that filling is false again.
    modified = false;
    checkList->clear();
    // Needed because setText does not emit editingFinished, the signal that otherwise starts this
    // refresh.
    refreshTemplateInfo();
    updateTitle();
}

void HistoryMatchWindow::showPage(int index) {
    // Goes through the list rather than the stack, so the highlighted entry, the page and its
    // refresh stay in step. Out-of-range values go to the nearest page: -1 to 0 and 9 to 4.
    pageList->setCurrentRow(std::clamp(index, 0, 4));
}

void HistoryMatchWindow::updateTitle() {
    // Both texts are passed in one arg call, which replaces them in a single pass; a file name
    // that contains "%2" is therefore shown as it is.
    setWindowTitle(QString("Zan Studio History Matching - %1%2")
                       .arg(studyPath.isEmpty() ? QString("new study") : QFileInfo(studyPath).fileName(),
                            modified ? QString(" *") : QString()));
}

void HistoryMatchWindow::markModified() {
    if (filling) return;
    modified = true;
    updateTitle();
}

// True means that the caller may go on and drop the present state: nothing was changed, the save
// succeeded or the user chose to discard. Discarding does not clear the modified flag; that is
// left to what the caller does next.
bool HistoryMatchWindow::maybeSave() {
    if (!modified) return true;
    QMessageBox box(QMessageBox::Question, "History Matching", "Save the changes of this study?",
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::NoButton);
    const int answer = box.exec();
    // When saveStudy returns false the caller stops too, so the edits stay in the window.
    if (answer == QMessageBox::Save) return saveStudy(false);
    return answer == QMessageBox::Discard;
}

// In quiet mode no dialog is opened that would wait for a click. The text goes to stderr without
// its title, and "ERROR: " marks everything that is not mere information.
void HistoryMatchWindow::warn(const QString& title, const QString& text, bool information) {
    if (quiet)
        std::fprintf(stderr, "%s%s\n", information ? "" : "ERROR: ", text.toLocal8Bit().constData());
    else if (information)
        QMessageBox::information(this, title, text);
    else
        QMessageBox::warning(this, title, text);
}

void HistoryMatchWindow::closeEvent(QCloseEvent* event) {
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

// The folder that relative entries are measured from: that of the study file, else the hub's
// project folder, else the current directory. Callers get a folder even for an unsaved study.
QString HistoryMatchWindow::baseFolder() const {
    if (!studyPath.isEmpty()) return QFileInfo(studyPath).absolutePath();
    if (launcher) return launcher->currentProjectFolder();
    return QDir::currentPath();
}

QString HistoryMatchWindow::resolvePath(const QString& path) const {
    // An empty path stays empty instead of turning into the base folder, so callers can still tell
    // that nothing was entered.
    if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
    // With the base folder /proj/hm, the entry ../decks/a.dat becomes /proj/decks/a.dat.
    return QDir::cleanPath(QDir(baseFolder()).filePath(path));
}

QString HistoryMatchWindow::relativePath(const QString& path) const {
    const QString slashed = QDir::fromNativeSeparators(path);
    // Without a study file there is no folder to be relative to, so the path stays as chosen, with
    // forward slashes.
    if (studyPath.isEmpty()) return slashed;
    const QString rel = QFileInfo(studyPath).absoluteDir().relativeFilePath(path);
    // Up to two levels up stay relative: from /proj/hm, the file /proj/decks/a.dat becomes
    // ../decks/a.dat. From three levels on the full path is kept, as for /x/m.dat seen from
    // /a/b/c, which would be ../../../x/m.dat.
    if (rel.startsWith("../../..")) return slashed;
    // On Windows, relativeFilePath returns an absolute path for a file on another drive; that case
    // falls through to the full path.
    if (QDir::isRelativePath(rel)) return rel;
    return slashed;
}

// Empty when the field is blank and the study has no file yet. Callers must test for this, because
// QDir takes an empty path as the current directory.
QString HistoryMatchWindow::workFolder() const {
    const QString field = workFolderEdit->text().trimmed();
    if (!field.isEmpty()) return resolvePath(field);
    if (studyPath.isEmpty()) return QString();
    const QFileInfo study(studyPath);
    // Only the last suffix is cut off, so /proj/case.v2.hmc gives /proj/case.v2_hm.
    return study.absoluteDir().filePath(study.completeBaseName() + "_hm");
}

// Replaces all rows of the stage table. The run counts come from the number of parameter rows and
// the parallel runs at this moment and are written as plain text, so parameters added later do not
// change them until the preset is applied again.
void HistoryMatchWindow::applyPreset(int index) {
    std::vector<std::vector<QVariant>> rows;
    for (const auto& [stage, options] : presetRows(index, paramTable->rowCount(), parallelSpin->value()))
        rows.push_back({stage, options});
    stageTable->setValues(rows);
    markModified();
    // The rows were replaced, so the description is brought in line with whatever is selected now.
    describeStage();
}

void HistoryMatchWindow::describeStage() {
    const int row = selectedRow(stageTable);
    if (row < 0 || row >= stageTable->rowCount()) {
        stageHelpLabel->setText("Select a stage to see what it does and its options.");
        return;
    }
    // Column 0 holds the stage word. A word without a description leaves the label empty.
    stageHelpLabel->setText(stageDescription(stageTable->values()[row][0].toString()));
}

// Refreshes what depends on files or results each time its page is shown, since these can change
// while another page is open. The parameters page needs nothing, and a row of -1, sent when no
// entry is current, is ignored.
void HistoryMatchWindow::onPageChanged(int row) {
    switch (row) {
        case 0:
            refreshTemplateInfo();
            break;
        case 2:
            refreshObservedInfo();
            break;
        case 3:
            // Selecting the first stage makes its description appear through itemSelectionChanged.
            // A selection made earlier is kept.
            if (selectedRow(stageTable) < 0 && stageTable->rowCount() > 0) stageTable->selectRow(0);
            break;
        case 4:
            refreshResults();
            break;
        default:
            break;
    }
}

// Shows one result file from the work folder: a deck goes to the hub's model designer, anything
// else to the program the desktop has set for its type. The missing text appears in the status bar
// for 6 seconds when the file does not exist.
void HistoryMatchWindow::openOutput(const QString& name, const QString& missing, bool deck) {
    const QString folder = workFolder();
    const QString path = QDir(folder).filePath(name);
    // The folder is tested as well, because with an empty one a file of the same name in the
    // current directory would be opened.
    if (folder.isEmpty() || !QFileInfo::exists(path)) {
        statusBar()->showMessage(missing, 6000);
        return;
    }
    if (deck) {
        if (launcher) launcher->openModelDesigner(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace studio
