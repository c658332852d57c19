#pragma once
// The project hub of zanstudio: the suite's programs and data folder at a glance, and the doors to
// the windows that come with later versions.
#include <QMainWindow>
#include <QString>

namespace studio {

class GridTable;

class LauncherWindow : public QMainWindow {
  public:
    explicit LauncherWindow(QWidget* parent = nullptr);

    // Refills the table of the programs found beside this one.
    void refreshTools();

  private:
    GridTable* tools_ = nullptr;
};

// The folder that holds zanstudio and its sibling programs.
QString programFolder();

}  // namespace studio
