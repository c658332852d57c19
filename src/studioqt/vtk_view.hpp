#pragma once
// A Qt 6 OpenGL widget that hosts a VTK render window: VTK draws into the widget's context, and the
// mouse drives a VTK interactor.
#include <QOpenGLWidget>

#include <vtkSmartPointer.h>

class vtkGenericOpenGLRenderWindow;
class vtkGenericRenderWindowInteractor;
class vtkObject;

namespace studio {

class VtkView : public QOpenGLWidget {
  public:
    explicit VtkView(QWidget* parent = nullptr);
    ~VtkView() override;

    vtkGenericOpenGLRenderWindow* renderWindow() const;
    vtkGenericRenderWindowInteractor* interactor() const;

  protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> window_;
    vtkSmartPointer<vtkGenericRenderWindowInteractor> interactor_;
    bool initialized_ = false;

    void onWindowEvent(vtkObject* caller, unsigned long event, void* data);
    void passMouse(QMouseEvent* event, unsigned long vtkEvent);
};

}  // namespace studio
