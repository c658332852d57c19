#pragma once
// Syntax colours of native decks (keywords the catalogue knows, sections, numbers, strings,
// comments) and of ZANL studies (section words, numbers, uncertain values, native blocks).
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

namespace studio {

class DeckHighlighter : public QSyntaxHighlighter {
  public:
    explicit DeckHighlighter(QTextDocument* document);
    ~DeckHighlighter() override;

    QTextCharFormat keywordFormat, sectionFormat, commentFormat, stringFormat, numberFormat, unlistedFormat;
    QRegularExpression numberPattern, stringPattern;

  protected:
    void highlightBlock(const QString& text) override;
};

class ZanlHighlighter : public QSyntaxHighlighter {
  public:
    explicit ZanlHighlighter(QTextDocument* document);
    ~ZanlHighlighter() override;

    QTextCharFormat sectionFormat, wordFormat, commentFormat, numberFormat, uncertainFormat, nativeFormat;

  protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace studio
