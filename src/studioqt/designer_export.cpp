// The Model Designer's export as a ZANL study: the generated deck goes through a temporary file
// beside the study into the reverse translator, which proves that the study translates back to it.
#include <exception>
#include <set>
#include <string>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QStatusBar>
#include <QStringList>
#include <QTemporaryFile>

#include "studioqt/designer_window.hpp"
#include "studioqt/launcher_window.hpp"
#include "zanltools/reverse.hpp"

namespace studio {

QString BuilderWindow::suggestedStudyPath() const {
    QString name, folder;
    if (!currentPath.isEmpty()) {
        const QFileInfo deck(currentPath);
        name = deck.completeBaseName();
        folder = deck.absolutePath();
    } else {
        name = suggestedDeckName(model.title);
        name.chop(4);  // ".dat"
        if (launcher) folder = launcher->currentProjectFolder();
    }
    return folder.isEmpty() ? name + ".zanl" : QDir(folder).filePath(name + ".zanl");
}

bool BuilderWindow::exportStudy() {
    const QString target = QFileDialog::getSaveFileName(this, "Export as ZANL study", suggestedStudyPath(),
                                                        "ZANL studies (*.zanl)");
    return !target.isEmpty() && exportStudyTo(target);
}

bool BuilderWindow::exportStudyTo(const QString& target) {
    lastExportError.clear();
    if (!commitEdits()) {
        lastExportError = lastSaveNote;
        return false;
    }
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString base = info.completeBaseName();
    auto fail = [this](const QString& message) {
        lastExportError = message;
        if (!quiet) QMessageBox::warning(this, "Export as ZANL study", message);
        return false;
    };

    // The deck goes beside the study, so that file references relative to the study's folder hold;
    // its name is unique there, so no other export or file is overwritten.
    QTemporaryFile deck(QDir(folder).filePath("~zanl_export_" + base + "_XXXXXX.dat"));
    if (!deck.open()) return fail("Cannot write " + deck.fileTemplate() + ": " + deck.errorString());
    BuilderModel copy = model;
    copy.rebaseFileReferences("", folder.toStdString());
    const std::string deckText = copy.toDeck();
    if (deck.write(deckText.data(), static_cast<qint64>(deckText.size())) !=
            static_cast<qint64>(deckText.size()) ||
        !deck.flush()) {
        const QString why = deck.errorString();
        deck.remove();
        return fail("Cannot write " + deck.fileName() + ": " + why);
    }
    deck.close();

    std::set<std::string> kept;
    std::string study;
    try {
        study = zan::zanl::fromDeck(deck.fileName().toStdString(), &kept);
    } catch (const std::exception& e) {
        deck.remove();
        return fail(QString::fromStdString(e.what()));
    }
    const std::string deckName = QFileInfo(deck.fileName()).fileName().toStdString();
    deck.remove();

    // The study's header names its deck: the study's own name, not the temporary one.
    const std::size_t at = study.find(deckName);
    if (at != std::string::npos && at < study.find('\n'))
        study.replace(at, deckName.size(), (base + ".dat").toStdString());

    // The old study stays as it was unless the new one is written completely.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(study.data(), static_cast<qint64>(study.size())) != static_cast<qint64>(study.size()) ||
        !file.commit())
        return fail("Cannot write " + target + ": " + file.errorString());
    if (launcher) launcher->refreshFiles();

    QString message = "Exported " + info.fileName() + ": exact round trip";
    if (!kept.empty()) {
        QStringList names;
        for (const std::string& name : kept) names << QString::fromStdString(name);
        message += "; kept native: " + names.join(", ");
    }
    statusBar()->showMessage(message, 8000);
    return true;
}

}  // namespace studio
