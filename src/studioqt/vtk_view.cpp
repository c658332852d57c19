#include "studioqt/vtk_view.hpp"

#include <algorithm>

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include <vtkCommand.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkGenericRenderWindowInteractor.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkNew.h>
#include <vtkOpenGLState.h>

namespace studio {

VtkView::VtkView(QWidget* parent) : QOpenGLWidget(parent) {
    window_ = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    // Qt owns the context and the frame: VTK renders into its own framebuffers and, at the end of
    // each frame, blits the image into the framebuffer bound then (the widget's).
    window_->SetFrameBlitModeToBlitToCurrent();
    window_->SetReadyForRendering(false);
    // Single-sampled like the widget's framebuffer, so the blit needs no resolve.
    window_->SetMultiSamples(0);
    for (unsigned long event :
         {vtkCommand::WindowMakeCurrentEvent, vtkCommand::WindowIsCurrentEvent, vtkCommand::WindowFrameEvent,
          vtkCommand::WindowSupportsOpenGLEvent, vtkCommand::WindowIsDirectEvent})
        window_->AddObserver(event, this, &VtkView::onWindowEvent);

    interactor_ = vtkSmartPointer<vtkGenericRenderWindowInteractor>::New();
    interactor_->SetRenderWindow(window_);
    vtkNew<vtkInteractorStyleTrackballCamera> style;
    interactor_->SetInteractorStyle(style);
    // The interactor asks for a frame; Qt decides when to paint.
    interactor_->EnableRenderOff();
    interactor_->AddObserver(vtkCommand::RenderEvent, this, &VtkView::onWindowEvent);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

VtkView::~VtkView() {
    makeCurrent();
    if (initialized_) window_->Finalize();
    window_->RemoveAllObservers();
    interactor_->RemoveAllObservers();
    doneCurrent();
}

vtkGenericOpenGLRenderWindow* VtkView::renderWindow() const {
    return window_;
}
vtkGenericRenderWindowInteractor* VtkView::interactor() const {
    return interactor_;
}

void VtkView::onWindowEvent(vtkObject* caller, unsigned long event, void* data) {
    switch (event) {
        case vtkCommand::WindowMakeCurrentEvent:
            // makeCurrent also binds the widget's framebuffer; inside a frame that would change the
            // binding under VTK's feet.
            if (QOpenGLContext::currentContext() != context()) makeCurrent();
            break;
        case vtkCommand::WindowIsCurrentEvent:
            *static_cast<bool*>(data) = context() && QOpenGLContext::currentContext() == context();
            break;
        case vtkCommand::WindowSupportsOpenGLEvent:
        case vtkCommand::WindowIsDirectEvent:
            *static_cast<int*>(data) = 1;
            break;
        case vtkCommand::RenderEvent:
            if (caller == interactor_.GetPointer()) update();
            break;
        default:
            break;
    }
}

void VtkView::initializeGL() {
    window_->SetOwnContext(false);
    window_->SetMapped(true);
    window_->OpenGLInitContext();
    window_->SetReadyForRendering(true);
    // Started only now: earlier, VTK would set up OpenGL without a context.
    interactor_->Initialize();
    initialized_ = true;
    resizeGL(width(), height());
}

void VtkView::resizeGL(int w, int h) {
    const double ratio = devicePixelRatioF();
    const int pw = std::max(static_cast<int>(w * ratio + 0.5), 1),
              ph = std::max(static_cast<int>(h * ratio + 0.5), 1);
    window_->SetSize(pw, ph);
    interactor_->SetSize(pw, ph);
}

void VtkView::paintGL() {
    if (!initialized_) return;
    vtkOpenGLState* state = window_->GetState();
    // Qt has bound the widget's framebuffer and may have changed other state since the last frame:
    // VTK's cache of the GL state is read afresh, and at the end of the frame VTK blits its image
    // into the bound framebuffer.
    state->Reset();
    state->Push();
    window_->Render();
    state->Pop();
}

void VtkView::passMouse(QMouseEvent* event, unsigned long vtkEvent) {
    const double ratio = devicePixelRatioF();
    const QPointF at = event->position() * ratio;
    const Qt::KeyboardModifiers mods = event->modifiers();
    interactor_->SetEventInformationFlipY(static_cast<int>(at.x()), static_cast<int>(at.y()),
                                          (mods & Qt::ControlModifier) ? 1 : 0,
                                          (mods & Qt::ShiftModifier) ? 1 : 0);
    interactor_->SetAltKey((mods & Qt::AltModifier) ? 1 : 0);
    interactor_->InvokeEvent(vtkEvent, event);
}

namespace {

// VTK's press or release event of a Qt mouse button; 0 for buttons VTK does not know.
unsigned long buttonEvent(Qt::MouseButton button, bool press) {
    switch (button) {
        case Qt::LeftButton:
            return press ? vtkCommand::LeftButtonPressEvent : vtkCommand::LeftButtonReleaseEvent;
        case Qt::MiddleButton:
            return press ? vtkCommand::MiddleButtonPressEvent : vtkCommand::MiddleButtonReleaseEvent;
        case Qt::RightButton:
            return press ? vtkCommand::RightButtonPressEvent : vtkCommand::RightButtonReleaseEvent;
        default:
            return 0;
    }
}

}  // namespace

void VtkView::mousePressEvent(QMouseEvent* event) {
    if (const unsigned long e = buttonEvent(event->button(), true)) passMouse(event, e);
}

void VtkView::mouseReleaseEvent(QMouseEvent* event) {
    if (const unsigned long e = buttonEvent(event->button(), false)) passMouse(event, e);
}

void VtkView::mouseMoveEvent(QMouseEvent* event) {
    passMouse(event, vtkCommand::MouseMoveEvent);
}

void VtkView::wheelEvent(QWheelEvent* event) {
    const double ratio = devicePixelRatioF();
    const QPointF at = event->position() * ratio;
    interactor_->SetEventInformationFlipY(static_cast<int>(at.x()), static_cast<int>(at.y()));
    const int delta = event->angleDelta().y();
    if (delta > 0) interactor_->InvokeEvent(vtkCommand::MouseWheelForwardEvent, event);
    if (delta < 0) interactor_->InvokeEvent(vtkCommand::MouseWheelBackwardEvent, event);
}

}  // namespace studio
