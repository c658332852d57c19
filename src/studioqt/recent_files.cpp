// The studio's shared list of recent files and the Recent menu of each window.
#include "studioqt/recent_files.hpp"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>

namespace studio {

namespace {

const char* const kKey = "recent/files";

}  // namespace

// Filters on reading and leaves the stored list as it is: a file on a drive that is away for now
// shows up again once it is back.
QStringList recentFiles() {
    QStringList files;
    for (const QString& path : QSettings().value(kKey).toStringList())
        if (QFileInfo(path).isFile() && !files.contains(path)) files << path;
    return files;
}

void noteRecentFile(const QString& path) {
    if (path.isEmpty()) return;
    // One spelling per file, so that removeAll finds the earlier entry: /a/b/../c.dat is stored as
    // /a/c.dat.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList files = QSettings().value(kKey).toStringList();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kRecentFiles) files.removeLast();
    QSettings settings;
    settings.setValue(kKey, files);
    // Writes the list out now instead of at some later time, so other running programs of the
    // studio can read it.
    settings.sync();
}

QMenu* recentFilesMenu(QWidget* parent, const QStringList& patterns,
                       std::function<void(const QString&)> open) {
    auto* menu = new QMenu("Recent", parent);
    menu->setToolTipsVisible(true);
    std::vector<QRegularExpression> matches;
    for (const QString& pattern : patterns)
        matches.emplace_back(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
    // Captures copies, because the menu outlives this call. Filling on aboutToShow picks up files
    // noted by other windows since the last time.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, matches, open] {
        menu->clear();
        int shown = 0;
        for (const QString& path : recentFiles()) {
            const QString name = QFileInfo(path).fileName();
            const bool wanted =
                matches.empty() || std::any_of(matches.begin(), matches.end(),
                                               [&](const auto& m) { return m.match(name).hasMatch(); });
            if (!wanted) continue;
            ++shown;
            // The digit is the keyboard mnemonic, with 0 for the tenth entry. Doubling & in the
            // name keeps it from being taken as another mnemonic.
            QAction* entry =
                menu->addAction(QString("&%1 %2").arg(shown % 10).arg(QString(name).replace("&", "&&")));
            entry->setToolTip(QDir::toNativeSeparators(path));
            entry->setData(path);
            QObject::connect(entry, &QAction::triggered, menu, [open, path] { open(path); });
        }
        if (shown == 0) menu->addAction("(no recent files)")->setEnabled(false);
    });
    return menu;
}

}  // namespace studio
