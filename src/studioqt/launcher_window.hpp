#pragma once
// The project hub of zanstudio: the suite's programs and data folder at a glance, and the doors to
// the windows that come with later versions.
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

namespace studio {

class GridTable;
class HistoryMatchWindow;

class LauncherWindow : public QMainWindow {
  public:
    explicit LauncherWindow(QWidget* parent = nullptr);

    // Refills the table of the programs found beside this one.
    void refreshTools();
    // A new history-matching window, shown: on the study of a .hmc path, on a new study of a
    // .dat/.DATA deck, else on a new study.
    HistoryMatchWindow* openHistoryMatch(const QString& path);

  private:
    GridTable* tools_ = nullptr;
    QList<QPointer<QWidget>> windows_;
};

// The folder that holds zanstudio and its sibling programs.
QString programFolder();

}  // namespace studio
