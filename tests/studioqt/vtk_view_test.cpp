#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QTest>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCubeSource.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "studio_test_waits.hpp"
#include "studioqt/vtk_view.hpp"

class VtkViewTest : public QObject {
    Q_OBJECT

  public:
    static void initMain() {
        QSurfaceFormat format;
        format.setVersion(3, 2);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setDepthBufferSize(24);
        QSurfaceFormat::setDefaultFormat(format);
    }

    // Read-back pixels: a good part shows the cube, a good part the background.
    static void checkImage(const QImage& image) {
        QVERIFY(!image.isNull());
        int cubePixels = 0, backgroundPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 60 && c.red() > 2 * c.blue()) ++cubePixels;
                if (c.red() < 3 && c.green() < 3 && qAbs(c.blue() - 77) < 3) ++backgroundPixels;
            }
        const int all = image.width() * image.height();
        QVERIFY2(cubePixels > all / 20, qPrintable(QString("cube pixels %1 of %2").arg(cubePixels).arg(all)));
        QVERIFY2(backgroundPixels > all / 4,
                 qPrintable(QString("background pixels %1 of %2").arg(backgroundPixels).arg(all)));
    }

  private slots:
    void rendersACube() {
        studio::VtkView view;
        view.resize(240, 200);
        vtkNew<vtkCubeSource> cube;
        vtkNew<vtkPolyDataMapper> mapper;
        mapper->SetInputConnection(cube->GetOutputPort());
        vtkNew<vtkActor> actor;
        actor->SetMapper(mapper);
        actor->GetProperty()->SetColor(1.0, 0.2, 0.1);
        actor->RotateX(30);
        actor->RotateY(40);
        vtkNew<vtkRenderer> renderer;
        renderer->SetBackground(0.0, 0.0, 0.3);
        renderer->AddActor(actor);
        renderer->ResetCamera();
        view.renderWindow()->AddRenderer(renderer);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        checkImage(view.grabFramebuffer());
        // A new size makes VTK resize its framebuffers inside the frame.
        view.resize(320, 260);
        QVERIFY(waitForPaint(&view));
        const QImage larger = view.grabFramebuffer();
        QCOMPARE(larger.size(), QSize(320, 260) * view.devicePixelRatio());
        checkImage(larger);

        // A drag with the left button turns the camera through VTK's interactor.
        double before[3], after[3];
        renderer->GetActiveCamera()->GetPosition(before);
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(160, 110), view.mapToGlobal(QPointF(160, 110)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(160, 110));
        renderer->GetActiveCamera()->GetPosition(after);
        QVERIFY(std::abs(after[0] - before[0]) + std::abs(after[1] - before[1]) +
                    std::abs(after[2] - before[2]) >
                1e-3);
        checkImage(view.grabFramebuffer());
    }
};

QTEST_MAIN(VtkViewTest)
#include "vtk_view_test.moc"
