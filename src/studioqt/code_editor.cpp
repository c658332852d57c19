#include "studioqt/code_editor.hpp"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

namespace studio {

namespace {

// The gutter of line numbers, painted by its editor.
class LineArea : public QWidget {
  public:
    explicit LineArea(CodeEditor* owner) : QWidget(owner), editor(owner) {}
    ~LineArea() override = default;
    QSize sizeHint() const override { return {editor->lineAreaWidth(), 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override { editor->paintLineNumbers(event); }

  private:
    CodeEditor* editor;
};

}  // namespace

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent) {
    lineArea = new LineArea(this);
    QFont font("Consolas", 10);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    // Without Consolas the fixed-pitch family of the system stands in.
    if (!QFontInfo(font).fixedPitch()) font.setFamily("DejaVu Sans Mono");
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(' '));
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this](int) { updateMargins(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0)
            lineArea->scroll(0, dy);
        else
            lineArea->update(0, rect.y(), lineArea->width(), rect.height());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { highlightCurrentLine(); });
    updateMargins();
}

CodeEditor::~CodeEditor() = default;

int CodeEditor::lineAreaWidth() const {
    int digits = 1;
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10) ++digits;
    return fontMetrics().horizontalAdvance('9') * std::max(digits, 3) + 14;
}

void CodeEditor::updateMargins() {
    setViewportMargins(lineAreaWidth(), 0, 0, 0);
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    lineArea->setGeometry(QRect(r.left(), r.top(), lineAreaWidth(), r.height()));
}

void CodeEditor::paintLineNumbers(QPaintEvent* event) {
    QPainter painter(lineArea);
    painter.fillRect(event->rect(), QColor(243, 245, 248));
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int current = textCursor().blockNumber();
    painter.setFont(font());
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top()) {
            painter.setPen(number == current ? QColor(30, 60, 140) : QColor(150, 155, 165));
            painter.drawText(0, top, lineArea->width() - 6, fontMetrics().height(), Qt::AlignRight,
                             QString::number(number + 1));
        }
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}

void CodeEditor::highlightCurrentLine() {
    QTextEdit::ExtraSelection line;
    line.format.setBackground(QColor(236, 243, 255));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    setExtraSelections({line});
}

void CodeEditor::goToLine(int line) {
    QTextBlock block = document()->findBlockByNumber(std::max(line, 1) - 1);
    if (!block.isValid()) block = document()->lastBlock();
    setTextCursor(QTextCursor(block));
    centerCursor();
    setFocus(Qt::OtherFocusReason);
}

void CodeEditor::toggleComment() {
    QTextCursor cursor = textCursor();
    const int first = document()->findBlock(cursor.selectionStart()).blockNumber();
    const int last = document()->findBlock(cursor.selectionEnd()).blockNumber();
    cursor.beginEditBlock();
    for (int n = first; n <= last; ++n) {
        const QTextBlock block = document()->findBlockByNumber(n);
        const QString text = block.text();
        QTextCursor at(block);
        const int remove = text.startsWith("** ") ? 3 : text.startsWith("**") ? 2 : 0;
        if (remove > 0) {
            at.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, remove);
            at.removeSelectedText();
        } else {
            at.insertText("** ");
        }
    }
    cursor.endEditBlock();
}

bool CodeEditor::findWrapping(const QString& text) {
    if (QPlainTextEdit::find(text)) return true;
    moveCursor(QTextCursor::Start);
    return QPlainTextEdit::find(text);
}

}  // namespace studio
