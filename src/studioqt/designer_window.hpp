#pragma once
// The Model Designer window: a section tree of pages whose form controls are bound to the fields of
// one designer model, the validation list, the generated deck and the 3D preview panel.
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vtkSmartPointer.h>

#include "designer/builder_model.hpp"
#include "studioqt/designer_case_page.hpp"
#include "studioqt/designer_chemical_page.hpp"
#include "studioqt/designer_fluid_page.hpp"
#include "studioqt/designer_geochemistry_page.hpp"
#include "studioqt/designer_grid_page.hpp"
#include "studioqt/designer_initial_page.hpp"
#include "studioqt/designer_rock_page.hpp"
#include "studioqt/designer_saturation_page.hpp"
#include "studioqt/designer_schedule_page.hpp"
#include "studioqt/designer_solver_page.hpp"
#include "studioqt/designer_text_page.hpp"
#include "studioqt/designer_thermal_page.hpp"
#include "studioqt/designer_wells_page.hpp"
#include "studioqt/widgets.hpp"
#include "view/scene_view.hpp"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidgetItem;
class QTemporaryDir;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class vtkGenericOpenGLRenderWindow;
class vtkRenderer;

namespace studio {

class DeckEditor;
class DeckHighlighter;
class LauncherWindow;
class WatchedFile;
class VtkView;
class BuilderWindow;

// The template with its unit placeholders ({L}, {P}, {T}, ...) written out for the unit system
// `units` ("FIELD", "SI", anything else reads as METRIC).
QString expandUnits(const QString& text, const std::string& units);

// Table rows of cell values and numeric tables: empty cells read as 0, all-empty rows are dropped.
Table tableToMatrix(const std::vector<std::vector<QVariant>>& rows);
std::vector<std::vector<QVariant>> matrixToTable(const Table& table);

// A word-wrapped explanation box under a page's forms.
QLabel* hintLabel(const QString& text);
// The table above a "+ row" / "- row" button pair.
QWidget* withRowButtons(QObject* context, GridTable* table);
// A caption above a numeric table of number columns 70 px wide with its row buttons, bound to
// `field`; the headers follow the unit system when `templates` are given.
QWidget* labelledTable(BuilderWindow& w, QLabel* caption, Table* field, const QStringList& titles,
                       const QStringList& templates);
// The file name proposed for a model's deck: the title with every run of other characters than
// letters, digits, "_" and "-" replaced by one "_", and ".dat".
QString suggestedDeckName(const std::string& title);

class BuilderWindow : public QMainWindow {
  public:
    explicit BuilderWindow(LauncherWindow* launcher, QWidget* parent = nullptr);
    ~BuilderWindow() override;

    // Replaces the model by the new model and shows it unchanged.
    void newModel();
    // Writes the generated deck to `path` (through a temporary file); false with a message shown
    // when it cannot be written.
    bool save(const QString& path);

    // Replaces the model by the named example (the new model for an empty name) after asking to
    // save a modified one; the model has no file then.
    void newModel(const QString& name);
    void openExample(const QString& name);
    // Reads a deck, study or foreign deck on a worker thread into the window; false leaves the
    // window as it was (after offering the Deck Editor unless `quiet`).
    bool importDeckFile(const QString& path);
    void openDeck();
    // Saves to the current deck, or to a file asked for when there is none or `saveAs`.
    bool saveDeck(bool saveAs);
    // True when the caller may replace the model: not modified, saved, or discarded.
    bool maybeSave();
    void runModel();
    // The Deck Editor on the saved file: a model without a file or with unsaved changes is saved
    // first, or (as always in quiet mode) handed over as a copy the editor's title names. Null
    // when cancelled or the save fails.
    DeckEditor* openDeckEditor();
    // Writes the generated deck and reads it with the simulator's reader; the verdict heads the
    // validation list.
    void checkWithSimulator();
    // Export as a ZANL study (designer_export.cpp): exportStudy asks for the file, exportStudyTo
    // writes the study proved to translate back to the generated deck; false when nothing was
    // written, with the reason in lastExportError (and a message box unless `quiet`).
    bool exportStudy();
    bool exportStudyTo(const QString& target);
    QString suggestedStudyPath() const;
    QString lastExportError;

    void markChanged();
    // Undo and redo of the model (designer_history.cpp): the model after each committed change as
    // its JSON, the entry shown and the entry last saved (-1 when no entry is). The window is
    // unmodified exactly at the saved entry.
    void undo();
    void redo();
    bool canUndo() const { return historyAt > 0; }
    bool canRedo() const { return historyAt + 1 < history.size(); }
    std::vector<std::string> history;
    std::size_t historyAt = 0;
    std::ptrdiff_t historySaved = 0;
    static constexpr std::size_t kHistoryEntries = 200;
    static constexpr std::size_t kHistoryBytes = std::size_t(256) << 20;
    QAction *undoAction = nullptr, *redoAction = nullptr;  // enabled while there is a step to take
    // Stores the value of the field being edited into the model, as leaving the field would: the
    // toolbar buttons and shortcuts take no focus, so a typed value counts before any save, run,
    // check, close or open. commitEdits then refuses (false, the reason in lastSaveNote, the field
    // shown) while a field holds text that is not a value: saving, running, checking or exporting
    // would use the model's earlier value.
    void storeFocusField();
    bool commitEdits();
    // The first shown field or table cell whose text is not a value (marked "zanRejected"), with
    // the message that names it; nothing when every one reads.
    struct RejectedInput {
        int page = 0;
        QWidget* field = nullptr;
        GridTable* grid = nullptr;
        QTableWidgetItem* cell = nullptr;  // the cell of a table; null for a list field
        QString message;
    };
    std::optional<RejectedInput> firstRejectedInput() const;
    void updateTitle();
    void refreshValidation();
    void refreshDeckText();
    void deckChanged();
    QString deckTitle() const;
    void showPage(int page);
    void showDeckTab();
    void refreshForms();
    // Rock properties and initialization pages: the cell-array group editor and the widgets whose
    // rows the visibility update shows.
    void arrayEditor(QLayout* layout, const QString& title, ArraySpec* spec, double maximum, bool equalsI,
                     const QString& name);
    std::vector<QWidget*> kvInitialRows;
    QLineEdit* zglobalEdit = nullptr;
    QDoubleSpinBox* temperSpin = nullptr;
    QFormLayout* temperatureForm = nullptr;
    void updateVisibility();
    void updatePreview();
    // The 3D preview: the display options applied again to the scene shown, without reading the
    // deck; the size rules (at most 3,000,000 cells are previewed; cell edges are drawn at build only
    // with at most 120 cells along every axis); the case and scene shown, the results file of the
    // last preview.
    void restylePreview();
    static bool previewAllowed(int nx, int ny, int nz);
    static bool previewMeshAllowed(int nx, int ny, int nz);
    std::shared_ptr<post::ResultCase> previewCase;
    std::unique_ptr<post::SceneView> scene;
    QString previewResultsPath;
    int previewCounter = 0;
    double lastExtent = -1, lastThickness = -1;
    bool previewRetryQueued = false;  // one 300 ms retry at a time while a busy task runs
    // The unit system combo box's handler (entry text of the combo box).
    void unitSystemChosen(const QString& entry);
    // "Use the forms" of a kept section: replaces its text by the forms only when they reproduce
    // every statement, else keeps the text and lists (box and lastUseFormsNote) what would be lost.
    void useFormsFor(int section);
    QString lastUseFormsNote;
    // The grid page's cell counts changed: the cell-size lists follow them and the forms refill.
    void gridSizeChanged();

    void fillGeochemistryTables();
    // A row of widgets without margins for a form row.
    static QWidget* zeroMarginRow(std::initializer_list<QWidget*> widgets);

    QString expandUnits(const QString& text) const;

    // The model and the widgets, open to the window's tests and start options.
    BuilderModel model;
    bool changed = false, loading = false, deckStale = true, previewStale = true;
    bool autoExaggeration = true;
    QString currentPath;
    bool opening = false;
    bool quiet = false;     // no question or report boxes (start options and tests)
    QString checkVerdict;   // the last check's head line, and its error on the next line
    QString lastOpenError;  // why the last import failed
    // The canonical path of the deck imported as text (not restored from the designer's model line)
    // until it is first saved over; empty otherwise. The note of the last save over it.
    QString importedOriginal, lastSaveNote;
    QStringList lastNotes;  // the notes of the last import
    // The non-modal box with the notes of the last import, while it is shown.
    QPointer<QMessageBox> importNoteBox;
    // The deck file as this window last read or wrote it, watched for changes by other windows.
    WatchedFile* watched = nullptr;
    bool askingAboutFile = false;
    // The file changed on disk: reload offered when the model is unmodified, else noted for the save.
    void fileChangedOnDisk();
    // Where the file dialogs start: the deck's folder, else the project folder.
    QString dialogFolder() const;

    // Per page (in page order): the widget holding its forms, and the notice shown above them while
    // the page's section is kept as imported text (the forms are then read-only).
    std::vector<QWidget*> pageBodies, pageNotices;
    std::vector<QLabel*> pageNoticeTexts;
    // The section (0 to 6) whose deck a page's forms write; -1 for the Additional keywords page.
    static int sectionOfPage(int page);
    // True while the page's section is kept as imported text.
    bool pageKept(int page) const;
    // Pages of kept sections: read-only under their notice, every field empty ("kept as text")
    // except the deck's own unit system and description; the other pages get their fields back.
    void showKeptPages();
    QTreeWidget* sectionTree = nullptr;
    std::vector<QTreeWidgetItem*> sectionItems;
    std::vector<QAction*> sectionActions;
    QStackedWidget* pages = nullptr;
    QListWidget* validationList = nullptr;
    QTabWidget* tabs = nullptr;
    QPlainTextEdit* deckView = nullptr;
    DeckHighlighter* deckHighlighter = nullptr;
    QTimer* deckTimer = nullptr;
    QLabel* cellCountLabel = nullptr;
    std::array<QSpinBox*, 3> gridSpins{};

    GridTable *solutionTable = nullptr, *kineticTable = nullptr;

    // The pages that are classes of their own, each with its fields, editing and refresh.
    std::unique_ptr<WellsPage> wellsPage;
    std::unique_ptr<SchedulePage> schedulePage;
    std::unique_ptr<CasePage> casePage;
    std::unique_ptr<SolverPage> solverPage;
    std::unique_ptr<ChemicalPage> chemicalPage;
    std::unique_ptr<ThermalPage> thermalPage;
    std::unique_ptr<RockPage> rockPage;
    std::unique_ptr<TextPage> textPage;
    std::unique_ptr<InitialPage> initialPage;
    std::unique_ptr<GeochemistryPage> geochemistryPage;
    std::unique_ptr<GridPage> gridPage;
    std::unique_ptr<FluidPage> fluidPage;
    std::unique_ptr<SaturationPage> saturationPage;

    QComboBox* previewProperty = nullptr;
    QDoubleSpinBox* previewExaggeration = nullptr;
    QCheckBox *previewMesh = nullptr, *previewFrame = nullptr, *previewAxes = nullptr;
    QLabel* previewStatus = nullptr;
    VtkView* previewView = nullptr;

    // Visibility items (shown or hidden by the fluid model and the processes).
    struct Visibility {
        QWidget *boPvt = nullptr, *water = nullptr, *eos = nullptr, *co2 = nullptr, *kv = nullptr;
        QWidget *thermalCheck = nullptr, *thermalNote = nullptr, *thermalGroup = nullptr,
                *thermalRock = nullptr;
        QWidget *specheat = nullptr, *specrock = nullptr, *oilvisct = nullptr, *watvisct = nullptr,
                *thermalBlock = nullptr;
        QWidget *polymer = nullptr, *surfactant = nullptr, *alkaline = nullptr, *chemSystem = nullptr;
        QWidget *solutions = nullptr, *kinetics = nullptr;
        QWidget *threePhase = nullptr, *wettability = nullptr;
        QWidget* fracture = nullptr;
        QWidget *vertical = nullptr, *userInput = nullptr, *gcInitial = nullptr;
        QFormLayout* verticalForm = nullptr;
        QFormLayout* userForm = nullptr;
        QWidget *woc = nullptr, *goc = nullptr, *pb = nullptr;
        std::vector<QWidget*> waterRows, oilRows, fractureRows, fractureOilRows;
    } vis;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    LauncherWindow* launcher;
    std::vector<std::function<void()>> refreshers;
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> previewWindow;
    vtkSmartPointer<vtkRenderer> previewRenderer;
    bool previewBuilding = false;
    std::vector<bool> emptiedPages;  // pages whose fields showKeptPages has emptied
    // Groups of a page that show no values (and are disabled) while the model does not use them:
    // the PERMJ group while PERMJ equals PERMI.
    struct UnusedGroup {
        int page;
        QWidget* group;
        std::function<bool()> unused;
        QString placeholder;
        bool emptied = false;
    };
    std::vector<UnusedGroup> unusedGroups;
    // This window's private folder (mode 0700, removed with the window) for its check and preview
    // files, made on first use; another window's files never share it.
    std::unique_ptr<QTemporaryDir> workFolder;
    QTemporaryDir& privateFolder();
    // Shows a model that has just replaced the window's: first region, well and period, every view.
    // `stage`, when given, is called after each refresh step with the step's name.
    void showModel(const std::function<void(const char*)>& stage = {});

    // The model shown as the only entry of the history (saved unless the window is modified); a
    // change recorded after the entry shown (undone entries after it go); the entry shown.
    void resetHistory();
    // Typing into `edit` shows the modified mark at once (connected once per field).
    void marksTyping(QLineEdit* edit);
    void recordHistory();
    void showHistoryEntry();
    void updateHistoryActions();
    bool showingHistory = false;
    // A change noted: recorded at once, or once typing into a free-text box pauses; a pending
    // record taken now.
    void noteChangeForHistory();
    void flushHistory();
    QTimer* historyTimer = nullptr;

    void buildUi();
    void buildFileActions();
    QWidget* wrapPage(const QString& title, const QString& subtitle, QLayout* layout);
    QWidget* previewPanel();
    void tabChanged(int index);
    template <class Box, class Field>
    void bindSpin(Box* box, Field* field, const QString& tooltip);

  public:
    // The number of field refreshes registered so far, and those from `first` on, taken out of the
    // window's list for a page that refreshes its own fields.
    std::size_t refresherCount() const { return refreshers.size(); }
    std::vector<std::function<void()>> takeRefreshers(std::size_t first);
    // A group of `page` that shows `placeholder` and no values (and is disabled) while `unused`.
    void addUnusedGroup(int page, QWidget* group, std::function<bool()> unused, const QString& placeholder);
    // Form binding helpers: each creates a control bound to one model field and registers its refresh.
    QSpinBox* ispin(int* field, int minimum, int maximum, const QString& tooltip = {});
    QDoubleSpinBox* dspin(double* field, double minimum, double maximum, int decimals,
                          const QString& unit = {}, const QString& tooltip = {});
    // A number the user may leave unset: the box shows -1 (held at its minimum) while it is unset,
    // and setting -1 unsets it.
    QSpinBox* ispin(std::optional<int>* field, int minimum, int maximum, const QString& tooltip = {});
    QDoubleSpinBox* dspin(OptionalNumber* field, double minimum, double maximum, int decimals,
                          const QString& unit = {}, const QString& tooltip = {});
    QLineEdit* text(std::string* field, const QString& tooltip = {});
    QLineEdit* list(std::vector<double>* field, const QString& tooltip = {});
    // A closed choice: each item's first word is the choice's word.
    template <class E>
    QComboBox* combo(E* field, const QStringList& items, const QString& tooltip = {});
    QCheckBox* check(bool* field, const QString& caption, const QString& tooltip = {});
    GridTable* table(Table* field, std::vector<ColSpec> columns, int minimumRows);
    // Called by a table's change callback before it stores the table: true (store nothing) while a
    // number cell holds text that is no finite number. That cell is shown red and the model keeps its
    // earlier values, so commitEdits refuses saving, running and checking until it is corrected.
    bool keepsEarlierValues(GridTable* grid);
    QLabel* unitLabel(std::function<QString()> textOf);
    QLabel* ulab(const QString& templ);
    void unitHeaders(GridTable* grid, const QStringList& templates);
    void addArrayRows(const QString& label, ArraySpec* spec, double maximum, int decimals,
                      std::vector<QWidget*>* group);
    QFormLayout* filling = nullptr;  // the form layout that addArrayRows fills
};

}  // namespace studio
