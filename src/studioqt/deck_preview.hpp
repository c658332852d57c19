#pragma once
// The Deck Editor's 3D preview: the grid and static arrays that zansim's deck reader wrote into a
// preview results file, drawn by the 3-D result scene in a window of its own, in process.
#include <memory>

#include <vtkSmartPointer.h>
#include <QMainWindow>
#include <QString>

#include "post/result_case.hpp"
#include "view/scene_view.hpp"

class QComboBox;
class QLabel;
class vtkRenderer;

namespace studio {

class VtkView;

// The preview's property choice: PORO, PERMX, PERMZ, SATNUM, PVTNUM, DEPTH and PORV.
QComboBox* previewPropertyBox();
// The light-grey renderer a preview view shows while it has no scene, added to the view.
vtkSmartPointer<vtkRenderer> addEmptyRenderer(VtkView* view);

class DeckPreview : public QMainWindow {
  public:
    explicit DeckPreview(QWidget* parent = nullptr);
    ~DeckPreview() override;

    // Shows the case of a preview results file under `title`; false with the reason in the status
    // line (and lastError) when it cannot be opened or drawn, the view then empty.
    bool showResults(const QString& resultsPath, const QString& title);
    QString lastError;
    QComboBox* property = nullptr;
    QLabel* status = nullptr;
    VtkView* view = nullptr;
    std::shared_ptr<post::ResultCase> resultCase;
    std::unique_ptr<post::SceneView> scene;

  private:
    vtkSmartPointer<vtkRenderer> empty;
    void restyle();
    void clear();
};

}  // namespace studio
