// The Model Designer's 3D preview under a real display: the grid zansim's deck reader builds, drawn
// by the 3-D scene; the label, the size rules, the automatic vertical exaggeration, the restyle,
// the private preview folders and closing the window with a preview shown.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRendererCollection.h>

#include "studio_test_waits.hpp"
#include "studioqt/designer_busy.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/vtk_view.hpp"

using studio::BuilderWindow;

namespace {

QString labelText(const BuilderWindow& w) {
    QTextDocument doc;
    doc.setHtml(w.previewStatus->text());
    return doc.toPlainText();
}

// A box grid of nx x ny x nz cells of di x dj x dk with the injector in the first column and the
// producer in the last.
void setGrid(BuilderWindow& w, int nx, int ny, int nz, double di, double dj, double dk) {
    studio::BuilderModel& m = w.model;
    m.grid.nx = nx, m.grid.ny = ny, m.grid.nz = nz;
    m.grid.di.assign(nx, di), m.grid.dj.assign(ny, dj), m.grid.dk.assign(nz, dk);
    m.schedule.wells[0].perfs = {studio::BuilderModel::Perforation{1, 1, 1, nz, 1.0}};
    m.schedule.wells[1].perfs = {studio::BuilderModel::Perforation{nx, ny, 1, nz, 1.0}};
}

int rendererCount(BuilderWindow& w) {
    return w.previewView->renderWindow()->GetRenderers()->GetNumberOfItems();
}

bool privateFolder(const QString& path) {
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return QFileInfo(path).isDir() && (QFileInfo(path).permissions() & others) == 0;
}

}  // namespace

class DesignerPreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void sizeRules() {
        struct Case {
            int nx, ny, nz;
            bool preview, mesh;
        };
        const Case cases[] = {
            {200, 200, 75, true, false},
            {200, 200, 76, false, false},
            {1, 1, 3000000, true, false},
            {1, 1, 3000001, false, false},
            {120, 120, 120, true, true},
            {121, 1, 1, true, false},
            {1, 121, 1, true, false},
            {1, 1, 121, true, false},
            {100000, 100000, 100000, false, false},
            {20, 1, 5, true, true},
        };
        for (const Case& c : cases) {
            const QByteArray what = QString("%1 x %2 x %3").arg(c.nx).arg(c.ny).arg(c.nz).toUtf8();
            QVERIFY2(BuilderWindow::previewAllowed(c.nx, c.ny, c.nz) == c.preview, what.constData());
            QVERIFY2(BuilderWindow::previewMeshAllowed(c.nx, c.ny, c.nz) == c.mesh, what.constData());
        }
    }

    void spe1PreviewShowsTheGridAndBothWells() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"), qPrintable(w.lastOpenError));
        QVERIFY2(w.scene, qPrintable(labelText(w)));
        const QString text = labelText(w);
        QVERIFY2(text.startsWith("Grid built by zansim's deck reader. 300 cells (300 active); wells: "),
                 qPrintable(text));
        const QStringList wells = text.section("wells: ", 1).split(' ', Qt::SkipEmptyParts);
        QCOMPARE(wells.size(), 2);
        QVERIFY(wells.contains("PROD") && wells.contains("INJ"));
        QCOMPARE(QString::fromStdString(w.scene->options().title), QString("Preview: PORO"));
        QCOMPARE(QString::fromStdString(w.scene->options().camera), QString("iso"));
        QCOMPARE(QString::fromStdString(w.scene->options().lengthUnit), QString("ft"));
        QVERIFY(!w.previewStale);
        w.tabs->setCurrentIndex(0);
        const QString screens = qEnvironmentVariable("ZAN_DESIGNER_SCREENS");
        if (!screens.isEmpty()) {
            QVERIFY(waitForPaint(w.previewView));
            QVERIFY(w.grab().save(screens + "/d53-preview-spe1.png"));
        }
    }

    // The automatic exaggeration makes a column a quarter as high as the model is wide; once the user
    // has chosen a value above 1 it stays; the value 1 lets a changed grid choose again.
    void verticalExaggeration() {
        BuilderWindow w(nullptr);
        setGrid(w, 10, 10, 5, 100, 100, 10);  // 1000 m wide, 50 m thick
        w.updatePreview();
        QVERIFY2(w.scene, qPrintable(labelText(w)));
        QCOMPARE(w.previewExaggeration->value(), 5.0);
        QCOMPARE(w.scene->options().zscale, 5.0);
        QVERIFY(w.autoExaggeration);
        w.previewExaggeration->setValue(2);  // as the user does
        QVERIFY(!w.autoExaggeration);
        QCOMPARE(w.scene->options().zscale, 2.0);
        w.updatePreview();
        QCOMPARE(w.previewExaggeration->value(), 2.0);
        setGrid(w, 10, 10, 5, 200, 100, 10);  // 2000 m wide
        w.updatePreview();
        QCOMPARE(w.previewExaggeration->value(), 2.0);
        QCOMPARE(w.scene->options().zscale, 2.0);
        w.previewExaggeration->setValue(1);
        setGrid(w, 10, 10, 5, 200, 100, 5);  // 25 m thick: 20
        w.updatePreview();
        QCOMPARE(w.previewExaggeration->value(), 20.0);
        QVERIFY(w.autoExaggeration);
        setGrid(w, 10, 10, 5, 200, 100, 1);  // 5 m thick: 100, limited to 20
        w.updatePreview();
        QCOMPARE(w.previewExaggeration->value(), 20.0);
    }

    // Cell edges: none at build above 120 cells along an axis, but restyle draws them on request;
    // a one-row model is seen from the front.
    void meshRuleAndCamera() {
        BuilderWindow w(nullptr);
        setGrid(w, 121, 1, 1, 10, 10, 10);
        w.updatePreview();
        QVERIFY2(w.scene, qPrintable(labelText(w)));
        QVERIFY(w.previewMesh->isChecked());
        QVERIFY(!w.scene->options().mesh);
        QCOMPARE(QString::fromStdString(w.scene->options().camera), QString("front"));
        w.previewMesh->setChecked(false);
        w.previewMesh->setChecked(true);
        QVERIFY(w.scene->options().mesh);
        setGrid(w, 120, 2, 1, 10, 10, 10);
        w.updatePreview();
        QVERIFY(w.scene->options().mesh);
        QCOMPARE(QString::fromStdString(w.scene->options().camera), QString("iso"));
    }

    // A property the case lacks changes nothing; a rebuild then falls back to PORO.
    void missingPropertyAndRestyle() {
        BuilderWindow w(nullptr);
        w.updatePreview();
        QVERIFY2(w.scene, qPrintable(labelText(w)));
        w.previewProperty->setCurrentText("SATNUM");
        QCOMPARE(QString::fromStdString(w.scene->options().property), QString("SATNUM"));
        QCOMPARE(QString::fromStdString(w.scene->options().colormap), QString("jet"));
        QCOMPARE(QString::fromStdString(w.scene->options().title), QString("Preview: SATNUM"));
        w.previewProperty->setCurrentText("PORO");
        std::erase_if(w.previewCase->properties,
                      [](const post::PropertyInfo& p) { return p.name == "PVTNUM"; });
        const double zscale = w.scene->options().zscale;
        w.previewFrame->setChecked(false);
        QVERIFY(!w.scene->options().outline);
        w.previewProperty->setCurrentText("PVTNUM");
        w.previewFrame->setChecked(true);  // not applied either: the property is missing
        QCOMPARE(QString::fromStdString(w.scene->options().property), QString("PORO"));
        QCOMPARE(QString::fromStdString(w.scene->options().title), QString("Preview: PORO"));
        QVERIFY(!w.scene->options().outline);
        QCOMPARE(w.scene->options().zscale, zscale);
        w.previewProperty->addItem("NOSUCH");
        w.previewProperty->setCurrentText("NOSUCH");
        w.updatePreview();
        QCOMPARE(QString::fromStdString(w.scene->options().property), QString("PORO"));
        QCOMPARE(QString::fromStdString(w.scene->options().title), QString("Preview: PORO"));
    }

    void labelsOfOtherOutcomes() {
        BuilderWindow w(nullptr);
        w.model.schedule.wells.clear();
        for (auto& period : w.model.schedule.periods) period.ctl.clear();
        w.updatePreview();
        QVERIFY2(labelText(w).endsWith("wells: none"), qPrintable(labelText(w)));
        post::SceneView* shown = w.scene.get();
        QVERIFY(shown);
        // Too many cells: nothing is read and the preview shown stays.
        w.model = studio::BuilderModel();
        setGrid(w, 200, 200, 76, 10, 10, 1);
        w.updatePreview();
        QCOMPARE(labelText(w), QString("Preview skipped: more than 3 million cells."));
        QCOMPARE(w.scene.get(), shown);
        // A deck the reader rejects: its located message, and the view is empty.
        w.model = studio::BuilderModel();
        w.model.schedule.wells[1].perfs[0].i = 99;
        w.updatePreview();
        QVERIFY2(labelText(w).startsWith("Preview not available: "), qPrintable(labelText(w)));
        QVERIFY(!w.scene && !w.previewCase);
        QCOMPARE(rendererCount(w), 1);
        w.model = studio::BuilderModel();
        w.updatePreview();
        QVERIFY(w.scene);
        QVERIFY(rendererCount(w) >= 1);
    }

    // Each window keeps its preview files in a folder of its own that only the user can enter; a
    // new preview deletes the window's previous results file, never another window's.
    void windowsKeepTheirFilesApart() {
        auto* a = new BuilderWindow(nullptr);
        BuilderWindow b(nullptr);
        a->updatePreview();
        b.updatePreview();
        const QString firstA = a->previewResultsPath, firstB = b.previewResultsPath;
        QVERIFY(QFileInfo::exists(firstA) && QFileInfo::exists(firstB));
        const QString folderA = QFileInfo(firstA).absolutePath(), folderB = QFileInfo(firstB).absolutePath();
        QVERIFY(folderA != folderB);
        QVERIFY(privateFolder(folderA) && privateFolder(folderB));
        a->updatePreview();
        QVERIFY(!QFileInfo::exists(firstA));
        QVERIFY(QFileInfo::exists(a->previewResultsPath));
        QVERIFY(QFileInfo::exists(firstB));
        delete a;  // its folder goes with it
        QVERIFY(!QFileInfo::exists(folderA));
        QVERIFY(QFileInfo::exists(firstB));
    }

    // A preview asked for while a busy task runs starts when the task has ended: the task lasts
    // until the preview has been asked for from its event loop.
    void previewWaitsForTheBusyTask() {
        BuilderWindow w(nullptr);
        Gate asked;
        QTimer::singleShot(0, &w, [&] {
            w.updatePreview();
            asked.open();
        });
        bool passed = false;
        studio::runBusy(&w, "Busy ...", [&] { passed = asked.pass(); });
        QVERIFY(passed);
        QVERIFY(w.previewStale);
        QVERIFY(!w.scene);
        QTRY_VERIFY_WITH_TIMEOUT(w.scene != nullptr, kWaitMs);
        QVERIFY(!w.previewStale);
    }

    void closingWithPreviewShown() {
        auto* w = new BuilderWindow(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<BuilderWindow> alive(w);
        vtkSmartPointer<vtkGenericOpenGLRenderWindow> window = w->previewView->renderWindow();
        QCOMPARE(window->GetRenderers()->GetNumberOfItems(), 1);  // no preview before the window is up
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->tabs->currentIndex(), 0);
        // The window's first preview, built once it is up (when that is depends on the machine).
        QTRY_VERIFY_WITH_TIMEOUT(w->scene != nullptr, kWaitMs);
        w->updatePreview();
        QVERIFY(w->scene);
        QVERIFY(window->HasRenderer(w->scene->renderer()));
        const QString folder = QFileInfo(w->previewResultsPath).absolutePath();
        w->showDeckTab();
        QVERIFY(w->deckView->toPlainText().contains("*RUN"));
        w->tabs->setCurrentIndex(0);
        QVERIFY(waitForPaint(w->previewView));  // the preview drawn on the display, then closed
        QVERIFY(w->close());
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kWaitMs);
        QCOMPARE(window->GetRenderers()->GetNumberOfItems(), 0);
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_MAIN(DesignerPreviewTest)
#include "designer_preview_test.moc"
