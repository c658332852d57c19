// The Model Designer shown with its 3D preview under a real display: closing the window takes the
// renderer out of the render window first and does not crash.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRendererCollection.h>

#include "studioqt/designer_window.hpp"
#include "studioqt/vtk_view.hpp"

class DesignerPreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void closingWithPreviewShown() {
        auto* w = new studio::BuilderWindow(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<studio::BuilderWindow> alive(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->tabs->currentIndex(), 0);
        vtkSmartPointer<vtkGenericOpenGLRenderWindow> window = w->previewView->renderWindow();
        QCOMPARE(window->GetRenderers()->GetNumberOfItems(), 1);
        w->showDeckTab();
        QVERIFY(w->deckView->toPlainText().contains("*RUN"));
        w->tabs->setCurrentIndex(0);
        QTest::qWait(50);
        QVERIFY(w->close());
        QTRY_VERIFY(alive.isNull());
        QCOMPARE(window->GetRenderers()->GetNumberOfItems(), 0);
    }
};

QTEST_MAIN(DesignerPreviewTest)
#include "designer_preview_test.moc"
