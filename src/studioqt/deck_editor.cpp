#include "studioqt/deck_editor.hpp"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "deck/keyword_rows.hpp"
#include "deck/keyword_sets.hpp"
#include "deckcheck/deck_check.hpp"
#include "studioqt/code_editor.hpp"
#include "studioqt/deck_preview.hpp"
#include "studioqt/highlighters.hpp"
#include "studioqt/keyword_catalogue.hpp"
#include "studioqt/launcher_window.hpp"
#include "studioqt/recent_files.hpp"
#include "studioqt/watched_file.hpp"
#include "studioqt/widgets.hpp"
#include "zanl/translator.hpp"

namespace studio {

namespace {

constexpr int kOutlineLines = 200000;
constexpr qint64 kLargeDeck = 20000000;

struct OutlineWords {
    QRegularExpression keyword{R"(^\s*\*([A-Za-z][A-Za-z0-9_-]*))"};
};

const OutlineWords& outlineWords() {
    static const OutlineWords words;
    return words;
}

QString cut40(const QString& text) {
    return text.size() > 40 ? text.left(40) : text;
}

QListWidgetItem* resultItem(QListWidget* list, int level, const QString& text) {
    auto* item = new QListWidgetItem(statusIcon(level), text, list);
    return item;
}

void pointAtLine(QListWidgetItem* item, int line, bool tooltip) {
    if (line <= 0) return;
    item->setData(Qt::UserRole, line);
    if (tooltip) item->setToolTip(QString("Click to go to line %1").arg(line));
}

}  // namespace

std::vector<OutlineEntry> outlineEntries(const QTextDocument& document, bool study) {
    const OutlineWords& words = outlineWords();
    std::vector<OutlineEntry> entries;
    int line = 0;
    for (QTextBlock block = document.begin(); block.isValid() && line < kOutlineLines; block = block.next()) {
        ++line;
        const QString text = block.text();
        if (study) {
            const QString t = text.trimmed();
            const qsizetype space = t.indexOf(' ');
            const QString w = (space < 0 ? t : t.left(space)).toLower();
            // A heading, or a block of native deck text.
            if (zan::zanl::isSectionHeading(w.toStdString()) || w == "native")
                entries.push_back({cut40(t), line, true});
            continue;
        }
        const QRegularExpressionMatch m = words.keyword.match(text);
        if (!m.hasMatch()) continue;
        const QString k = m.captured(1).toUpper();
        const std::string name = k.toStdString();
        if (zan::deckread::sectionOpenedBy(name) != zan::deckread::kBeforeSections)
            entries.push_back({"*" + k, line, true});
        else if (zan::deckread::inOutline(name))
            entries.push_back(
                {zan::deckread::takesWholeLine(name) ? cut40(text.trimmed()) : "*" + k, line, false});
    }
    return entries;
}

QString nextPreviewPath() {
    static QMutex lock;
    static std::unique_ptr<QTemporaryDir> folder;
    static int counter = 0;
    const QMutexLocker hold(&lock);
    if (!folder) {
        // QTemporaryDir makes the folder with mode 0700 under a name nobody can guess. The previews
        // are drawn in process, so the folder goes when the studio ends.
        folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath("zanstudio-XXXXXX"));
    }
    if (!folder->isValid()) return QString();
    return folder->filePath(
        QString("preview_%1_%2.sres.h5").arg(QCoreApplication::applicationPid()).arg(++counter));
}

DeckEditor::DeckEditor(LauncherWindow* owner, QWidget* parent) : QMainWindow(parent), launcher(owner) {
    setWindowIcon(statusIcon(0));
    editor = new CodeEditor(nullptr);
    setCentralWidget(editor);
    updateHighlighter();

    liveTimer = new QTimer(this);
    liveTimer->setSingleShot(true);
    liveTimer->setInterval(700);
    connect(liveTimer, &QTimer::timeout, this, [this] { liveCheck(); });
    connect(editor, &QPlainTextEdit::textChanged, this, [this] {
        if (studyMode) liveTimer->start();
    });

    outline = new QTreeWidget;
    outline->setColumnCount(2);
    outline->setHeaderLabels({"Keyword", "Line"});
    outline->setColumnWidth(0, 150);
    connect(outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        bool ok = false;
        const int line = item->text(1).toInt(&ok);
        editor->goToLine(ok ? line : 1);
    });
    auto* outlineDock = new QDockWidget("Outline", this);
    outlineDock->setObjectName("outline");
    outlineDock->setWidget(outline);
    addDockWidget(Qt::LeftDockWidgetArea, outlineDock);

    auto* reference = new QWidget;
    auto* referenceLayout = new QVBoxLayout(reference);
    referenceLayout->setContentsMargins(4, 4, 4, 4);
    keywordSearch = new QLineEdit;
    keywordSearch->setPlaceholderText("search keywords...");
    keywordList = new QListWidget;
    keywordInfo = new QLabel;
    keywordInfo->setWordWrap(true);
    keywordInfo->setMinimumHeight(90);
    keywordInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keywordInfo->setTextFormat(Qt::RichText);
    keywordInfo->setStyleSheet(
        "QLabel{background:#f7f9fc;border:1px solid #d9dfe8;border-radius:4px;padding:6px}");
    referenceLayout->addWidget(keywordSearch, 0);
    referenceLayout->addWidget(keywordList, 1);
    referenceLayout->addWidget(keywordInfo, 0);
    for (const KeywordInfo& k : keywordCatalogue()) {
        auto* item = new QListWidgetItem(
            QString("%1   [%2]").arg(QString::fromUtf8(k.name), QString::fromUtf8(k.section)), keywordList);
        item->setToolTip(QString::fromUtf8(k.description));
    }
    connect(keywordSearch, &QLineEdit::textChanged, this, [this](const QString& t) { filterKeywords(t); });
    connect(keywordList, &QListWidget::currentRowChanged, this, [this](int row) { showKeywordInfo(row); });
    connect(keywordList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertKeyword(keywordList->row(item)); });
    auto* referenceDock = new QDockWidget("Keyword reference", this);
    referenceDock->setObjectName("reference");
    referenceDock->setWidget(reference);
    addDockWidget(Qt::RightDockWidgetArea, referenceDock);

    results = new QListWidget;
    auto goToResult = [this](QListWidgetItem* item) {
        const int line = item->data(Qt::UserRole).toInt();
        const QString file = item->data(Qt::UserRole + 1).toString();
        if (line <= 0) return;
        if (file.isEmpty()) {
            editor->goToLine(line);
            return;
        }
        // A message inside an INCLUDE file: that file opens in an editor of its own at the line.
        DeckEditor* other = launcher ? launcher->openDeckEditor(file) : nullptr;
        if (other && other->path() == QFileInfo(file).absoluteFilePath()) other->codeEditor()->goToLine(line);
    };
    connect(results, &QListWidget::itemActivated, this, goToResult);
    connect(results, &QListWidget::itemClicked, this, goToResult);
    auto* resultsDock = new QDockWidget("Check results", this);
    resultsDock->setObjectName("results");
    resultsDock->setWidget(results);
    addDockWidget(Qt::BottomDockWidgetArea, resultsDock);

    QToolBar* bar = addToolBar("Deck");
    bar->setIconSize(QSize(22, 22));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [this](const QString& text, const QIcon& icon, const QKeySequence& key, auto slot) {
        auto* a = new QAction(icon, text, this);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QStyle* st = style();
    QAction* newAction =
        action("New", st->standardIcon(QStyle::SP_FileIcon), QKeySequence::New, [this] { newDeck(); });
    QAction* openAction = action("Open", st->standardIcon(QStyle::SP_DialogOpenButton), QKeySequence::Open,
                                 [this] { openDeck(); });
    QAction* saveAction = action("Save", st->standardIcon(QStyle::SP_DialogSaveButton), QKeySequence::Save,
                                 [this] { save(false); });
    QAction* saveAsAction = action("Save as...", QIcon(), QKeySequence::SaveAs, [this] { save(true); });
    QAction* findAction = action("Find", st->standardIcon(QStyle::SP_FileDialogContentsView),
                                 QKeySequence::Find, [this] { find(); });
    QAction* findNextAction = action("Find next", QIcon(), QKeySequence("F3"), [this] { findNext(); });
    addAction(findNextAction);
    QAction* checkAction = action("Check", statusIcon(0), QKeySequence("F7"), [this] { runCheck(false); });
    QAction* previewAction =
        action("Preview 3D", statusIcon(0), QKeySequence("F8"), [this] { runCheck(true); });
    QAction* designerAction = action("Open in Model Designer", QIcon(), QKeySequence(), [this] {
        if (save(false) && launcher) launcher->openModelDesigner(currentPath);
    });
    QAction* runAction = action("Run", QIcon(), QKeySequence("F5"), [this] {
        if (save(false) && launcher) launcher->runDeck(currentPath);
    });
    bar->addActions({newAction, openAction, saveAction});
    bar->addSeparator();
    bar->addAction(findAction);
    bar->addSeparator();
    bar->addActions({checkAction, previewAction, designerAction, runAction});

    QMenu* file = menuBar()->addMenu("&File");
    file->addActions({newAction, openAction});
    file->addMenu(recentFilesMenu(this, {"*.dat", "*.inc", "*.zanl", "*.data"}, [this](const QString& path) {
        if (maybeSave()) openFile(path);
    }));
    file->addActions({saveAction, saveAsAction});
    file->addSeparator();
    file->addAction(action("Close", QIcon(), QKeySequence::Close, [this] { close(); }));
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(action("Undo", QIcon(), QKeySequence::Undo, [this] { editor->undo(); }));
    edit->addAction(action("Redo", QIcon(), QKeySequence::Redo, [this] { editor->redo(); }));
    edit->addSeparator();
    edit->addActions({findAction, findNextAction});
    edit->addAction(action("Go to line...", QIcon(), QKeySequence("Ctrl+G"), [this] { askLine(); }));
    edit->addAction(action("Toggle comment", QIcon(), QKeySequence("Ctrl+/"), [this] { toggleComment(); }));
    QMenu* deck = menuBar()->addMenu("&Deck");
    deck->addActions({checkAction, previewAction, runAction});

    auto* outlineTimer = new QTimer(this);
    outlineTimer->setSingleShot(true);
    outlineTimer->setInterval(600);
    connect(outlineTimer, &QTimer::timeout, this, [this] { refreshOutline(); });
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this, outlineTimer] {
        outlineTimer->start();
        updateTitle();
        markCheckStale();
    });
    watched = new WatchedFile(this);
    watched->onChange = [this] { fileChangedOnDisk(); };

    resize(1280, 860);
    updateTitle();
    statusBar()->showMessage("F7: check the deck with the simulator's reader    F8: 3D preview    F5: run");
}

DeckEditor::~DeckEditor() {
    delete preview3d.data();  // the preview goes with its editor
}

DeckPreview* DeckEditor::previewWindow() const {
    return preview3d.data();
}

bool DeckEditor::isStudy() const {
    const QString name = currentPath.isEmpty() ? property("suggested").toString() : currentPath;
    return name.endsWith(".zanl", Qt::CaseInsensitive);
}

void DeckEditor::updateHighlighter() {
    const bool study = isStudy();
    if (highlighter && studyMode == study) return;
    delete highlighter;
    studyMode = study;
    if (study)
        highlighter = new ZanlHighlighter(editor->document());
    else
        highlighter = new DeckHighlighter(editor->document());
}

void DeckEditor::updateTitle() {
    // A deck handed over as a copy (the Model Designer's unsaved model) says so until it is saved.
    const QString copyOf = property("copyOf").toString();
    const QString name = !currentPath.isEmpty() ? QFileInfo(currentPath).fileName()
                         : copyOf.isEmpty()     ? QString("untitled.dat")
                                                : "copy of " + copyOf + " (not saved)";
    setWindowTitle(QString("%1%2 - Deck Editor").arg(name, editor->document()->isModified() ? " *" : ""));
}

QString DeckEditor::dialogFolder() const {
    return fileDialogFolder(currentPath, launcher ? launcher->currentProjectFolder() : QString());
}

QString DeckEditor::displayName() const {
    if (!currentPath.isEmpty()) return QFileInfo(currentPath).fileName();
    return studyMode ? "untitled.zanl" : "untitled.dat";
}

bool DeckEditor::openFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::warning(this, "Open deck", "Cannot read " + path);
        return false;
    }
    if (file.size() > kLargeDeck)
        QMessageBox::information(this, "Open deck",
                                 QString("The deck is large (%1 MB); opening may take a moment.")
                                     .arg(double(file.size()) / 1e6, 0, 'f', 1));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray bytes = file.readAll();
    const bool readOk = file.error() == QFileDevice::NoError;
    if (readOk) editor->setPlainText(QString::fromUtf8(bytes));
    QApplication::restoreOverrideCursor();
    if (!readOk) {
        QMessageBox::warning(this, "Open deck", "Cannot read " + path);
        return false;
    }
    editor->document()->setModified(false);
    currentPath = QFileInfo(path).absoluteFilePath();
    watched->track(currentPath);
    noteRecentFile(currentPath);
    results->clear();
    checkShown = checkStale = false;
    updateHighlighter();
    updateTitle();
    refreshOutline();
    if (studyMode) liveCheck();
    return true;
}

void DeckEditor::fileChangedOnDisk() {
    if (currentPath.isEmpty() || askingAboutFile) return;
    if (editor->document()->isModified()) {
        statusBar()->showMessage(
            QFileInfo(currentPath).fileName() + " was changed on disk: saving will ask before overwriting it",
            10000);
        return;
    }
    askingAboutFile = true;
    const bool reload = offerReload(this, currentPath);
    askingAboutFile = false;
    if (reload && !editor->document()->isModified()) openFile(currentPath);
}

void DeckEditor::markCheckStale() {
    if (!checkShown || checkStale) return;
    checkStale = true;
    for (int i = 0; i < results->count(); ++i) results->item(i)->setForeground(Qt::gray);
    auto* note = new QListWidgetItem(
        "The deck was edited after this check: the results below are of the "
        "earlier text (F7 checks it again; saving checks it again).");
    results->insertItem(0, note);
}

void DeckEditor::setDeckText(const QString& text, const QString& suggestedName) {
    currentPath.clear();
    watched->clear();
    setProperty("suggested", suggestedName);
    updateHighlighter();
    editor->setPlainText(text);
    editor->document()->setModified(true);
    updateTitle();
    refreshOutline();
}

void DeckEditor::newDeck() {
    if (!maybeSave()) return;
    editor->clear();
    currentPath.clear();
    watched->clear();
    editor->document()->setModified(false);
    updateTitle();
}

void DeckEditor::openDeck() {
    if (!maybeSave()) return;
    const QString path = QFileDialog::getOpenFileName(
        this, "Open deck", dialogFolder(), "Zan Suite decks (*.dat *.DAT *.inc *.INC);;All files (*)");
    if (!path.isEmpty()) openFile(path);
}

bool DeckEditor::save(bool saveAs) {
    QString target = currentPath;
    if (target.isEmpty() || saveAs) {
        QString suggested = property("suggested").toString();
        if (suggested.isEmpty()) suggested = "model.dat";
        const QString folder = dialogFolder();
        const QString initial =
            QFileInfo(suggested).isAbsolute() ? suggested : QDir(folder).filePath(suggested);
        const QString filter = isStudy() ? "ZANL studies (*.zanl);;Zan Suite decks (*.dat);;All files (*)"
                                         : "Zan Suite decks (*.dat);;ZANL studies (*.zanl);;Include files "
                                           "(*.inc);;All files (*)";
        target = QFileDialog::getSaveFileName(this, "Save deck", initial, filter);
        if (target.isEmpty()) return false;
    }
    // Another window or program changed the file since this editor read it: never overwritten
    // without asking.
    if (QFileInfo(target).absoluteFilePath() == watched->path() && watched->changedOnDisk()) {
        askingAboutFile = true;
        const ChangedFileChoice choice = askBeforeOverwriting(this, target);
        askingAboutFile = false;
        if (choice == ChangedFileChoice::Cancel) return false;
        if (choice == ChangedFileChoice::Reload) {
            openFile(target);
            return false;
        }
    }
    // The old file stays whole until the new text is completely written.
    QSaveFile out(target);
    const QByteArray bytes = editor->toPlainText().toUtf8();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(bytes) != bytes.size() ||
        !out.commit()) {
        out.cancelWriting();
        QMessageBox::warning(this, "Save deck", "Cannot write " + target);
        return false;
    }
    currentPath = QFileInfo(target).absoluteFilePath();
    watched->track(currentPath);
    noteRecentFile(currentPath);
    editor->document()->setModified(false);
    updateHighlighter();
    updateTitle();
    refreshOutline();
    if (launcher) launcher->refreshFiles();
    statusBar()->showMessage("Saved " + QFileInfo(target).fileName(), 5000);
    // A check shown for an earlier text is done again on the saved one.
    if (checkShown && checkStale && !studyMode) runCheck(false);
    return true;
}

bool DeckEditor::maybeSave() {
    if (!editor->document()->isModified()) return true;
    const auto answer = QMessageBox::question(this, "Deck Editor", "Save changes to the deck?",
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::NoButton);
    if (answer == QMessageBox::Save) return save(false);
    return answer == QMessageBox::Discard;
}

void DeckEditor::closeEvent(QCloseEvent* event) {
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}

void DeckEditor::liveCheck() {
    const QString path = currentPath.isEmpty()
                             ? QDir(launcher ? launcher->currentProjectFolder() : QDir::currentPath())
                                   .filePath("untitled.zanl")
                             : currentPath;
    QString message;
    int line = 0;
    bool failed = false;
    try {
        const std::string text = editor->toPlainText().toStdString();
        zan::zanl::translateStudy(path.toStdString(), &text, "");
    } catch (const std::exception& e) {
        failed = true;
        message = QString::fromUtf8(e.what()).section('\n', 0, 0);
        static const QRegularExpression located(R"(^line (\d+):)");
        const QRegularExpressionMatch m = located.match(message);
        if (m.hasMatch()) line = m.captured(1).toInt();
    }
    results->clear();
    checkShown = false;
    QListWidgetItem* item =
        failed
            ? resultItem(results, 2, "ERROR: " + message)
            : resultItem(results, 0, "ZANL study translates (live check; F7 checks it with the simulator).");
    pointAtLine(item, line, true);
}

void DeckEditor::runCheck(bool preview) {
    // The copy lies beside the deck, so that its INCLUDE files are found, under a name of its own.
    const QString folder = currentPath.isEmpty() ? QDir::tempPath() : QFileInfo(currentPath).absolutePath();
    const QString base =
        currentPath.isEmpty() ? QString("untitled") : QFileInfo(currentPath).completeBaseName();
    QTemporaryFile copy(
        QDir(folder).filePath(".zanstudio_check_" + base + "_XXXXXX" + (studyMode ? ".zanl" : ".dat")));
    const QByteArray bytes = editor->toPlainText().toUtf8();
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        QMessageBox::warning(this, "Check", "Cannot write a temporary copy of the deck.");
        return;
    }
    copy.close();
    const QString previewPath = preview ? nextPreviewPath() : QString();
    if (preview && previewPath.isEmpty()) {
        QMessageBox::warning(this, "Preview 3D", "Cannot make a folder for the preview files.");
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString name = displayName();
    const std::string copyPath = copy.fileName().toStdString();
    const DeckCheck check = checkDeck(copyPath, previewPath.toStdString(), name.toStdString());
    QApplication::restoreOverrideCursor();
    results->clear();
    checkShown = true;
    checkStale = false;
    // Messages name the deck, never its temporary copy: wherever the copy's path or file name
    // appears, the deck's name stands.
    const QString copyName = QFileInfo(copy.fileName()).fileName();
    const QString deckName = currentPath.isEmpty() ? name : QFileInfo(currentPath).fileName();
    auto named = [&](const std::string& text) {
        QString t = QString::fromStdString(text);
        t.replace(QString::fromStdString(copyPath), name);
        t.replace(copyName, deckName);
        return t;
    };
    // "FILE:LINE: text" for a file other than the deck (an INCLUDE file): the item opens that file.
    auto pointAtInclude = [&](QListWidgetItem* item, const std::string& text) {
        static const QRegularExpression located(R"(^(?:ERROR: |Warning: )?(.+?):(\d+):)");
        const QRegularExpressionMatch m = located.match(QString::fromStdString(text));
        if (!m.hasMatch()) return;
        const QString file = m.captured(1);
        const QFileInfo info(QFileInfo(file).isRelative() ? QDir(folder).filePath(file) : file);
        if (file == QString::fromStdString(copyPath) || !info.isFile()) return;
        const int line = m.captured(2).toInt();
        if (line <= 0) return;
        item->setData(Qt::UserRole, line);
        item->setData(Qt::UserRole + 1, info.absoluteFilePath());
        item->setToolTip(QString("Click to open %1 at line %2").arg(info.fileName()).arg(line));
    };
    if (check.ok) {
        for (std::size_t i = 0; i < check.warnings.size(); ++i) {
            QListWidgetItem* item = resultItem(results, 1, "Warning: " + named(check.warnings[i]));
            pointAtLine(item, i < check.warningLines.size() ? check.warningLines[i] : 0, true);
            if (item->data(Qt::UserRole).toInt() <= 0) pointAtInclude(item, check.warnings[i]);
        }
        resultItem(results, 0, "Deck is valid for zansim.");
        for (const std::string& line : check.summary)
            new QListWidgetItem("    " + QString::fromStdString(line), results);
        statusBar()->showMessage(QString("Deck OK (%1 warning(s))").arg(check.warnings.size()), 8000);
        if (preview) showPreview(previewPath);
    } else {
        QListWidgetItem* item = resultItem(results, 2, "ERROR: " + named(check.error));
        pointAtLine(item, check.errorLine, false);
        if (check.errorLine <= 0) pointAtInclude(item, check.error);
        if (check.errorLine > 0) editor->goToLine(check.errorLine);
        statusBar()->showMessage("The deck has an error", 8000);
    }
}

void DeckEditor::showPreview(const QString& resultsPath) {
    if (!preview3d) {
        preview3d = new DeckPreview(nullptr);
        preview3d->setAttribute(Qt::WA_DeleteOnClose);
    }
    preview3d->show();
    preview3d->raise();
    if (preview3d->showResults(resultsPath, displayName()))
        statusBar()->showMessage("Preview 3D: " + displayName(), 6000);
    else
        statusBar()->showMessage("Preview failed: " + preview3d->lastError, 8000);
}

void DeckEditor::find() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, "Find", "Text:", QLineEdit::Normal, findText, &ok);
    if (!ok || text.isEmpty()) return;
    findText = text;
    if (!editor->findWrapping(text)) statusBar()->showMessage("Not found: " + text, 4000);
}

void DeckEditor::findNext() {
    if (!findText.isEmpty()) editor->findWrapping(findText);
}

void DeckEditor::askLine() {
    bool ok = false;
    const int line = QInputDialog::getInt(this, "Go to line", "Line:", editor->textCursor().blockNumber() + 1,
                                          1, editor->document()->blockCount(), 1, &ok);
    if (ok) editor->goToLine(line);
}

void DeckEditor::toggleComment() {
    editor->toggleComment();
}

void DeckEditor::refreshOutline() {
    outline->clear();
    QTreeWidgetItem* section = nullptr;
    for (const OutlineEntry& e : outlineEntries(*editor->document(), studyMode)) {
        QTreeWidgetItem* item = nullptr;
        if (e.section || !section) {
            item = new QTreeWidgetItem(outline);
        } else {
            item = new QTreeWidgetItem(section);
        }
        item->setText(0, e.label);
        item->setText(1, QString::number(e.line));
        if (e.section) {
            QFont bold = item->font(0);
            bold.setWeight(QFont::Bold);
            item->setFont(0, bold);
            if (!studyMode) section = item;
        }
    }
    if (!studyMode) outline->expandAll();
}

void DeckEditor::filterKeywords(const QString& text) {
    const std::vector<KeywordInfo>& catalogue = keywordCatalogue();
    for (int i = 0; i < keywordList->count(); ++i) {
        QListWidgetItem* item = keywordList->item(i);
        const bool show = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive) ||
                          (i < static_cast<int>(catalogue.size()) &&
                           QString::fromUtf8(catalogue[i].description).contains(text, Qt::CaseInsensitive));
        item->setHidden(!show);
    }
}

void DeckEditor::showKeywordInfo(int row) {
    const std::vector<KeywordInfo>& catalogue = keywordCatalogue();
    if (row < 0 || row >= static_cast<int>(catalogue.size())) return;
    const KeywordInfo& k = catalogue[row];
    keywordInfo->setText(
        QString("<b>%1</b> (%2)<br>%3<pre style='margin-top:6px'>%4</pre><i>Double-click to insert "
                "at the cursor.</i>")
            .arg(QString::fromUtf8(k.name), QString::fromUtf8(k.section),
                 QString::fromUtf8(k.description).toHtmlEscaped(),
                 QString::fromUtf8(k.example).toHtmlEscaped()));
}

void DeckEditor::insertKeyword(int row) {
    const std::vector<KeywordInfo>& catalogue = keywordCatalogue();
    if (row < 0 || row >= static_cast<int>(catalogue.size())) return;
    QTextCursor cursor = editor->textCursor();
    QString text = QString::fromUtf8(catalogue[row].example);
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    if (!before.trimmed().isEmpty()) text.prepend('\n');
    cursor.insertText(text);
    editor->setTextCursor(cursor);
    editor->setFocus();
}

}  // namespace studio
