#pragma once
// The deck editor's text area: a plain-text editor with a gutter of line numbers, a fixed-pitch
// font, no wrapping, tab stops every four blanks and a highlighted current line.
#include <QPlainTextEdit>

class QTextCursor;

namespace studio {

class CodeEditor : public QPlainTextEdit {
  public:
    explicit CodeEditor(QWidget* parent = nullptr);
    ~CodeEditor() override;

    // Room for the line numbers: three digits at least.
    int lineAreaWidth() const;
    // Puts the cursor at the start of 1-based line `line` (line 1 for anything below), centred.
    void goToLine(int line);
    // Comments out or back in every line of the selection (or the cursor's line), one undo step:
    // "** " and "**" are taken off the start of a line, else "** " is put there.
    void toggleComment();
    // Finds `text` from the cursor on, then once more from the top; true when found.
    bool findWrapping(const QString& text);

    void paintLineNumbers(QPaintEvent* event);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* lineArea = nullptr;

    void updateMargins();
    void highlightCurrentLine();
};

}  // namespace studio
