#include "studioqt/launcher_window.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "studioqt/hm_window.hpp"
#include "studioqt/widgets.hpp"

namespace studio {

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

namespace {

struct Tool {
    const char* program;
    const char* role;
};

const Tool kTools[] = {{"zansim", "simulator"},          {"zanview", "post-processing engine"},
                       {"zanmatch", "history matching"}, {"zanimport", "foreign-deck import"},
                       {"zangeo", "geology import"},     {"zanl", "study language"}};

QPushButton* doorButton(const QString& text, const QString& what) {
    auto* b = new QPushButton(text);
    b->setMinimumHeight(36);
    b->setEnabled(false);
    b->setToolTip(what + " is not supported yet");
    return b;
}

}  // namespace

LauncherWindow::LauncherWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Zan Suite");
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);

    auto* title = new QLabel(
        "<span style='font-size:18pt; font-weight:600'>Zan Suite</span><br>"
        "Reservoir simulation for enhanced oil recovery and subsurface storage");
    title->setTextFormat(Qt::RichText);
    layout->addWidget(title);

    auto* doors = new QGroupBox("Windows");
    auto* grid = new QGridLayout(doors);
    grid->addWidget(doorButton("Model Designer", "The Model Designer"), 0, 0);
    grid->addWidget(doorButton("Deck Editor", "The deck editor"), 0, 1);
    auto* historyMatch = new QPushButton("History Matching");
    historyMatch->setMinimumHeight(36);
    connect(historyMatch, &QPushButton::clicked, this, [this] { openHistoryMatch(QString()); });
    grid->addWidget(historyMatch, 1, 0);
    grid->addWidget(doorButton("Results in 3D", "The 3D result view"), 1, 1);
    layout->addWidget(doors);

    auto* toolsBox = new QGroupBox("Programs of the suite");
    auto* toolsLayout = new QVBoxLayout(toolsBox);
    tools_ = new GridTable({{"", 'r', 26, "found or missing", {}},
                            {"Program", 'r', 100, "", {}},
                            {"Role", 'r', 170, "", {}},
                            {"Path", 'r', 360, "", {}}});
    tools_->verticalHeader()->hide();
    tools_->horizontalHeader()->setStretchLastSection(true);
    tools_->setSelectionBehavior(QAbstractItemView::SelectRows);
    toolsLayout->addWidget(tools_);
    layout->addWidget(toolsBox, 1);

    const QString data = qEnvironmentVariable("ZAN_SUITE_DATA");
    const bool hasDatabase = !data.isEmpty() && QFileInfo::exists(QDir(data).filePath("phreeqc.dat"));
    auto* dataRow = new QHBoxLayout;
    auto* dataIcon = new QLabel;
    dataIcon->setPixmap(statusIcon(hasDatabase ? 0 : data.isEmpty() ? 2 : 1).pixmap(16, 16));
    dataRow->addWidget(dataIcon);
    dataRow->addWidget(new QLabel(data.isEmpty() ? QString("Data folder: not found (set ZAN_SUITE_DATA)")
                                                 : "Data folder: " + QDir::toNativeSeparators(data)));
    dataRow->addStretch();
    layout->addLayout(dataRow);
    layout->addWidget(new QLabel("Project root: " + QDir::toNativeSeparators(projectRoot())));

    setCentralWidget(central);
    statusBar()->showMessage("Ready");
    refreshTools();
    resize(760, 520);
}

HistoryMatchWindow* LauncherWindow::openHistoryMatch(const QString& path) {
    auto* window = new HistoryMatchWindow(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    windows_.append(window);
    window->show();
    if (path.endsWith(".hmc", Qt::CaseInsensitive))
        window->openStudy(path);
    else if (path.endsWith(".dat", Qt::CaseInsensitive) || path.endsWith(".data", Qt::CaseInsensitive))
        window->newStudy(QFileInfo(path).absoluteFilePath());
    return window;
}

void LauncherWindow::refreshTools() {
    std::vector<std::vector<QVariant>> rows;
    std::vector<bool> found;
    const QDir dir(programFolder());
    for (const Tool& t : kTools) {
        const QString path = dir.filePath(t.program);
        const bool ok = QFileInfo(path).isExecutable();
        found.push_back(ok);
        rows.push_back({QString(), QString(t.program), QString(t.role),
                        ok ? QDir::toNativeSeparators(path) : "not found"});
    }
    tools_->setValues(rows);
    for (int r = 0; r < tools_->rowCount(); ++r)
        if (QTableWidgetItem* it = tools_->item(r, 0)) it->setIcon(statusIcon(found[r] ? 0 : 2));
}

}  // namespace studio
