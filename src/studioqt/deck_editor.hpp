#pragma once
// The Deck Editor: native decks (*.dat, *.inc) and ZANL studies (*.zanl) in a line-numbered editor
// with syntax colours, an outline, a keyword reference, the simulator reader's check (F7), a 3D
// preview (F8), a live check of studies and hand-over to the run dialog (F5).
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QSyntaxHighlighter;
class QTextDocument;
class QTimer;
class QTreeWidget;

namespace studio {

class CodeEditor;
class DeckPreview;
class LauncherWindow;
class WatchedFile;

// One outline entry: a section (bold, top level) or a keyword under the latest section.
struct OutlineEntry {
    QString label;
    int line = 0;  // 1-based
    bool section = false;
};

// The outline of a document: deck sections and structuring keywords, or the section lines of a
// study; only the first 200,000 lines are read.
std::vector<OutlineEntry> outlineEntries(const QTextDocument& document, bool study);

// The next preview results file of the process: one folder per process, private to the user
// (mode 0700), and one counter for every window, so no two previews share a name.
QString nextPreviewPath();

class DeckEditor : public QMainWindow {
  public:
    DeckEditor(LauncherWindow* launcher, QWidget* parent = nullptr);
    ~DeckEditor() override;

    bool openFile(const QString& path);
    void setDeckText(const QString& text, const QString& suggestedName);
    bool isStudy() const;
    void updateHighlighter();
    void updateTitle();
    void liveCheck();
    void runCheck(bool preview);
    bool save(bool saveAs = false);
    bool maybeSave();
    void newDeck();
    void openDeck();
    void find();
    void findNext();
    void askLine();
    void toggleComment();
    void refreshOutline();
    void filterKeywords(const QString& text);
    void showKeywordInfo(int row);
    void insertKeyword(int row);

    CodeEditor* codeEditor() const { return editor; }
    QListWidget* resultList() const { return results; }
    QTreeWidget* outlineTree() const { return outline; }
    QListWidget* keywordListWidget() const { return keywordList; }
    QLabel* keywordInfoLabel() const { return keywordInfo; }
    QSyntaxHighlighter* currentHighlighter() const { return highlighter; }
    bool inStudyMode() const { return studyMode; }
    const QString& path() const { return currentPath; }
    // The preview window of the last Preview 3D (F8), null until then or once closed.
    DeckPreview* previewWindow() const;
    // The file on disk as this editor last read or wrote it (watched for changes by others).
    WatchedFile* watchedFile() const { return watched; }
    // The file changed on disk: reload offered when the text is unmodified, else noted for the save.
    void fileChangedOnDisk();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    LauncherWindow* launcher;
    QSyntaxHighlighter* highlighter = nullptr;
    QTimer* liveTimer = nullptr;
    bool studyMode = false;
    CodeEditor* editor = nullptr;
    QTreeWidget* outline = nullptr;
    QListWidget* keywordList = nullptr;
    QLineEdit* keywordSearch = nullptr;
    QLabel* keywordInfo = nullptr;
    QListWidget* results = nullptr;
    QString currentPath;
    QString findText;
    WatchedFile* watched = nullptr;
    bool checkShown = false;  // the check list holds the result of a check (F7) of a deck
    bool checkStale = false;  // the text changed since that check
    bool askingAboutFile = false;
    // Marks the check list as of an earlier text once the text changes.
    void markCheckStale();

    QString displayName() const;
    // Where the file dialogs start: the deck's folder, else the project folder.
    QString dialogFolder() const;
    // Shows a preview results file in this editor's preview window, made on first use.
    void showPreview(const QString& resultsPath);
    QPointer<DeckPreview> preview3d;
};

}  // namespace studio
