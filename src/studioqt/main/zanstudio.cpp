// zanstudio: the desktop application's entry point. Opens the project hub; --edit=DECK opens the
// deck editor on a deck or study, --builder the Model Designer, --hm=FILE the history-matching
// window; --screenshot=FILE writes the hub (or the window the command line opened) as a PNG image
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
#include <QTimer>

#include "studioqt/deck_editor.hpp"
#include "studioqt/designer_busy.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/hm_window.hpp"
#include "studioqt/launcher_window.hpp"

namespace {

const char* const kUsage =
    "usage: zanstudio [--edit=DECK] [--builder [--example=NAME] [--decktab]] [--hm=STUDY.hmc|DECK.dat]\n"
    "                 [--hm-resave=FILE] [--page=N] [--check] [--screenshot=FILE.png]\n"
    "  --edit=DECK        open the deck editor on a native deck or ZANL study\n"
    "  --builder          open the Model Designer on the new model\n"
    "  --example=NAME     open the Model Designer's example NAME\n"
    "  --decktab          show the Model Designer's generated deck\n"
    "  --hm=FILE          open a history-matching window on a study, or on a new study of a deck\n"
    "  --hm-resave=FILE   write the study opened by --hm= to FILE and exit (0 written, 2 not)\n"
    "  --page=N           show page N of the window opened (0-12 in the Model Designer, 0-4 in the\n"
    "                     history-matching window)\n"
    "  --check            check the study of the history-matching window, or the Model Designer's\n"
    "                     deck with zansim's reader (verdict on standard output)\n"
    "  --screenshot=FILE  write the project hub (or the window opened) as a PNG image and exit\n";

// The text after an option's "=" when arg starts with it and has a value.
bool optionValue(const std::string& arg, const char* option, std::string& value) {
    const std::size_t n = std::strlen(option);
    if (arg.rfind(option, 0) != 0 || arg.size() <= n) return false;
    value = arg.substr(n);
    return true;
}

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
    std::string screenshot, edit, hm, resave, page, example;
    bool check = false, builder = false, deckTab = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionValue(arg, "--screenshot=", screenshot) || optionValue(arg, "--hm=", hm) ||
            optionValue(arg, "--hm-resave=", resave) || optionValue(arg, "--edit=", edit) ||
            optionValue(arg, "--example=", example)) {
        } else if (optionValue(arg, "--page=", page) &&
                   page.find_first_not_of("-0123456789") == std::string::npos) {
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--builder") {
            builder = true;
        } else if (arg == "--decktab") {
            deckTab = true;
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

    if (!resave.empty()) {
        if (hm.empty()) {
            std::fprintf(stderr, "ERROR: --hm-resave= needs --hm=STUDY.hmc\n");
            return 1;
        }
        studio::HistoryMatchWindow window(nullptr);
        window.quiet = true;
        if (!window.openStudy(QString::fromLocal8Bit(hm.c_str()))) return 2;
        if (window.writeStudyFile(QString::fromLocal8Bit(resave.c_str()))) return 0;
        std::fprintf(stderr, "ERROR: cannot write %s: %s\n", resave.c_str(),
                     window.writeError().toLocal8Bit().constData());
        return 2;
    }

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
        if (!example.empty()) designer->openExample(QString::fromStdString(example));
        if (!page.empty()) designer->showPage(QString::fromStdString(page).toInt());
        if (deckTab) designer->showDeckTab();
        shown = designer;
        // The check prints its verdict: at once before a screenshot, else 1.5 s after the window shows.
        const auto checkAndPrint = [designer] {
            designer->checkWithSimulator();
            std::printf("%s\n", designer->checkVerdict.toUtf8().constData());
            std::fflush(stdout);
        };
        if (check && !screenshot.empty()) checkAndPrint();
        if (check && screenshot.empty()) QTimer::singleShot(1500, designer, checkAndPrint);
    }
    if (!hm.empty()) {
        studio::HistoryMatchWindow* window = hub.openHistoryMatch(QString::fromLocal8Bit(hm.c_str()));
        shown = window;
        if (!page.empty()) window->showPage(QString::fromStdString(page).toInt());
        if (check) QTimer::singleShot(1500, window, [window] { window->checkStudy(); });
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
