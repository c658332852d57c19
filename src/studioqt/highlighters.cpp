/*
 * Colours deck and study text one text block at a time through Qt's QSyntaxHighlighter. Both
 * highlighters lay formats down in layers, and a later setFormat replaces an earlier one over the
 * same characters, so the order of the passes decides which colour wins. The deck highlighter
 * judges each line alone, while the study highlighter carries a block state from line to line to
 * know when it is inside a native block. Their word tables are built on first use and then shared
 * by every highlighter.
 */
#include "studioqt/highlighters.hpp"

#include <QSet>

#include "deck/keyword_sets.hpp"
#include "studioqt/keyword_catalogue.hpp"
#include "zanl/translator.hpp"

namespace studio {

namespace {

QTextCharFormat colour(int r, int g, int b, bool bold = false, bool italic = false) {
    QTextCharFormat f;
    f.setForeground(QColor(r, g, b));
    if (bold) f.setFontWeight(700);
    if (italic) f.setFontItalic(true);
    return f;
}

// The catalogue's keyword names and the reader's section keywords, built once.
struct DeckWords {
    // A letter must follow the asterisk, so the repeat count in "3*0.25" is not taken for a
    // keyword. Group 1 is the name without its asterisk.
    QRegularExpression keyword{R"(\*([A-Za-z][A-Za-z0-9_-]*))"};
    QSet<QString> known, sections;
    DeckWords() {
        for (const KeywordInfo& k : keywordCatalogue()) known.insert(QString::fromUtf8(k.name));
        for (const std::string& name : zan::deckread::sectionNames())
            sections.insert(QString::fromStdString(name));
    }
};

const DeckWords& deckWords() {
    static const DeckWords words;
    return words;
}

// Lookups here use the lower-cased first word of a line, so a heading matches only if it is stored
// in lower case.
struct StudyWords {
    QRegularExpression number{R"((?<![A-Za-z_])[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"};
    // The match runs from the word up to the next comma or "#", or to the end of the line.
    QRegularExpression uncertain{R"(\buncertain\b[^,#]*)", QRegularExpression::CaseInsensitiveOption};
    // The study's section headings and the words of a native block.
    QSet<QString> sections = [] {
        QSet<QString> s{"end", "native"};
        for (const auto& heading : zan::zanl::sectionHeadings())
            s.insert(QString::fromStdString(heading.first));
        return s;
    }();
};

const StudyWords& studyWords() {
    static const StudyWords words;
    return words;
}

// Calls `paint` with the start and length of every match of `pattern` in `text`.
template <typename Paint>
void forEachMatch(const QRegularExpression& pattern, const QString& text, Paint paint) {
    // Offsets count from the start of `text`; callers pass a prefix of the block, so they serve
    // directly as setFormat positions.
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        paint(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()));
    }
}

}  // namespace

DeckHighlighter::DeckHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      keywordFormat(colour(20, 70, 170, true)),
      sectionFormat(colour(140, 30, 120, true)),
      commentFormat(colour(40, 130, 60, false, true)),
      stringFormat(colour(170, 80, 20)),
      numberFormat(colour(20, 20, 20)),
      unlistedFormat(colour(120, 120, 120, true)),
      numberPattern(R"(\b(\d+\*)?[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\b|\b\d+\*)"),
      stringPattern("'[^']*'") {}

DeckHighlighter::~DeckHighlighter() = default;

// Numbers go first, then keywords, then quoted strings, so a number or keyword inside quotes ends
// up in the string colour.
void DeckHighlighter::highlightBlock(const QString& text) {
    const DeckWords& words = deckWords();
    const int comment = static_cast<int>(text.indexOf("**"));
    const QString code = comment < 0 ? text : text.left(comment);
    forEachMatch(numberPattern, code, [this](int at, int n) { setFormat(at, n, numberFormat); });
    for (auto it = words.keyword.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Upper-casing lets "*por" find POR. Sections are tested first, so a name in both sets
        // gets the section colour.
        const QString name = m.captured(1).toUpper();
        const QTextCharFormat& f = words.sections.contains(name) ? sectionFormat
                                   : words.known.contains(name)  ? keywordFormat
                                                                 : unlistedFormat;
        setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), f);
    }
    forEachMatch(stringPattern, code, [this](int at, int n) { setFormat(at, n, stringFormat); });
    if (comment >= 0) setFormat(comment, static_cast<int>(text.size()) - comment, commentFormat);
}

ZanlHighlighter::ZanlHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      sectionFormat(colour(140, 30, 120, true)),
      wordFormat(colour(20, 70, 170)),
      commentFormat(colour(40, 130, 60, false, true)),
      numberFormat(colour(20, 20, 20)),
      uncertainFormat(colour(190, 90, 10, true)),
      nativeFormat(colour(90, 90, 90)) {}

ZanlHighlighter::~ZanlHighlighter() = default;

void ZanlHighlighter::highlightBlock(const QString& text) {
    const StudyWords& words = studyWords();
    const QString trimmed = text.trimmed();
    static const QRegularExpression blanks(R"(\s+)");
    const QStringList parts = trimmed.split(blanks, Qt::SkipEmptyParts);
    const QString first = parts.isEmpty() ? QString() : parts[0].toLower();
    const int length = static_cast<int>(text.size());

    // State 1 means the previous line left a native block open. Every path sets the current state,
    // because the next line depends on it.
    if (previousBlockState() == 1) {
        // Only these two words with one space between them close the block; surrounding blanks and
        // letter case do not matter.
        if (trimmed.compare("end native", Qt::CaseInsensitive) == 0) {
            setCurrentBlockState(0);
            setFormat(0, length, sectionFormat);
        } else {
            setCurrentBlockState(1);
            setFormat(0, length, nativeFormat);
            // Native lines use the deck's "**" comment mark, not the study's "#".
            const int comment = static_cast<int>(text.indexOf("**"));
            if (comment >= 0) setFormat(comment, length - comment, commentFormat);
        }
        return;
    }
    // The "native" line is itself coloured as study text; the state it stores takes effect from
    // the next line.
    setCurrentBlockState(first == "native" ? 1 : 0);
    const int comment = static_cast<int>(text.indexOf('#'));
    const QString code = comment < 0 ? text : text.left(comment);
    forEachMatch(words.number, code, [this](int at, int n) { setFormat(at, n, numberFormat); });
    static const QRegularExpression nonBlank(R"(\S)");
    // Stays -1 when nothing but blanks precedes the "#", so a pure comment line gets no word
    // colour.
    const int start = static_cast<int>(code.indexOf(nonBlank));
    if (start >= 0 && !first.isEmpty()) {
        setFormat(start, static_cast<int>(first.size()),
                  words.sections.contains(first) ? sectionFormat : wordFormat);
        // This heading has two words, but the lookup above sees only the first. For "  initial
        // state  # x" the start is 2 and 13 characters are coloured.
        if (first == "initial" && parts.size() > 1 && parts[1].toLower() == "state")
            setFormat(start, static_cast<int>(code.trimmed().size()), sectionFormat);
    }
    forEachMatch(words.uncertain, code, [this](int at, int n) { setFormat(at, n, uncertainFormat); });
    if (comment >= 0) setFormat(comment, length - comment, commentFormat);
}

}  // namespace studio
