// zanstudio: the desktop application's entry point. Opens the project hub; --edit=DECK opens the
// deck editor on a deck or study; --screenshot=FILE writes the hub (or that editor) as a PNG image
// and exits.
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSurfaceFormat>

#include "studioqt/deck_editor.hpp"
#include "studioqt/designer_busy.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/launcher_window.hpp"

namespace {

const char* const kUsage =
    "usage: zanstudio [--edit=DECK] [--builder [--page=N] [--decktab]] [--screenshot=FILE.png]\n"
    "  --edit=DECK        open the deck editor on a native deck or ZANL study\n"
    "  --builder          open the Model Designer on the new model\n"
    "  --page=N           show page N (0-12) of the Model Designer\n"
    "  --decktab          show the Model Designer's generated deck\n"
    "  --screenshot=FILE  write the project hub (or the editor of --edit) as a PNG image and exit\n";

// ZAN_SUITE_DATA when set; otherwise the first of ../data and ./data beside the program that holds
// phreeqc.dat, exported for the programs the application starts.
void setDataFolder() {
    if (!qEnvironmentVariableIsEmpty("ZAN_SUITE_DATA")) return;
    const QDir program(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {program.filePath("../data"), program.filePath("data")}) {
        if (QFileInfo::exists(QDir(candidate).filePath("phreeqc.dat"))) {
            qputenv("ZAN_SUITE_DATA", QFileInfo(candidate).canonicalFilePath().toUtf8());
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string screenshot;
    std::string edit;
    bool builder = false, deckTab = false;
    int page = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--screenshot=", 0) == 0 && arg.size() > std::strlen("--screenshot=")) {
            screenshot = arg.substr(std::strlen("--screenshot="));
        } else if (arg.rfind("--edit=", 0) == 0 && arg.size() > std::strlen("--edit=")) {
            edit = arg.substr(std::strlen("--edit="));
        } else if (arg == "--builder") {
            builder = true;
        } else if (arg == "--decktab") {
            deckTab = true;
        } else if (arg.rfind("--page=", 0) == 0 && arg.size() > std::strlen("--page=") &&
                   arg.find_first_not_of("0123456789", std::strlen("--page=")) == std::string::npos &&
                   arg.size() <= std::strlen("--page=") + 4) {
            page = std::stoi(arg.substr(std::strlen("--page=")));
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "ERROR: unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
            return 1;
        }
    }
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("ZanSuite");
    QCoreApplication::setApplicationName("zanstudio");
    setDataFolder();

    studio::LauncherWindow hub;
    hub.show();
    QWidget* shown = &hub;
    if (!edit.empty()) {
        const QString path = QString::fromLocal8Bit(edit.c_str());
        if (!QFileInfo(path).isFile()) {
            std::fprintf(stderr, "ERROR: cannot read %s\n", edit.c_str());
            return 2;
        }
        studio::DeckEditor* editor = hub.openDeckEditor(QString());
        if (!editor->openFile(path)) return 2;
        shown = editor;
    }
    if (builder) {
        studio::BuilderWindow* designer = hub.openDesigner();
        // A start option waits until the window's busy task is done.
        while (studio::busyTaskRunning()) app.processEvents(QEventLoop::AllEvents, 50);
        if (page >= 0) designer->showPage(page);
        if (deckTab) designer->showDeckTab();
        shown = designer;
    }
    if (screenshot.empty()) return app.exec();

    app.processEvents();
    const QImage image = shown->grab().toImage();
    if (image.isNull() || !image.save(QString::fromStdString(screenshot), "PNG")) {
        std::fprintf(stderr, "ERROR: cannot write %s\n", screenshot.c_str());
        return 2;
    }
    return 0;
}
