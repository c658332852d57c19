// The Model Designer window: construction, change tracking, title, validation list, generated deck
// text, navigation, the unit switch, form refresh and teardown.
#include "studioqt/designer_window.hpp"

#include <algorithm>
#include <cstdint>
#include <set>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRenderer.h>

#include "core/number_text.hpp"
#include "designer/deck_import.hpp"
#include "designer/example_models.hpp"
#include "studioqt/deck_editor.hpp"
#include "studioqt/designer_busy.hpp"
#include "studioqt/highlighters.hpp"
#include "studioqt/launcher_window.hpp"
#include "studioqt/recent_files.hpp"
#include "studioqt/watched_file.hpp"

namespace studio {

namespace {

// The first page of each of the seven sections.
constexpr int kFirstPage[7] = {0, 1, 3, 7, 8, 9, 10};
constexpr std::size_t kHighlightLimit = 3145728;

QString cellCountText(const BuilderModel& m) {
    std::int64_t cells = std::int64_t(m.grid.nx) * m.grid.ny * m.grid.nz;
    if (m.grid.dual != 0) cells *= 2;
    return QString("%1 cells").arg(cells);
}

QString doubledAmpersands(const char* text) {
    return QString(text).replace("&", "&&");
}

}  // namespace

BuilderWindow::BuilderWindow(LauncherWindow* launcherWindow, QWidget* parent)
    : QMainWindow(parent), launcher(launcherWindow) {
    setWindowIcon(loadIcon("model_designer"));
    watched = new WatchedFile(this);
    watched->onChange = [this] { fileChangedOnDisk(); };
    buildUi();
    // The modified mark shows from the first key typed into a field, before the field is left: the
    // fields of the pages, and the cell editors of their tables as they take the focus.
    for (QLineEdit* edit : pages->findChildren<QLineEdit*>()) marksTyping(edit);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != this || !pages->isAncestorOf(now)) return;
        auto* edit = qobject_cast<QLineEdit*>(now);
        if (!edit && qobject_cast<QAbstractSpinBox*>(now)) edit = now->findChild<QLineEdit*>();
        if (edit) marksTyping(edit);
    });
    refreshForms();
    refreshValidation();
    deckStale = true;
    if (tabs->currentWidget() == deckView) refreshDeckText();
    updateTitle();
    resetHistory();
    // 1560 x 980 where the screen has room; on a smaller screen the window fits its free area.
    QSize size(1560, 980);
    if (const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect free = shown->availableGeometry();
        size = size.boundedTo(QSize(free.width() * 95 / 100, free.height() * 90 / 100));
    }
    resize(size.expandedTo(minimumSizeHint()));
    // The first preview is built once the window has appeared, unless one has been started since (a
    // deck opened at once): a request during that build would only mark the new preview stale.
    QTimer::singleShot(400, this, [this] {
        if (previewStale) updatePreview();
    });
}

QTemporaryDir& BuilderWindow::privateFolder() {
    // QTemporaryDir makes the folder with mode 0700 under a name nobody can guess; an earlier
    // failure is tried again.
    if (!workFolder || !workFolder->isValid())
        workFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/zanstudio-XXXXXX");
    return *workFolder;
}

BuilderWindow::~BuilderWindow() {
    // The field with the focus loses it now, while the window is whole: its focus-out handlers
    // (editing finished) would otherwise run on a window half taken down. Nothing is stored then.
    loading = true;
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    disconnect(qApp, nullptr, this, nullptr);
    // The renderer leaves the render window before either goes, so VTK never draws a dead scene.
    if (previewRenderer && previewWindow) previewWindow->RemoveRenderer(previewRenderer);
    previewRenderer = nullptr;
}

void BuilderWindow::closeEvent(QCloseEvent* event) {
    // A window that is busy keeps running its task; closing waits for it.
    if (busyTaskRunning()) {
        event->ignore();
        return;
    }
    storeFocusField();
    if (changed) {
        // No default button: Return alone neither saves nor discards the work.
        QMessageBox box(QMessageBox::Question, "Model Designer", "Save the changes to the model?",
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        const int answer = box.exec();
        // A save that is cancelled or fails keeps the window open and the model modified.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !saveDeck(false))) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void BuilderWindow::buildUi() {
    pages = new QStackedWidget;
    wellsPage = std::make_unique<WellsPage>(*this);
    schedulePage = std::make_unique<SchedulePage>(*this);
    casePage = std::make_unique<CasePage>(*this);
    solverPage = std::make_unique<SolverPage>(*this);
    chemicalPage = std::make_unique<ChemicalPage>(*this);
    thermalPage = std::make_unique<ThermalPage>(*this);
    rockPage = std::make_unique<RockPage>(*this);
    textPage = std::make_unique<TextPage>(*this);
    initialPage = std::make_unique<InitialPage>(*this);
    geochemistryPage = std::make_unique<GeochemistryPage>(*this);
    gridPage = std::make_unique<GridPage>(*this);
    fluidPage = std::make_unique<FluidPage>(*this);
    saturationPage = std::make_unique<SaturationPage>(*this);
    QWidget* built[13] = {
        wrapPage("Case Setup", "Case identification and units", casePage->build()),
        wrapPage("Grid and geometry",
                 "Cartesian corner geometry built from the cell sizes; layer numbering from the top (*KDIR "
                 "*DOWN) or the bottom (*KDIR *UP)",
                 gridPage->build()),
        wrapPage("Rock properties",
                 "Porosity, permeability, compressibility (matrix values for dual porosity)",
                 rockPage->build()),
        wrapPage("Fluid model", "Component model, PVT and water properties", fluidPage->build()),
        wrapPage("Thermal", "Hot water and steam processes", thermalPage->build()),
        wrapPage("Chemical EOR", "Polymer, surfactant, alkaline (ASP)", chemicalPage->build()),
        wrapPage("Geochemistry",
                 "Carbonate / sandstone chemistry, ion exchange, mineral reactions, low-salinity effects",
                 geochemistryPage->build()),
        wrapPage("Saturation Functions",
                 "Relative permeability and capillary pressure per region (*RPT), EOR rock-fluid data",
                 saturationPage->build()),
        wrapPage("Initialization", "Pressure, saturations, temperature and pore-water chemistry at t = 0",
                 initialPage->build()),
        wrapPage("Solver Controls", "Time stepping, Newton and linear solver controls", solverPage->build()),
        wrapPage("Wells", "Well locations, perforations and completion data", wellsPage->build()),
        wrapPage("Schedule", "Well controls per period and report times", schedulePage->build()),
        wrapPage("Additional keywords", "Free deck text per section", textPage->build())};
    for (QWidget* page : built) pages->addWidget(page);

    sectionTree = new QTreeWidget;
    sectionTree->setHeaderHidden(true);
    sectionTree->setMinimumWidth(210);
    const std::vector<std::pair<QString, int>> children[7] = {
        {{"Additional keywords", 12}},
        {{"Grid and geometry", 1}, {"Rock properties", 2}},
        {{"Fluid model", 3}, {"Thermal", 4}, {"Chemical EOR", 5}, {"Geochemistry", 6}},
        {},
        {},
        {},
        {{"Wells", 10}, {"Schedule", 11}}};
    for (int s = 0; s < 7; ++s) {
        auto* item = new QTreeWidgetItem(sectionTree, {sectionTitle(s)});
        QFont bold = item->font(0);
        bold.setWeight(QFont::Bold);
        item->setFont(0, bold);
        item->setData(0, Qt::UserRole, kFirstPage[s]);
        for (const auto& [name, page] : children[s]) {
            auto* child = new QTreeWidgetItem(item, {name});
            child->setData(0, Qt::UserRole, page);
        }
        sectionItems.push_back(item);
    }
    sectionTree->expandAll();
    // Wide enough for the longest label, bold with its kept-as-text mark, icon and indentation.
    int widest = 0;
    for (QTreeWidgetItemIterator it(sectionTree); *it; ++it) {
        const QFontMetrics metrics((*it)->font(0));
        const int depth = (*it)->parent() ? 2 : 1;
        widest = std::max(widest, metrics.horizontalAdvance((*it)->text(0) + "  (text)") +
                                      depth * sectionTree->indentation() +
                                      sectionTree->style()->pixelMetric(QStyle::PM_SmallIconSize) + 8);
    }
    sectionTree->setMinimumWidth(std::max(210, widest + 32));
    sectionTree->setTextElideMode(Qt::ElideNone);
    buildFileActions();

    validationList = new QListWidget;
    connect(validationList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QVariant data = item->data(Qt::UserRole);
        const int section = data.isValid() ? data.toInt() : 0;
        if (section >= 0 && section < 7) showPage(kFirstPage[section]);
    });
    auto* validationPanel = new QWidget;
    auto* validationLayout = new QVBoxLayout(validationPanel);
    validationLayout->setContentsMargins(4, 2, 4, 4);
    validationLayout->addWidget(new QLabel(
        "<b>Validation</b> <span style='color:#666'>(double-click a message to open its section)</span>"));
    validationLayout->addWidget(validationList);

    tabs = new QTabWidget;
    tabs->addTab(previewPanel(), "3D preview");
    deckView = new QPlainTextEdit;
    deckView->setReadOnly(true);
    deckView->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("Consolas", 9);
    mono.setStyleHint(QFont::Monospace);
    deckView->setFont(mono);
    deckHighlighter = new DeckHighlighter(deckView->document());
    tabs->addTab(deckView, "Deck (generated)");
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });

    deckTimer = new QTimer(this);
    deckTimer->setSingleShot(true);
    deckTimer->setInterval(350);
    connect(deckTimer, &QTimer::timeout, this, [this] { deckChanged(); });

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(sectionTree);
    split->addWidget(pages);
    split->addWidget(tabs);
    // The forms take the larger share of a narrow screen: the wells and schedule tables need it.
    split->setStretchFactor(1, 4);
    split->setStretchFactor(2, 3);
    split->setSizes({sectionTree->minimumWidth(), 760, 580});
    auto* outer = new QSplitter(Qt::Vertical);
    outer->addWidget(split);
    outer->addWidget(validationPanel);
    outer->setSizes({780, 170});
    setCentralWidget(outer);

    connect(sectionTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
                if (item) showPage(item->data(0, Qt::UserRole).toInt());
            });
    sectionTree->setCurrentItem(sectionItems[0]);
}

void BuilderWindow::buildFileActions() {
    QStyle* st = style();
    // An action with its tooltip; one with a shortcut names it after the tooltip: "text  (F7)".
    auto action = [this](const QIcon& icon, const QString& text, const QKeySequence& key,
                         const QString& tooltip, auto slot) {
        auto* a = new QAction(icon, text, this);
        if (!key.isEmpty()) a->setShortcut(key);
        if (!tooltip.isEmpty())
            a->setToolTip(key.isEmpty() ? tooltip
                                        : tooltip + "  (" + key.toString(QKeySequence::NativeText) + ")");
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    auto* designerBar = addToolBar("Model Designer");
    designerBar->setObjectName("designerToolBar");
    designerBar->setIconSize(QSize(20, 20));
    designerBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* examples = new QMenu("New from example", this);
    for (const std::string& name : exampleNames()) {
        const QString text = QString::fromStdString(name);
        connect(examples->addAction(text), &QAction::triggered, this, [this, text] { newModel(text); });
    }
    auto* newButton = new QToolButton;
    newButton->setText("New");
    newButton->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    newButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newButton->setPopupMode(QToolButton::InstantPopup);
    newButton->setMenu(examples);
    designerBar->addWidget(newButton);
    QAction* open = action(st->standardIcon(QStyle::SP_DialogOpenButton), "Open", QKeySequence::Open,
                           "Open a deck (any Zan Suite deck is imported)", [this] { openDeck(); });
    QAction* saveAction = action(st->standardIcon(QStyle::SP_DialogSaveButton), "Save", QKeySequence::Save,
                                 "Write the model as a deck", [this] { saveDeck(false); });
    // Undo and redo of the model; inside a field being typed into, the field's own undo goes first.
    undoAction = action(st->standardIcon(QStyle::SP_ArrowBack), "Undo", QKeySequence::Undo,
                        "Undo the last change of the model", [this] { undo(); });
    redoAction = action(st->standardIcon(QStyle::SP_ArrowForward), "Redo", QKeySequence::Redo,
                        "Redo the change undone last", [this] { redo(); });
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key : {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")})
        if (!redoKeys.contains(key)) redoKeys << key;
    redoAction->setShortcuts(redoKeys);
    designerBar->addAction(open);
    designerBar->addAction(saveAction);
    designerBar->addAction(undoAction);
    designerBar->addAction(redoAction);
    designerBar->addSeparator();
    for (int s = 0; s < 7; ++s) {
        QAction* section = action(statusIcon(0), doubledAmpersands(sectionTitle(s)), QKeySequence(),
                                  QString(), [this, s] { showPage(kFirstPage[s]); });
        designerBar->addAction(section);
        sectionActions.push_back(section);
    }

    addToolBarBreak(Qt::TopToolBarArea);
    auto* actionsBar = addToolBar("Actions");
    actionsBar->setObjectName("actionsToolBar");
    actionsBar->setIconSize(QSize(22, 22));
    actionsBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QList<QAction*> tools = {
        action(statusIcon(0), "Check with simulator", QKeySequence(Qt::Key_F7),
               "Validate the deck with zansim's own deck reader", [this] { checkWithSimulator(); }),
        action(loadIcon("viewer3d"), "Update 3D preview", QKeySequence(Qt::Key_F8), "Rebuild the 3D preview",
               [this] {
                   storeFocusField();
                   updatePreview();
                   tabs->setCurrentIndex(0);
               }),
        action(loadIcon("deck_editor"), "Deck Editor", QKeySequence(), "Open the generated deck as text",
               [this] { openDeckEditor(); }),
        action(loadIcon("simulator"), "Run", QKeySequence(Qt::Key_F5), "Save and run the model with zansim",
               [this] { runModel(); })};
    actionsBar->addActions(tools);

    QAction* exportAction = action(QIcon(), "Export as ZANL study...", QKeySequence(),
                                   "Write the model in the Zan Suite study language (.zanl); translating it "
                                   "gives this deck back exactly",
                                   [this] { exportStudy(); });
    // Desktops without a Save As binding (plain X11) get the common Ctrl+Shift+S.
    const QKeySequence saveAsKey =
        QKeySequence::keyBindings(QKeySequence::SaveAs).value(0, QKeySequence("Ctrl+Shift+S"));
    QAction* saveAs = action(QIcon(), "Save as...", saveAsKey, QString(), [this] { saveDeck(true); });
    addAction(saveAs);  // the shortcut works wherever the focus is

    QMenu* file = menuBar()->addMenu("&File");
    file->addMenu(examples);
    file->addAction(open);
    file->addMenu(recentFilesMenu(this, {"*.dat", "*.zanl", "*.data"}, [this](const QString& path) {
        if (maybeSave()) importDeckFile(path);
    }));
    file->addActions({saveAction, saveAs, exportAction});
    file->addSeparator();
    file->addAction(
        action(QIcon(), "Close", QKeySequence(QKeySequence::Close), QString(), [this] { close(); }));
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addActions({undoAction, redoAction});
    menuBar()
        ->addMenu("&Sections")
        ->addActions(QList<QAction*>(sectionActions.begin(), sectionActions.end()));
    menuBar()->addMenu("&Tools")->addActions(tools);
}

void BuilderWindow::tabChanged(int index) {
    if (index == 0 && previewStale) updatePreview();
    if (tabs->widget(index) == deckView && deckStale) refreshDeckText();
}

void BuilderWindow::markChanged() {
    if (loading) return;
    changed = true;
    previewStale = true;
    updateVisibility();
    cellCountLabel->setText(cellCountText(model));
    refreshValidation();
    deckTimer->start();
    noteChangeForHistory();
    updateTitle();
}

void BuilderWindow::marksTyping(QLineEdit* edit) {
    if (edit->property("zanMarksTyping").toBool()) return;
    edit->setProperty("zanMarksTyping", true);
    connect(edit, &QLineEdit::textEdited, this, [this] {
        if (loading) return;
        if (undoAction) undoAction->setEnabled(true);  // undo takes the typed value back first
        if (changed) return;
        changed = true;
        updateTitle();
    });
}

namespace {

// A table as messages name it: its accessible name, else the title of its group box without the
// details in parentheses.
QString tableName(const QWidget* table) {
    if (!table->accessibleName().isEmpty()) return table->accessibleName();
    for (const QWidget* up = table->parentWidget(); up; up = up->parentWidget())
        if (const auto* group = qobject_cast<const QGroupBox*>(up)) {
            const QString title = group->title();
            const qsizetype details = title.indexOf(" (");
            return details < 0 ? title : title.left(details);
        }
    return "a table";
}

QString quoted(const QString& text) {
    return QString::fromStdString(zan::quotedExcerpt(text.toStdString(), 40));
}

}  // namespace

std::optional<BuilderWindow::RejectedInput> BuilderWindow::firstRejectedInput() const {
    // A field the page does not show or use (hidden, disabled) holds nothing the deck is written from.
    if (!pages) return std::nullopt;
    for (int page = 0; page < pages->count(); ++page) {
        QWidget* body = pages->widget(page);
        for (QWidget* field : body->findChildren<QWidget*>()) {
            if (!field->property("zanRejected").toBool() || !field->isEnabled() || !field->isVisibleTo(body))
                continue;
            auto* grid = dynamic_cast<GridTable*>(field);
            QTableWidgetItem* cell = grid ? grid->unreadableItem() : nullptr;
            const auto* edit = qobject_cast<const QLineEdit*>(field);
            if (!cell && !edit) continue;
            RejectedInput found{page, field, grid, cell, {}};
            if (cell) {
                const QTableWidgetItem* header = grid->horizontalHeaderItem(cell->column());
                found.message =
                    "A table cell holds text that is not a number (shown red): " + tableName(grid) +
                    ", column \"" + (header ? header->text() : QString::number(cell->column() + 1)) +
                    "\", row " + QString::number(cell->row() + 1) + ": " + quoted(cell->text());
            } else {
                found.message =
                    "A field holds text that is not a list of numbers (shown red): " + quoted(edit->text());
            }
            return found;
        }
    }
    return std::nullopt;
}

bool BuilderWindow::commitEdits() {
    storeFocusField();
    // A field or table cell whose text is not a value (shown red) keeps the model's earlier value:
    // nothing is written or run from the model until the text is corrected.
    const std::optional<RejectedInput> rejected = firstRejectedInput();
    if (!rejected) return true;
    lastSaveNote = rejected->message + "; correct it first";
    showPage(rejected->page);
    if (rejected->cell) {  // the cell current but not selected, so that its red shows
        rejected->grid->clearSelection();
        rejected->grid->setCurrentCell(rejected->cell->row(), rejected->cell->column(),
                                       QItemSelectionModel::NoUpdate);
        rejected->grid->scrollToItem(rejected->cell);
    }
    rejected->field->setFocus();
    statusBar()->showMessage(lastSaveNote, 10000);
    if (!quiet) QMessageBox::warning(this, "Model Designer", lastSaveNote);
    return false;
}

void BuilderWindow::storeFocusField() {
    QWidget* focus = focusWidget();  // this window's focus field, whether or not the window is active
    if (!focus) return;
    // A cell being edited in a table: its editor is a child of the table's viewport.
    for (QWidget* editor = focus; editor && editor != this; editor = editor->parentWidget()) {
        auto* view = editor->parentWidget()
                         ? qobject_cast<QAbstractItemView*>(editor->parentWidget()->parentWidget())
                         : nullptr;
        if (view && editor->parentWidget() == view->viewport()) {
            QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
            return;
        }
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus->parentWidget()))
        spin->interpretText();
    else if (auto* box = qobject_cast<QAbstractSpinBox*>(focus))
        box->interpretText();
    else if (auto* edit = qobject_cast<QLineEdit*>(focus); edit && !edit->isReadOnly())
        emit edit->editingFinished();
}

void BuilderWindow::updateTitle() {
    const QString name =
        currentPath.isEmpty() ? QString::fromStdString(model.title) : QFileInfo(currentPath).fileName();
    setWindowTitle(QString("Zan Studio Model Designer - %1%2").arg(name, changed ? " *" : ""));
}

QString BuilderWindow::deckTitle() const {
    return (currentPath.isEmpty() ? QString("model.dat") : QFileInfo(currentPath).fileName()) +
           " (generated deck)";
}

void BuilderWindow::deckChanged() {
    deckStale = true;
    if (tabs && tabs->currentWidget() == deckView) refreshDeckText();
}

void BuilderWindow::refreshDeckText() {
    const int scroll = deckView->verticalScrollBar()->value();
    const std::string deck = model.toDeck();
    if (deckHighlighter)
        deckHighlighter->setDocument(deck.size() <= kHighlightLimit ? deckView->document() : nullptr);
    deckView->setPlainText(QString::fromStdString(deck));
    deckView->verticalScrollBar()->setValue(scroll);
    deckStale = false;
}

void BuilderWindow::refreshValidation() {
    auto issues = model.validate();
    // What the forms hold but the model does not yet: a field or cell typed as no number.
    if (const std::optional<RejectedInput> rejected = firstRejectedInput())
        issues.insert(issues.begin(),
                      {sectionOfPage(rejected->page), 2,
                       rejected->message.toStdString() + " (the model keeps its earlier value)"});
    int worst[7] = {0, 0, 0, 0, 0, 0, 0};
    validationList->clear();
    for (const auto& issue : issues) {
        const int s = issue.severity == 2 ? 2 : issue.severity == 1 ? 1 : 0;
        if (issue.section >= 0 && issue.section < 7) worst[issue.section] = std::max(worst[issue.section], s);
        auto* item = new QListWidgetItem(
            statusIcon(s),
            QString("[%1]  %2").arg(sectionTitle(issue.section), QString::fromStdString(issue.message)));
        item->setData(Qt::UserRole, issue.section);
        validationList->addItem(item);
    }
    if (issues.empty())
        validationList->addItem(new QListWidgetItem(
            statusIcon(0),
            "No problems found. Use 'Check with simulator' (F7) for a full check by zansim's deck reader."));
    for (int i = 0; i < 7; ++i) {
        const bool kept = !model.raw[i].empty();
        const QString title = QString(sectionTitle(i)) + (kept ? "  (text)" : "");
        sectionItems[i]->setIcon(0, statusIcon(worst[i]));
        sectionItems[i]->setText(0, title);
        sectionItems[i]->setToolTip(
            0, kept ? "Kept as imported deck text: edit it on the Additional keywords page" : QString());
        sectionActions[i]->setIcon(statusIcon(worst[i]));
        sectionActions[i]->setText(QString(title).replace("&", "&&"));
    }
    showKeptPages();
}

bool BuilderWindow::pageKept(int page) const {
    const int section = sectionOfPage(page);
    return section >= 0 && !model.raw[static_cast<std::size_t>(section)].empty();
}

void BuilderWindow::showKeptPages() {
    emptiedPages.resize(pageBodies.size(), false);
    const bool wasLoading = loading;
    loading = true;
    bool givenBack = false;
    for (std::size_t page = 0; page < pageBodies.size(); ++page) {
        const bool kept = pageKept(static_cast<int>(page));
        pageBodies[page]->setEnabled(!kept);
        pageNotices[page]->setVisible(kept);
        if (kept) {
            pageNoticeTexts[page]->setText(
                QString("<b>Kept as text</b>: edit it on the <i>Additional keywords</i> page. The deck "
                        "writes %1 from the imported text, not from these forms, so they are read-only "
                        "and show no values.")
                    .arg(QString(sectionTitle(sectionOfPage(static_cast<int>(page)))).toHtmlEscaped()));
            showNoValues(pageBodies[page], "kept as text");
            emptiedPages[page] = true;
        } else if (emptiedPages[page]) {
            endNoValues(pageBodies[page]);
            emptiedPages[page] = false;
            givenBack = true;
        }
    }
    for (UnusedGroup& g : unusedGroups) {
        if (pageKept(g.page)) {
            g.emptied = false;  // emptied with its page
            continue;
        }
        const bool unused = g.unused();
        g.group->setEnabled(!unused);
        if (unused) {
            showNoValues(g.group, g.placeholder);
            g.emptied = true;
        } else if (g.emptied) {
            endNoValues(g.group);
            g.emptied = false;
            givenBack = true;
        }
    }
    loading = wasLoading;
    // Fields given back show the model's values again (this refresh empties no page of its own).
    if (givenBack) refreshForms();
}

int BuilderWindow::sectionOfPage(int page) {
    constexpr int kSection[13] = {0, 1, 1, 2, 2, 2, 2, 3, 4, 5, 6, 6, -1};
    return page >= 0 && page < 13 ? kSection[page] : -1;
}

void BuilderWindow::showPage(int page) {
    if (page < 0 || page > 12) return;
    pages->setCurrentIndex(page);
    // The user's chosen item stays when it carries the page; otherwise the first item that does.
    QTreeWidgetItem* current = sectionTree->currentItem();
    if (current && current->data(0, Qt::UserRole).toInt() == page) return;
    for (QTreeWidgetItemIterator it(sectionTree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == page) {
            const QSignalBlocker block(sectionTree);
            sectionTree->setCurrentItem(*it);
            return;
        }
    }
}

void BuilderWindow::showDeckTab() {
    tabs->setCurrentIndex(1);
}

DeckEditor* BuilderWindow::openDeckEditor() {
    if (!commitEdits()) return nullptr;
    // The Deck Editor edits the saved file itself; a model without a file or with unsaved changes is
    // saved first, or handed over as a copy whose edits never reach the model or its file.
    bool saved = !changed && !currentPath.isEmpty();
    if (!saved && !quiet) {
        QMessageBox box(QMessageBox::Question, "Deck Editor",
                        currentPath.isEmpty()
                            ? "The model has no file yet. Save it and edit the saved deck, or edit a copy "
                              "of the generated deck (its edits do not change the model)?"
                            : "The model has unsaved changes. Save them and edit the saved deck, or edit "
                              "a copy of the generated deck (its edits do not change the model or its file)?",
                        QMessageBox::Cancel, this);
        QPushButton* saveFirst = box.addButton("Save and edit the file", QMessageBox::AcceptRole);
        QPushButton* copy = box.addButton("Edit a copy", QMessageBox::ActionRole);
        box.setDefaultButton(saveFirst);
        box.exec();
        if (box.clickedButton() == saveFirst) {
            if (!saveDeck(false)) return nullptr;
            saved = true;
        } else if (box.clickedButton() != copy) {
            return nullptr;
        }
    }
    DeckEditor* editor = nullptr;
    if (saved && launcher) {
        editor = launcher->openDeckEditor(currentPath);
    } else {
        editor = new DeckEditor(launcher);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
        if (saved) editor->openFile(currentPath);
    }
    if (!saved) {
        const QString name = currentPath.isEmpty() ? QString::fromStdString(model.title) + ".dat"
                                                   : QFileInfo(currentPath).fileName();
        editor->setDeckText(QString::fromStdString(model.toDeck()), name);
        editor->setProperty("copyOf", name);
        editor->updateTitle();
        editor->statusBar()->showMessage(
            "A copy of the Model Designer's generated deck: saving it writes a file of its own", 15000);
    }
    return editor;
}

void BuilderWindow::newModel() {
    model = BuilderModel();
    currentPath.clear();
    watched->clear();
    importedOriginal.clear();
    changed = false;
    refreshForms();
    refreshValidation();
    updateTitle();
    refreshDeckText();
    resetHistory();
}

namespace {

// What writing the designer's deck `deck` over `original` (the bytes of an imported deck) changes in
// it. A comment line of the original that the new deck has too (the description, comments inside
// sections kept as text or free keyword text) is kept.
QStringList rewriteChanges(const QByteArray& original, const std::string& deck) {
    auto isComment = [](const QByteArray& line) { return line.startsWith("**") || line.startsWith("--"); };
    std::multiset<QByteArray> written;
    for (const QByteArray& raw : QByteArray::fromStdString(deck).split('\n'))
        if (const QByteArray line = raw.trimmed(); isComment(line)) written.insert(line);
    int dropped = 0, kept = 0, includes = 0;
    for (const QByteArray& raw : original.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (isComment(line)) {
            const auto it = written.find(line);
            if (it != written.end()) {
                written.erase(it);
                ++kept;
            } else {
                ++dropped;
            }
        }
        const QByteArray upper = line.toUpper();
        if (upper.startsWith("*INCLUDE") || upper.startsWith("INCLUDE")) ++includes;
    }
    QStringList changes;
    if (dropped > 0)
        changes << QString("%1 of its %2 comment line(s) are dropped (%3 kept)")
                       .arg(dropped)
                       .arg(dropped + kept)
                       .arg(kept);
    if (includes > 0)
        changes << QString("its %1 *INCLUDE file(s) are written into the deck (the files stay as they are)")
                       .arg(includes);
    changes << "the statements are written in the designer's order and layout, numbers in their shortest "
               "exact form"
            << "the designer's model line (**#ZANSTUDIO) is added, so that the deck reopens in the forms";
    return changes;
}

// A free name beside `path` for a copy of the original: NAME.orig, else NAME.orig.1, NAME.orig.2, ...
QString backupName(const QString& path) {
    QString name = path + ".orig";
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = path + ".orig." + QString::number(n);
    return name;
}

}  // namespace

bool BuilderWindow::save(const QString& path) {
    if (!commitEdits()) return false;
    // Another window or program changed the file since this window read or wrote it: never
    // overwritten without asking (and never in quiet mode).
    if (QFileInfo(path).absoluteFilePath() == watched->path() && watched->changedOnDisk()) {
        lastSaveNote = QFileInfo(path).fileName() + " was changed on disk since this window read it";
        if (quiet) return false;
        askingAboutFile = true;
        const ChangedFileChoice choice = askBeforeOverwriting(this, path);
        askingAboutFile = false;
        if (choice == ChangedFileChoice::Cancel) return false;
        if (choice == ChangedFileChoice::Reload) {
            changed = false;
            importDeckFile(path);
            return false;
        }
    }
    // The first save over an imported deck replaces the user's own text by the designer's rewrite:
    // it says what changes and keeps the original beside it.
    const bool overOriginal = !importedOriginal.isEmpty() && QFileInfo::exists(path) &&
                              QFileInfo(path).canonicalFilePath() == importedOriginal;
    // References to files in the deck's folder tree are written relative to the deck; the window's
    // model keeps them as they are.
    BuilderModel copy = model;
    copy.rebaseFileReferences("", QFileInfo(path).absolutePath().toStdString());
    const std::string deck = copy.toDeck();
    QString backup;
    if (overOriginal) {
        QFile original(path);
        const QByteArray bytes = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
        backup = backupName(path);
        QString text = "Saving rewrites " + QFileInfo(path).fileName() + " as a Zan Studio deck:\n";
        for (const QString& change : rewriteChanges(bytes, deck)) text += "  - " + change + "\n";
        text += "\nThe original is kept as " + QFileInfo(backup).fileName() + ".";
        lastSaveNote = text;
        if (!quiet && QMessageBox::question(this, "Save", text, QMessageBox::Save | QMessageBox::Cancel) !=
                          QMessageBox::Save)
            return false;
        if (!QFile::copy(path, backup)) {
            lastSaveNote = "Cannot keep the original as " + backup + ": nothing was written.";
            if (!quiet) QMessageBox::warning(this, "Save", lastSaveNote);
            return false;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(deck.data(), static_cast<qint64>(deck.size())) != static_cast<qint64>(deck.size()) ||
        !file.commit()) {
        // The old file stays as it was: QSaveFile replaces it only on a complete commit.
        if (!quiet) QMessageBox::warning(this, "Save", "Cannot write " + path + ": " + file.errorString());
        return false;
    }
    currentPath = path;
    watched->track(path);
    noteRecentFile(path);
    changed = false;
    flushHistory();
    historySaved = static_cast<std::ptrdiff_t>(historyAt);
    if (overOriginal) importedOriginal.clear();
    updateTitle();
    if (launcher) launcher->refreshFiles();
    statusBar()->showMessage(
        "Saved " + QFileInfo(path).fileName() +
            (backup.isEmpty() ? QString()
                              : " (the original is kept as " + QFileInfo(backup).fileName() + ")"),
        overOriginal ? 10000 : 4000);
    return true;
}

void BuilderWindow::unitSystemChosen(const QString& entry) {
    if (loading) return;
    const std::string target = entry.section(' ', 0, 0).toStdString();
    const std::optional<ModelUnits> system = parseChoice<ModelUnits>(target);
    if (!system || *system == model.units) return;
    QMessageBox box(
        QMessageBox::Question, "Unit system",
        QString("Change the unit system from %1 to %2.\n\nConvert: every value is converted (pressures, "
                "lengths, rates, temperatures, ...), the case stays the same. In free keyword text "
                "(Additional keywords boxes) every keyword whose unit the deck reader knows is converted "
                "(*DTOP, *RSVD, *PVTO, ...); free text with other values in units is named and nothing "
                "is converted.\nRelabel only: the numbers are kept and read in the new units.")
            .arg(QString(word(model.units)), QString::fromStdString(target)),
        QMessageBox::Cancel, this);
    QPushButton* convert = box.addButton("Convert", QMessageBox::AcceptRole);
    QPushButton* relabel = box.addButton("Relabel only", QMessageBox::DestructiveRole);
    box.setDefaultButton(convert);
    box.exec();
    if (box.clickedButton() == convert) {
        std::vector<std::string> notes;
        std::string error;
        if (!model.convertUnits(target, notes, error)) {
            // Nothing changed: the combo box shows the model's system again, the model stays clean.
            QMessageBox::warning(this, "Unit system", QString::fromStdString(error));
            refreshForms();
            return;
        }
        refreshForms();
        markChanged();
        if (!notes.empty()) {
            QString text = "Converted to " + QString::fromStdString(target) + ".<br><br>";
            for (const std::string& note : notes)
                text += "• " + QString::fromStdString(note).toHtmlEscaped() + "<br>";
            QMessageBox info(QMessageBox::Information, "Unit system", text, QMessageBox::Ok, this);
            info.setTextFormat(Qt::RichText);
            info.exec();
        }
        return;
    }
    if (box.clickedButton() != relabel) {
        // Cancelled: the combo box shows the model's system again and nothing is marked modified.
        refreshForms();
        return;
    }
    model.relabelUnits(*system);
    refreshForms();
    markChanged();
}

void BuilderWindow::useFormsFor(int section) {
    const QString title = QString(sectionTitle(section));
    const SectionInForms forms = sectionIntoForms(model, section, currentPath.toStdString());
    if (!forms.inForms) {
        // Nothing is replaced: the forms cannot hold the section without loss.
        QString text = "<p><b>" + title.toHtmlEscaped() +
                       "</b> stays kept as text: its forms cannot hold it without loss.</p>"
                       "<p>The forms would lose:</p><ul>";
        const std::size_t shown = std::min<std::size_t>(forms.lost.size(), 12);
        for (std::size_t i = 0; i < shown; ++i)
            text += "<li>" + QString::fromStdString(forms.lost[i]).toHtmlEscaped() + "</li>";
        if (forms.lost.size() > shown)
            text += QString("<li>... and %1 more</li>").arg(forms.lost.size() - shown);
        text += "</ul><p>Edit the text on this page (or keep it as it is): the section runs as written.</p>";
        lastUseFormsNote = QString::fromStdString([&] {
            std::string all;
            for (const std::string& line : forms.lost) all += line + "\n";
            return all;
        }());
        if (quiet) return;
        QMessageBox box(QMessageBox::Warning, "Use the forms", text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::RichText);
        box.exec();
        return;
    }
    lastUseFormsNote.clear();
    const std::size_t free = static_cast<std::size_t>(
        std::count(forms.model.extra[static_cast<std::size_t>(section)].begin(),
                   forms.model.extra[static_cast<std::size_t>(section)].end(), '\n'));
    QString text = "The forms reproduce every statement of " + title +
                   ": the section text will be replaced by the forms, which show the values read from it";
    if (free > 0) text += QString(" (%1 statement(s) without a form stay as additional keywords)").arg(free);
    text += ". Continue?";
    if (!quiet && QMessageBox::question(this, "Use the forms", text, QMessageBox::Yes | QMessageBox::No) !=
                      QMessageBox::Yes)
        return;
    model = forms.model;
    refreshForms();
    markChanged();
}

void BuilderWindow::fileChangedOnDisk() {
    if (currentPath.isEmpty() || askingAboutFile || opening) return;
    if (changed || quiet) {
        statusBar()->showMessage(
            QFileInfo(currentPath).fileName() + " was changed on disk: saving will ask before overwriting it",
            10000);
        return;
    }
    askingAboutFile = true;
    const bool reload = offerReload(this, currentPath);
    askingAboutFile = false;
    if (reload && !changed) importDeckFile(currentPath);
}

QString BuilderWindow::dialogFolder() const {
    return fileDialogFolder(currentPath, launcher ? launcher->currentProjectFolder() : QString());
}

void BuilderWindow::gridSizeChanged() {
    const std::pair<std::vector<double>*, int> lists[] = {
        {&model.grid.di, model.grid.nx}, {&model.grid.dj, model.grid.ny}, {&model.grid.dk, model.grid.nz}};
    for (const auto& [sizes, n] : lists) {
        const double fill = sizes->empty() ? 10.0 : sizes->back();
        sizes->resize(static_cast<std::size_t>(n), fill);
    }
    refreshForms();
}

void BuilderWindow::refreshForms() {
    const bool wasLoading = loading;
    loading = true;
    for (const auto& refresh : refreshers) refresh();
    saturationPage->refresh();
    fluidPage->refresh();
    geochemistryPage->refresh();
    gridPage->refresh();
    wellsPage->refresh();
    schedulePage->refresh();
    casePage->refresh();
    solverPage->refresh();
    chemicalPage->refresh();
    thermalPage->refresh();
    rockPage->refresh();
    textPage->refresh();
    initialPage->refresh();
    updateVisibility();
    cellCountLabel->setText(cellCountText(model));
    loading = wasLoading;
    showKeptPages();
}

}  // namespace studio
