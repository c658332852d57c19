/*
 * Detects that a file was changed by someone else by comparing hashes of its content, and holds
 * the dialogs that follow. track() records the hash of the window's version; watcher events then
 * start a short timer, and when it runs out check() hashes the file again and calls onChange if
 * the bytes are new. changedOnDisk() makes the comparison on demand, for use before a save. A
 * window has to call track() after each read and write of its own, or its own save looks like a
 * foreign change.
 */
#include "studioqt/watched_file.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace studio {

namespace {

// The SHA-1 of the file's bytes; empty when it cannot be read.
QByteArray fileHash(const QString& path, bool& exists) {
    QFile file(path);
    exists = file.exists();
    // exists is already set here, so a caller can tell a missing file from one that is there but
    // cannot be read; both give an empty hash.
    if (!exists || !file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file)) return {};
    return hash.result();
}

}  // namespace

WatchedFile::WatchedFile(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    // Each event restarts the 150 ms, so the check runs once the writing has paused: events at 0,
    // 60 and 120 ms lead to one check at about 270 ms.
    settle_.setInterval(150);
    connect(&settle_, &QTimer::timeout, this, [this] { check(); });
    // A save by another program often replaces the file (write to a new one, then rename), which
    // ends the watch on it: the folder is watched too, and the file again whenever it is back.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
}

void WatchedFile::track(const QString& path) {
    path_ = QFileInfo(path).absoluteFilePath();
    // Also notes whether the file exists: if it does not yet, its later appearance counts as a
    // change.
    hash_ = fileHash(path_, existed_);
    reported_.clear();
    rewatch();
}

void WatchedFile::clear() {
    // QFileSystemWatcher prints a warning when asked to remove an empty list.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_.clear();
    hash_.clear();
    reported_.clear();
    // Drops a check that is still pending from an event of the file just released.
    settle_.stop();
}

bool WatchedFile::changedOnDisk() const {
    if (path_.isEmpty()) return false;
    bool exists = false;
    const QByteArray now = fileHash(path_, exists);
    // Compares content, not times: a file rewritten with the same bytes is unchanged.
    return exists && (!existed_ || now != hash_);
}

void WatchedFile::rewatch() {
    if (path_.isEmpty()) return;
    // The watcher drops a file that is deleted or replaced, so it is added again here once it
    // exists; the folder's watch brings the event that leads to this call.
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
    const QString folder = QFileInfo(path_).absolutePath();
    if (!watcher_.directories().contains(folder) && QFileInfo(folder).isDir()) watcher_.addPath(folder);
}

void WatchedFile::check() {
    rewatch();
    if (path_.isEmpty()) return;
    // A file that is gone holds nobody's changes: a save writes it anew, nothing to reload.
    bool exists = false;
    const QByteArray now = fileHash(path_, exists);
    // A save by the window itself ends here, provided track() ran before the timer did.
    if (!exists || (existed_ && now == hash_)) return;
    const QByteArray stamp = now;
    if (stamp == reported_) return;
    // Stored before the call: if the handler opens a dialog, its event loop may run check() again,
    // and the same bytes must not be reported twice.
    reported_ = stamp;
    if (onChange) onChange();
}

ChangedFileChoice askBeforeOverwriting(QWidget* parent, const QString& path) {
    QMessageBox box(QMessageBox::Warning, "File changed on disk",
                    QFileInfo(path).fileName() +
                        " was changed on disk since this window read it (by another window or program).\n\n"
                        "Overwrite: save this window's version over those changes.\n"
                        "Reload: drop this window's changes and read the file as it is now.\n"
                        "Cancel: save nothing.",
                    QMessageBox::Cancel, parent);
    box.setDetailedText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QPushButton* overwrite = box.addButton("Overwrite", QMessageBox::DestructiveRole);
    QPushButton* reload = box.addButton("Reload", QMessageBox::ResetRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == overwrite) return ChangedFileChoice::Overwrite;
    if (box.clickedButton() == reload) return ChangedFileChoice::Reload;
    // Escape and closing the box end here too, so that nothing is written without an explicit
    // choice.
    return ChangedFileChoice::Cancel;
}

QString fileDialogFolder(const QString& path, const QString& projectFolder) {
    if (!path.isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        // The file itself need not exist, but its folder must; a folder removed meanwhile falls
        // through to the next choice.
        if (QFileInfo(folder).isDir()) return folder;
    }
    if (!projectFolder.isEmpty() && QFileInfo(projectFolder).isDir()) return projectFolder;
    return QDir::homePath();
}

bool offerReload(QWidget* parent, const QString& path) {
    QMessageBox box(QMessageBox::Question, "File changed on disk",
                    QFileInfo(path).fileName() +
                        " was changed on disk by another window or program. Reload it? This window has "
                        "no changes of its own.",
                    QMessageBox::NoButton, parent);
    QPushButton* reload = box.addButton("Reload", QMessageBox::AcceptRole);
    box.addButton("Keep this version", QMessageBox::RejectRole);
    box.setDefaultButton(reload);
    box.exec();
    return box.clickedButton() == reload;
}

}  // namespace studio
