#pragma once
// The file a window edits, as the window last read or wrote it: tells the window when another
// window or program has changed it on disk since, and asks before a save would overwrite that.
#include <functional>

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace studio {

class WatchedFile : public QObject {
  public:
    explicit WatchedFile(QObject* parent = nullptr);

    // The window has just read or written `path`: its bytes now are the window's version.
    void track(const QString& path);
    // The window holds no file any more.
    void clear();
    const QString& path() const { return path_; }
    // True when the file on disk differs from the window's version (a file that is gone does not).
    bool changedOnDisk() const;

    // Runs (deferred, once per burst of changes) when the file on disk has become different from
    // the window's version; not for the window's own saves.
    std::function<void()> onChange;

  private:
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
    QByteArray hash_;
    bool existed_ = false;
    QByteArray reported_;  // the hash of the change last reported, so one change is told once

    void rewatch();
    void check();
};

// What to do with a save over a file that changed on disk since the window read it.
enum class ChangedFileChoice { Overwrite, Reload, Cancel };
// Asks the user (title "File changed on disk"): overwrite the file, reload it, or cancel the save.
ChangedFileChoice askBeforeOverwriting(QWidget* parent, const QString& path);
// Where a window's file dialogs start: the folder of its file `path`, else `projectFolder` when it
// is a folder, else the user's home folder (never the program's working folder).
QString fileDialogFolder(const QString& path, const QString& projectFolder);

// Offers to reload a file that changed on disk while the window holds no changes of its own.
bool offerReload(QWidget* parent, const QString& path);

}  // namespace studio
