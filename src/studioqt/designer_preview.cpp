// The Model Designer's 3D preview: the generated deck is read and built by zansim's deck reader on a
// worker thread, which writes the grid and the static arrays into a results file; that file is
// opened as a result case and drawn by the 3-D result scene in the "3D preview" tab.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkRenderer.h>

#include "deckcheck/deck_check.hpp"
#include "post/result_case.hpp"
#include "studioqt/deck_preview.hpp"
#include "studioqt/designer_busy.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/vtk_view.hpp"
#include "view/scene_view.hpp"
#include "view/view_options.hpp"

namespace studio {

// What the preview's worker task hands back to the window.
struct PreviewResult {
    DeckCheck check;
    std::shared_ptr<post::ResultCase> previewCase;
    std::unique_ptr<post::SceneView> scene;
    post::ViewOptions options;
    double extent = 0;         // the larger of the case's x and y ranges
    double thickness = 0;      // mean column thickness of the case
    double chosenZScale = -1;  // vertical exaggeration chosen automatically, -1 for none
    std::string error;         // why the case could not be opened or drawn
};

namespace {

constexpr std::int64_t kPreviewCellLimit = 3000000;
constexpr int kMeshCellsPerAxis = 120;

// Copies of everything the worker needs, made on the GUI thread: the task never reads the model.
struct PreviewRequest {
    std::string deckPath, resultsPath, title, caseName, deck, property, lengthUnit;
    double zScale = 1, lastExtent = -1, lastThickness = -1;
    bool autoZScale = true, mesh = true, frame = true, axes = true;
};

bool startsWithPerm(const std::string& property) {
    return property.rfind("PERM", 0) == 0;
}

QString failureLabel(const QString& head, const std::string& message) {
    return "<span style='color:#b42318'>" + head + QString::fromStdString(message).toHtmlEscaped() +
           "</span>";
}

// The vertical exaggeration that makes a column a quarter as high as the model is wide, 1 to 20.
double chosenExaggeration(double extent, double thickness) {
    return std::clamp(std::round(0.25 * extent / std::max(thickness, 1e-9)), 1.0, 20.0);
}

// Runs on the worker thread: writes the deck, reads it with zansim's reader (which writes the
// results file), opens the case and builds the scene with the preview's options.
PreviewResult buildPreview(const PreviewRequest& in) {
    PreviewResult out;
    {
        std::ofstream file(in.deckPath, std::ios::binary | std::ios::trunc);
        file.write(in.deck.data(), static_cast<std::streamsize>(in.deck.size()));
        file.close();
        if (!file) {
            out.check.error = "cannot write the preview deck " + in.deckPath;
            return out;
        }
    }
    out.check = checkDeck(in.deckPath, in.resultsPath, in.title);
    if (!out.check.ok) return out;
    try {
        out.previewCase = post::ResultCase::open(in.resultsPath, in.caseName);
        out.scene = std::make_unique<post::SceneView>(out.previewCase);
        const post::ResultCase& rc = *out.previewCase;
        post::ViewOptions& o = out.options;
        o.property = rc.hasProperty(in.property) ? in.property : "PORO";
        o.step = 0;
        o.rangeMode = "step";
        o.colormap = startsWithPerm(o.property) ? "viridis" : "turbo";
        o.log = startsWithPerm(o.property);
        out.extent = std::max(rc.xmax - rc.xmin, rc.ymax - rc.ymin);
        out.thickness = rc.meanColumnThickness();
        o.zscale = in.zScale;
        if (out.thickness > 0 && (in.autoZScale || in.zScale <= 1) &&
            (out.extent != in.lastExtent || out.thickness != in.lastThickness)) {
            out.chosenZScale = chosenExaggeration(out.extent, out.thickness);
            o.zscale = out.chosenZScale;
        }
        o.mesh = in.mesh;
        o.outline = in.frame;
        o.axes = in.axes;
        o.camera = rc.ny == 1 ? "front" : "iso";
        o.title = "Preview: " + o.property;
        o.font = 13;
        o.lengthUnit = in.lengthUnit;
        out.scene->apply(o);
    } catch (const std::exception& e) {
        out.error = e.what();
        out.scene.reset();
        out.previewCase.reset();
    }
    return out;
}

}  // namespace

bool BuilderWindow::previewAllowed(int nx, int ny, int nz) {
    return std::int64_t(nx) * ny * nz <= kPreviewCellLimit;
}

bool BuilderWindow::previewMeshAllowed(int nx, int ny, int nz) {
    return std::max({nx, ny, nz}) <= kMeshCellsPerAxis;
}

QWidget* BuilderWindow::previewPanel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Property:"));
    previewProperty = previewPropertyBox();
    row->addWidget(previewProperty);
    previewExaggeration = new QDoubleSpinBox;
    previewExaggeration->setRange(1, 100);
    previewExaggeration->setDecimals(1);
    previewExaggeration->setValue(1);
    previewExaggeration->setPrefix("z x ");
    row->addWidget(previewExaggeration);
    previewMesh = new QCheckBox("mesh");
    previewFrame = new QCheckBox("frame");
    previewFrame->setToolTip("Box frame around the model");
    previewAxes = new QCheckBox("axes");
    previewAxes->setToolTip("Axes with coordinate labels");
    row->addStretch(1);
    auto* update = new QPushButton("Update");
    row->addWidget(update);
    v->addLayout(row);
    // The drawing switches on a row of their own, so that the panel leaves the forms room on a
    // narrow screen.
    auto* drawing = new QHBoxLayout;
    for (QCheckBox* box : {previewMesh, previewFrame, previewAxes}) {
        box->setChecked(true);
        drawing->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this](bool) { restylePreview(); });
    }
    drawing->addStretch(1);
    v->addLayout(drawing);
    previewView = new VtkView;
    previewView->setMinimumSize(300, 250);
    previewWindow = previewView->renderWindow();
    // The empty view until a scene is shown, and again after a preview failed.
    previewRenderer = addEmptyRenderer(previewView);
    v->addWidget(previewView, 1);
    previewStatus = new QLabel;
    previewStatus->setWordWrap(true);
    previewStatus->setTextFormat(Qt::RichText);
    v->addWidget(previewStatus);
    connect(previewProperty, &QComboBox::currentIndexChanged, this, [this](int) { restylePreview(); });
    // Values set by the automatic choice come with the signals blocked: only the user's clear the flag.
    connect(previewExaggeration, &QDoubleSpinBox::valueChanged, this, [this](double) {
        autoExaggeration = false;
        restylePreview();
    });
    connect(update, &QPushButton::clicked, this, [this] { updatePreview(); });
    return panel;
}

void BuilderWindow::updatePreview() {
    // One busy task in the whole application: a preview asked for meanwhile tries again in 300 ms.
    if (previewBuilding || busyTaskRunning()) {
        previewStale = true;
        if (!previewRetryQueued) {
            previewRetryQueued = true;
            QTimer::singleShot(300, this, [this] {
                previewRetryQueued = false;
                if (previewStale) updatePreview();
            });
        }
        return;
    }
    previewStale = false;
    previewBuilding = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{previewBuilding};

    const std::int64_t cells = std::int64_t(model.grid.nx) * model.grid.ny * model.grid.nz;
    if (!previewAllowed(model.grid.nx, model.grid.ny, model.grid.nz)) {
        previewStatus->setText(
            "<span style='color:#b42318'>Preview skipped: more than 3 million cells.</span>");
        return;
    }
    // This window's own folder (mode 0700, a name nobody can guess): no other window or user can
    // read, replace or delete its preview files. It goes with the window.
    QTemporaryDir& folder = privateFolder();

    // The old preview goes before the new deck is read.
    if (scene) {
        scene.reset();
        previewWindow->AddRenderer(previewRenderer);
    }
    previewCase.reset();
    if (!previewResultsPath.isEmpty()) QFile::remove(previewResultsPath);
    previewResultsPath.clear();

    if (!folder.isValid()) {
        previewStatus->setText(failureLabel(
            "<b>Preview not available:</b> ",
            "cannot create a private folder for the preview files in " + QDir::tempPath().toStdString()));
        previewView->update();
        return;
    }
    const QString pid = QString::number(QCoreApplication::applicationPid());
    ++previewCounter;
    previewResultsPath = folder.filePath(QString("preview_%1_%2.sres.h5").arg(pid).arg(previewCounter));

    PreviewRequest in;
    in.deckPath = folder.filePath("preview_" + pid + ".dat").toStdString();
    in.resultsPath = previewResultsPath.toStdString();
    in.title = deckTitle().toStdString();
    in.caseName = model.title;
    in.deck = model.toDeck();
    in.property = previewProperty->currentText().toStdString();
    in.zScale = previewExaggeration->value();
    in.autoZScale = autoExaggeration;
    in.lastExtent = lastExtent;
    in.lastThickness = lastThickness;
    in.mesh = previewMesh->isChecked() && previewMeshAllowed(model.grid.nx, model.grid.ny, model.grid.nz);
    in.frame = previewFrame->isChecked();
    in.axes = previewAxes->isChecked();
    in.lengthUnit = model.units == ModelUnits::Field ? "ft" : "m";

    PreviewResult result;
    try {
        result = runBusy(this, QString("Building the 3D preview (%1 cells) ...").arg(cells),
                         [&in] { return buildPreview(in); });
    } catch (const std::exception& e) {
        result = PreviewResult{};
        result.check.error = e.what();
    }

    try {
        if (!result.check.ok) {
            previewStatus->setText(failureLabel("<b>Preview not available:</b> ", result.check.error));
            previewView->update();
            return;
        }
        if (!result.scene) {
            previewStatus->setText(failureLabel("Preview failed: ", result.error));
            previewView->update();
            return;
        }
        previewCase = std::move(result.previewCase);
        scene = std::move(result.scene);
        if (result.chosenZScale > 0) {
            const QSignalBlocker block(previewExaggeration);
            previewExaggeration->setValue(result.chosenZScale);
            autoExaggeration = true;
        }
        lastExtent = result.extent;
        lastThickness = result.thickness;
        statusBar()->showMessage(
            QString("Drawing the 3D preview (%1 cells) ...").arg(previewCase->activeCellCount()));
        previewWindow->RemoveRenderer(previewRenderer);
        previewWindow->AddRenderer(scene->renderer());
        scene->setCamera(result.options.camera);
        previewView->update();
        statusBar()->clearMessage();
        QString wells;
        for (const post::Well& well : previewCase->wells) wells += QString::fromStdString(well.name) + " ";
        if (wells.isEmpty()) wells = "none";
        previewStatus->setText(
            QString(
                "<span style='color:#1a7f37'><b>Grid built by zansim's deck reader.</b></span> %1 cells (%2 "
                "active); wells: %3")
                .arg(static_cast<qulonglong>(previewCase->cellCount()))
                .arg(previewCase->activeCellCount())
                .arg(wells.toHtmlEscaped()));
    } catch (const std::exception& e) {
        previewStatus->setText(failureLabel("Preview failed: ", e.what()));
    }
}

void BuilderWindow::restylePreview() {
    if (!scene || !previewCase) return;
    const std::string property = previewProperty->currentText().toStdString();
    // A property the case lacks changes nothing, the other options included.
    if (!previewCase->hasProperty(property)) return;
    post::ViewOptions o = scene->options();
    o.property = property;
    o.step = 0;
    o.rangeMode = "step";
    o.colormap = property == "SATNUM" || property == "PVTNUM" ? "jet"
                 : startsWithPerm(property)                   ? "viridis"
                                                              : "rainbow";
    o.log = startsWithPerm(property);
    o.zscale = previewExaggeration->value();
    o.mesh = previewMesh->isChecked();
    o.outline = previewFrame->isChecked();
    o.axes = previewAxes->isChecked();
    o.title = "Preview: " + property;
    try {
        scene->apply(o);
    } catch (const std::exception& e) {
        // The scene keeps its previous options and picture.
        previewStatus->setText(failureLabel("Preview failed: ", e.what()));
    }
    previewView->update();
}

}  // namespace studio
