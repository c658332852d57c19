#pragma once
// The files opened or saved last in any window of the studio, newest first, one list for every
// window (QSettings "recent/files").
#include <functional>

#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace studio {

constexpr int kRecentFiles = 10;

// The recent files that still exist, newest first.
QStringList recentFiles();
// Puts `path` (made absolute) first in the list, once, keeping at most kRecentFiles.
void noteRecentFile(const QString& path);
// A "Recent" menu of `parent`, filled each time it opens with the recent files whose names match
// one of `patterns` (wildcards such as "*.dat"; all files when empty); choosing one calls `open`.
QMenu* recentFilesMenu(QWidget* parent, const QStringList& patterns,
                       std::function<void(const QString&)> open);

}  // namespace studio
