// The Deck Editor's 3D preview window: a result case opened from the preview results file and drawn
// by the result scene in a VTK view, with the property to colour by.
#include "studioqt/deck_preview.hpp"

#include <exception>
#include <string>

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRenderer.h>

#include "studioqt/vtk_view.hpp"
#include "studioqt/widgets.hpp"
#include "view/view_options.hpp"

namespace studio {

namespace {

bool isPermeability(const std::string& property) {
    return property.rfind("PERM", 0) == 0;
}

}  // namespace

QComboBox* previewPropertyBox() {
    auto* box = new QComboBox;
    box->addItems({"PORO", "PERMX", "PERMZ", "SATNUM", "PVTNUM", "DEPTH", "PORV"});
    return box;
}

vtkSmartPointer<vtkRenderer> addEmptyRenderer(VtkView* view) {
    auto renderer = vtkSmartPointer<vtkRenderer>::New();
    renderer->SetBackground(0.96, 0.97, 0.99);
    view->renderWindow()->AddRenderer(renderer);
    return renderer;
}

DeckPreview::DeckPreview(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Preview 3D");
    setWindowIcon(statusIcon(0));
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Property:"));
    property = previewPropertyBox();
    row->addWidget(property);
    row->addStretch(1);
    v->addLayout(row);
    view = new VtkView;
    view->setMinimumSize(320, 240);
    empty = addEmptyRenderer(view);
    v->addWidget(view, 1);
    status = new QLabel;
    status->setWordWrap(true);
    status->setTextFormat(Qt::RichText);
    v->addWidget(status);
    setCentralWidget(central);
    connect(property, &QComboBox::currentIndexChanged, this, [this](int) { restyle(); });
    resize(820, 620);
}

DeckPreview::~DeckPreview() {
    clear();
    if (view && empty) view->renderWindow()->RemoveRenderer(empty);
}

void DeckPreview::clear() {
    if (scene && view) {
        view->renderWindow()->RemoveRenderer(scene->renderer());
        view->renderWindow()->AddRenderer(empty);
    }
    scene.reset();
    resultCase.reset();
}

bool DeckPreview::showResults(const QString& resultsPath, const QString& title) {
    clear();
    setWindowTitle("Preview 3D - " + title);
    lastError.clear();
    try {
        resultCase = post::ResultCase::open(resultsPath.toStdString(), title.toStdString());
        scene = std::make_unique<post::SceneView>(resultCase);
        post::ViewOptions o;
        const std::string chosen = property->currentText().toStdString();
        o.property = resultCase->hasProperty(chosen) ? chosen : "PORO";
        o.step = 0;
        o.rangeMode = "step";
        o.colormap = isPermeability(o.property) ? "viridis" : "turbo";
        o.log = isPermeability(o.property);
        o.camera = resultCase->ny == 1 ? "front" : "iso";
        o.lengthUnit = resultCase->lengthUnit;  // the axes in the deck's length unit (ft for FIELD)
        o.title = "Preview: " + o.property;
        o.font = 13;
        scene->apply(o);
        view->renderWindow()->RemoveRenderer(empty);
        view->renderWindow()->AddRenderer(scene->renderer());
        scene->setCamera(o.camera);
    } catch (const std::exception& e) {
        clear();
        lastError = QString::fromStdString(e.what());
        status->setText("<span style='color:#b42318'>Preview failed: " + lastError.toHtmlEscaped() +
                        "</span>");
        view->update();
        return false;
    }
    QString wells;
    for (const post::Well& well : resultCase->wells) wells += QString::fromStdString(well.name) + " ";
    status->setText(QString("<span style='color:#1a7f37'><b>Grid built by zansim's deck reader.</b></span> "
                            "%1 cells (%2 active); wells: %3")
                        .arg(static_cast<qulonglong>(resultCase->cellCount()))
                        .arg(resultCase->activeCellCount())
                        .arg(wells.isEmpty() ? QString("none") : wells.toHtmlEscaped()));
    view->update();
    return true;
}

void DeckPreview::restyle() {
    if (!scene || !resultCase) return;
    const std::string chosen = property->currentText().toStdString();
    if (!resultCase->hasProperty(chosen)) return;
    post::ViewOptions o = scene->options();
    o.property = chosen;
    o.colormap = chosen == "SATNUM" || chosen == "PVTNUM" ? "jet"
                 : isPermeability(chosen)                 ? "viridis"
                                                          : "turbo";
    o.log = isPermeability(chosen);
    o.title = "Preview: " + chosen;
    try {
        scene->apply(o);
    } catch (const std::exception& e) {
        status->setText("<span style='color:#b42318'>Preview failed: " +
                        QString::fromStdString(e.what()).toHtmlEscaped() + "</span>");
    }
    view->update();
}

}  // namespace studio
