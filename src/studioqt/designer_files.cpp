// The Model Designer's files: new models and examples, opening decks and studies, saving, running
// and the check of the generated deck with the simulator's own reader.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "deckcheck/deck_check.hpp"
#include "designer/deck_import.hpp"
#include "designer/example_models.hpp"
#include "studioqt/designer_busy.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/launcher_window.hpp"
#include "studioqt/recent_files.hpp"
#include "studioqt/watched_file.hpp"

namespace studio {

// Moves models between the designer window and the disk, and has them run or checked. New models,
// examples and opened decks replace `model`, set the path and change flag beside it, and then pass
// through showModel(), which brings forms, validation, deck text and preview in line. newModel()
// and openDeck() go through maybeSave() before the old model is dropped, while importDeckFile()
// replaces it without asking. A run goes through saveDeck(), which commits pending edits first, so
// that the launcher gets a file matching the forms. The simulator check writes a private copy and
// leaves the user's deck alone.
QString suggestedDeckName(const std::string& title) {
    QString name = QString::fromStdString(title);
    // The `+` turns a whole run of other characters into one underscore: "Five-spot, 3 layers"
    // becomes "Five-spot_3_layers". suggestedStudyPath() chops four characters off the result, so
    // the suffix must keep that length.
    name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    return name + ".dat";
}

namespace {

// ZANSTUDIO_TIMING as an integer, read once per process: any value but 0 switches the trace on.
bool openTimingOn() {
    static const bool on = [] {
        const char* value = std::getenv("ZANSTUDIO_TIMING");
        if (!value || !*value) return false;
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        // `end` must have moved and reached the terminator, so only a value that is a number
        // throughout counts: "2" is on, while "0", "yes" and "1s" are off.
        return end != value && *end == '\0' && n != 0;
    }();
    return on;
}

// The seconds since the stage clock last restarted, written as one trace line; restarts the clock.
class OpenTiming {
  public:
    OpenTiming() : on_(openTimingOn()) { clock_.start(); }
    void stage(const char* name) {
        if (!on_) return;
        std::fprintf(stderr, "[open timing] %-28s %8.2f s\n", name, clock_.nsecsElapsed() * 1e-9);
        std::fflush(stderr);
        // Restarting after the write keeps the time spent printing out of the next stage's figure.
        clock_.restart();
    }

  private:
    bool on_;
    QElapsedTimer clock_;
};

}  // namespace

// `stage` may be an empty function; when set, it is called after the slower steps with the name of
// the step just done, which gives importDeckFile() its timing trace.
void BuilderWindow::showModel(const std::function<void(const char*)>& stage) {
    // These selections belong to the previous model and may lie past the end of the new one's
    // lists, so they return to 0 before the forms are filled.
    saturationPage->currentRegion = wellsPage->current = schedulePage->current = 0;
    refreshForms();
    if (stage) stage("fill forms (loadUi)");
    refreshValidation();
    if (stage) stage("validate");
    // The text is marked out of date in either case but regenerated here only while its tab is in
    // front, so opening a model does not pay for text that is not on view.
    deckStale = true;
    if (tabs && tabs->currentWidget() == deckView) refreshDeckText();
    if (stage) stage("deck text tab");
    updateTitle();
    updatePreview();
    if (stage) stage("3D preview");
    // While the model shown comes out of the history itself, a reset would discard the entries
    // being stepped through.
    if (!showingHistory) resetHistory();
}

void BuilderWindow::newModel(const QString& name) {
    if (!maybeSave()) return;
    model = name.isEmpty() ? BuilderModel() : exampleModel(name.toStdString());
    // With no path, the next save has to ask for a name, so a new model or example cannot land on
    // the file that was open before.
    currentPath.clear();
    watched->clear();
    if (importNoteBox) importNoteBox->close();
    importedOriginal.clear();
    changed = false;
    showModel();
}

void BuilderWindow::openExample(const QString& name) {
    newModel(name);
}

// The deck is read into a local model that replaces `model` only on success; after a failed read
// the current model, path and watch are as they were, and lastOpenError holds the reason.
// `opening` stays set during the work, so each return has to clear it.
bool BuilderWindow::importDeckFile(const QString& path) {
    OpenTiming timing;
    opening = true;
    BuilderModel imported;
    std::vector<std::string> notes;
    std::string error;
    const std::string file = path.toStdString();
    bool ok = false;
    try {
        ok = runBusy(this, "Reading " + QFileInfo(path).fileName() + " ...",
                     [&] { return openDeckFile(file, imported, notes, error); });
    } catch (const std::exception& e) {
        // An exception ends like a plain false return, with its text taking the place of the
        // reader's message.
        ok = false;
        error = e.what();
    }
    timing.stage("import deck");
    if (!ok) {
        // The tests run in order: a quiet window skips the question and goes straight to the false
        // return, and the Deck Editor opens only after a Yes and with a launcher present.
        if (!quiet &&
            QMessageBox::question(this, "Open deck",
                                  QString::fromStdString(error) + "\n\nOpen it in the Deck Editor?",
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
            launcher)
            launcher->openDeckEditor(path);
        lastOpenError = QString::fromStdString(error);
        opening = false;
        return false;
    }
    model = imported;
    noteRecentFile(path);
    // A deck restored from the model line is the designer's own; any other file is the user's text,
    // kept beside the first save that goes over it.
    const bool restored =
        !notes.empty() && notes.front().rfind("Model Designer model restored from ", 0) == 0;
    // `restored` rests on the opening words of the first note, so a change to that wording in the
    // importer must be made here too, or a restored deck would be taken for the user's own text.
    importedOriginal = restored ? QString() : QFileInfo(path).canonicalFilePath();
    // Such a file opens as an unsaved model: no path, no watch and already marked as changed, so
    // the first save asks for a target and leaving the model brings up the save question.
    if (opensWithoutFile(file)) {
        currentPath.clear();
        watched->clear();
        changed = true;
    } else {
        currentPath = path;
        watched->track(path);
        changed = false;
    }
    // The notes of an earlier deck never stay over this one's.
    if (importNoteBox) importNoteBox->close();
    // showModel() calls the lambda only while it runs, so the reference to the local clock stays
    // good.
    showModel([&timing](const char* name) { timing.stage(name); });
    statusBar()->showMessage("Opened " + QFileInfo(path).fileName(), 5000);
    lastNotes.clear();
    for (const std::string& note : notes) lastNotes << QString::fromStdString(note);
    // A single note goes no further than lastNotes; the box appears from two notes on.
    if (notes.size() >= 2 && !quiet) {
        QString text;
        // Escaping keeps a "<" or "&" in a note from being read as markup by the rich-text box.
        for (const QString& note : lastNotes) text += "• " + note.toHtmlEscaped() + "<br>";
        text += "<br>Sections kept as text are edited on the <i>Additional keywords</i> page.";
        auto* box = new QMessageBox(QMessageBox::Information, "Deck imported", text, QMessageBox::Ok, this);
        box->setTextFormat(Qt::RichText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        importNoteBox = box;
    }
    opening = false;
    return true;
}

void BuilderWindow::openDeck() {
    if (!maybeSave()) return;
    const QString path = QFileDialog::getOpenFileName(
        this, "Open deck", dialogFolder(),
        "Decks and studies (*.dat *.DAT *.zanl *.DATA *.data);;Zan Suite and CMG decks (*.dat *.DAT);;"
        "ZANL studies (*.zanl);;ECLIPSE / OPM Flow decks (*.DATA *.data);;All files (*)");
    if (!path.isEmpty()) importDeckFile(path);
}

bool BuilderWindow::saveDeck(bool saveAs) {
    // Pending edits must reach the model before the suggested name is made from its title and
    // before save() writes it.
    if (!commitEdits()) return false;
    QString target = currentPath;
    if (target.isEmpty() || saveAs) {
        const QString suggested = QDir(dialogFolder())
                                      .filePath(currentPath.isEmpty() ? suggestedDeckName(model.title)
                                                                      : QFileInfo(currentPath).fileName());
        target = QFileDialog::getSaveFileName(this, "Save deck", suggested, "Zan Suite decks (*.dat)");
        if (target.isEmpty()) return false;
    }
    return save(target);
}

// True means that the caller may drop the current model: nothing had changed, the user chose
// Discard, or the save succeeded. A Save that is cancelled in its file dialog gives false, so the
// model is not lost.
bool BuilderWindow::maybeSave() {
    // A value still being typed has to be stored first, or `changed` could miss it.
    storeFocusField();
    if (!changed) return true;
    const auto answer = QMessageBox::question(this, "Model Designer", "Save the changes to the model?",
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Save) return saveDeck(false);
    return true;
}

void BuilderWindow::runModel() {
    if (!commitEdits()) return;
    int errors = 0;
    // Only severity 2 blocks the run; lesser issues let it go on.
    for (const auto& issue : model.validate())
        if (issue.severity == 2) ++errors;
    if (errors > 0) {
        QMessageBox::warning(
            this, "Run", QString("The model has %1 error(s). Fix them first (see Validation).").arg(errors));
        return;
    }
    if (!saveDeck(false)) return;
    // currentPath is read after the save, since a new model gets its file name there.
    if (launcher) launcher->runDeck(currentPath);
}

void BuilderWindow::checkWithSimulator() {
    if (busyTaskRunning()) {
        // Tries again every 300 ms until the other task is done. With `this` as context, Qt drops
        // the pending call if the window is destroyed first.
        QTimer::singleShot(300, this, [this] { checkWithSimulator(); });
        return;
    }
    if (!commitEdits()) return;
    refreshValidation();
    // The check deck lives in this window's own private folder (mode 0700, unique name), so no other
    // user or window can read, replace or overwrite it.
    QTemporaryDir& folder = privateFolder();
    const std::string deckPath = folder.isValid() ? folder.filePath("check.dat").toStdString() : "";
    const std::string title = deckTitle().toStdString();
    // The text is generated before the task starts, so the task works on finished strings and does
    // not read the model.
    const std::string deck = model.toDeck();
    DeckCheck result;
    try {
        result = runBusy(this, "Checking the deck with zansim's reader ...", [&] {
            DeckCheck check;
            if (deckPath.empty()) {
                check.error =
                    "cannot create a private folder for the check deck in " + QDir::tempPath().toStdString();
                return check;
            }
            std::ofstream out(deckPath, std::ios::binary | std::ios::trunc);
            out << deck;
            out.close();
            // close() writes out what is still buffered, so testing the stream after it also
            // catches a disk that fills up at the last moment.
            if (!out) {
                check.error = "cannot write the check deck " + deckPath;
                return check;
            }
            return checkDeck(deckPath, "", title);
        });
    } catch (const std::exception& e) {
        result = DeckCheck{};
        result.error = e.what();
    }
    // The check deck's private path never shows: messages name the deck as the title does.
    const QString privatePath = QString::fromStdString(deckPath);
    auto named = [&](const std::string& text) {
        QString t = QString::fromStdString(text);
        // Without a private folder there is no path to hide, and replacing an empty string would
        // insert the title all through the message.
        if (!privatePath.isEmpty()) t.replace(privatePath, QString::fromStdString(title));
        return t;
    };
    int row = 0;
    // `row` counts up from 0, so the results stand in order above what refreshValidation() listed:
    // a failed check with one warning gives verdict 0, error 1, warning 2. An icon of -1 makes a
    // plain row.
    auto insert = [&](const QString& text, int icon) {
        auto* item = icon >= 0 ? new QListWidgetItem(statusIcon(icon), text) : new QListWidgetItem(text);
        item->setData(Qt::UserRole, -1);
        validationList->insertItem(row++, item);
        return item;
    };
    checkVerdict = result.ok ? "Simulator check: the deck is valid for zansim." : "Simulator check: ERROR";
    QListWidgetItem* head = insert(checkVerdict, result.ok ? 0 : 2);
    QFont bold = head->font();
    bold.setWeight(QFont::Bold);
    head->setFont(bold);
    if (!result.ok) {
        insert("    " + named(result.error), 2);
        // Added after the heading row was made, so the row shows the verdict alone while
        // checkVerdict carries the reason as well.
        checkVerdict += "\n    " + named(result.error);
    }
    for (const std::string& warning : result.warnings) insert("    " + named(warning), 1);
    for (const std::string& line : result.summary) insert("    " + QString::fromStdString(line), -1);
    statusBar()->showMessage(
        result.ok ? QString("Simulator check passed") : "Simulator check failed: " + named(result.error),
        10000);
}

}  // namespace studio
