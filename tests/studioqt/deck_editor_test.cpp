// The Deck Editor driven as a user would: opening the example decks, colours, outline, saving,
// the check (F7), the live study check and runs from the editor; and its pieces: number lists,
// comment toggling, the outline's line limit and the keyword catalogue.
#include <functional>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>

#include "deck/keyword_sets.hpp"
#include "designer/example_models.hpp"
#include "designer_test_typing.hpp"
#include "load/case_loader.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/code_editor.hpp"
#include "studioqt/deck_editor.hpp"
#include "studioqt/deck_preview.hpp"
#include "studioqt/highlighters.hpp"
#include "studioqt/keyword_catalogue.hpp"
#include "studioqt/launcher_window.hpp"
#include "studioqt/number_list.hpp"

using studio::DeckEditor;

namespace {

QString sourceDir() {
    return QStringLiteral(ZAN_SOURCE_DIR);
}

// Every deck of examples/ (not the include files).
QStringList exampleDecks() {
    QStringList decks;
    QDirIterator it(sourceDir() + "/examples", {"*.dat"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) decks << it.next();
    decks.sort();
    return decks;
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Runs `act` on the next modal dialog as soon as it shows (message boxes, the run dialog).
void onNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// The format at one character of a highlighted line.
QTextCharFormat formatAt(const QTextBlock& block, int position) {
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (position >= r.start && position < r.start + r.length) return r.format;
    return {};
}

bool sameColour(const QTextCharFormat& a, const QTextCharFormat& b) {
    return a.foreground().color() == b.foreground().color() && a.fontWeight() == b.fontWeight() &&
           a.fontItalic() == b.fontItalic();
}

// A small deck the reader accepts, built around one example text: the example goes to the end of
// its section, or right after the grid line for the keywords that must come first; a *RADIAL
// example replaces the grid line. Dual-porosity keywords get *DUALPOR first.
QString deckWithExample(const studio::KeywordInfo& k) {
    const QString name = k.name, example = k.example, section = k.section;
    static const QSet<QString> first{"DUALPOR", "DUALPERM", "KDIR"};
    static const QSet<QString> dual{"SIGMA", "DIFRAC", "GRAVDR"};
    static const QSet<QString> components{"COMPNAME", "TCRIT", "PCRIT", "VCRIT", "AC", "MW", "BIN"};
    QString gridLine = "*GRID *CART 10 10 3\n";
    if (name == "RADIAL") gridLine = example;
    if (first.contains(name)) gridLine += example;
    if (dual.contains(name)) gridLine += "*DUALPOR\n*DKFRAC *CON 10.0\n";
    QString grid =
        gridLine + (name == "RADIAL" ? "*DI *CON 100\n*DJ *CON 36\n" : "*DI *CON 100\n*DJ *CON 100\n") +
        "*DK *KVAR 20 30 50\n" + (name == "RADIAL" ? "*DEPTH *TOP 1 1 1 8325\n" : "*DTOP 100*8325\n") +
        "*POR *CON 0.2\n*PERMI *CON 100\n*PERMJ *EQUALSI\n"
        "*PERMK *CON 10\n";
    if (name == "THERMAL") grid += "*THCONR *CON 24.0\n";

    QString model =
        "*MODEL *BLACKOIL\n*PVTO\n  1 14.7 1.062 1.04 /\n  1270 4014.7 1.695 0.51\n"
        "       9014.7 1.579 0.74 /\n/\n*PVDG\n  14.7 6.0 0.008\n  9014.7 2590.7 0.047\n"
        "*DENSITY *OIL 53.66\n*DENSITY *WATER 64.49\n*DENSITY *GAS 0.0533\n*REFPW 4017.55\n"
        "*BWI 1.038\n*CW 3.22E-6\n*VWI 0.318\n*CVW 0.0\n";
    if (components.contains(name)) model += "*NC 3\n";
    if (name == "THERMAL")
        model +=
            "*SPECROCK\n  60.0 35.0\n  600.0 40.0\n*SPECHEAT\n  60.0 0.5 1.0 0.25\n  600.0 0.6 1.1 0.3\n";
    QString rock = "*ROCKFLUID\n*RPT 1\n*SWT\n  0.12 0 1 0\n  1.0 1 0 0\n*SGT\n  0 0 1 0\n  0.88 1 0 0\n";
    if (name == "SURFACTANT") rock += "*SURFNUM *CON 1\n";
    const QString initial =
        "*INITIAL\n*VERTICAL *BLOCK_CENTER *WATER_OIL_GAS\n*REFPRES 4800\n*REFDEPTH 8400\n"
        "*DWOC 8450\n*DGOC 8300\n*RSVD\n  8300 1270\n  8450 1270\n";
    const QString numerical = "*NUMERICAL\n*DTMAX 10\n";
    const QString run =
        "*RUN\n*DATE 2015 1 1\n*GEOMETRY *K 0.25 0.37 1.0 0.0\n*WELL 'P1'\n*PRODUCER 'P1'\n"
        "*OPERATE *MAX *STO 100\n*OPERATE *MIN *BHP 1000\n*PERF *GEO 'P1'\n  3 3 1 1.0\n"
        "*WELL 'I1'\n*INJECTOR 'I1'\n*INCOMP *WATER\n*OPERATE *MAX *STW 100\n"
        "*PERF *GEO 'I1'\n  1 1 1 1.0\n*TIME 10\n";
    const bool placed = first.contains(name) || name == "RADIAL" || section == "section";
    auto with = [&](const QString& s, const QString& text) {
        return section == s && !placed ? text + example : text;
    };
    return "*TITLE1 'small'\n*INUNIT *FIELD\n" + with("IO", QString()) + with("GRID", grid) +
           with("MODEL", model) + with("ROCKFLUID", rock) + with("INITIAL", initial) +
           with("NUMERICAL", numerical) + with("RUN", run) + "*STOP\n";
}

// The K-value thermal component keywords, whose examples are read in a K-value thermal deck.
bool kvThermalKeyword(const QString& name) {
    static const QSet<QString> names{"KVTHERMAL", "CMM",     "KV1",  "KV2",  "KV3",   "KV4",  "KV5",
                                     "MOLDEN",    "MASSDEN", "CP",   "CT1",  "CT2",   "CPT",  "AVISC",
                                     "BVISC",     "AVG",     "BVG",  "CPL1", "CPL2",  "CPL3", "CPL4",
                                     "CPL5",      "CPG1",    "CPG2", "CPG3", "CPG4",  "CPG5", "HVR",
                                     "EV",        "HVAPR",   "PRSR", "TEMR", "PSURF", "TSURF"};
    return names.contains(name);
}

// A small K-value thermal deck (water, an oil and a gas component) with the example at the end of its
// component section; a later row replaces the deck's own.
QString kvThermalDeckWithExample(const studio::KeywordInfo& k) {
    return QString(
               "*TITLE1 'small'\n*INUNIT *SI\n*GRID *CART 2 1 1\n*DI *CON 1\n*DJ *CON 1\n*DK *CON 1\n"
               "*DTOP 2*1000\n*POR *CON 0.3\n*PERMI *CON 500\n*PERMJ *CON 500\n*PERMK *CON 500\n"
               "*THCONR *CON 0.01\n*HEATCR *CON 2350\n"
               "*MODEL *KVTHERMAL 3 3 2 1\n*COMPNAME 'WATER' 'OIL' 'GAS'\n*CMM 0.01802 0.4 0.016\n"
               "*MOLDEN 0 2000 0\n*AVISC 0 10 0\n*TCRIT 374 500 -82\n") +
           k.example +
           // The gaseous-only component needs a gas-liquid table.
           "*ROCKFLUID\n*RPT 1\n*SWT\n0.2 0 1\n1.0 1 0\n*SLT\n0.2 0.8 0\n1.0 0 1\n*INITIAL\n*USER_INPUT\n"
           "*PRES *CON 5000\n*SW *CON 1\n*TEMPER *CON 50\n*NUMERICAL\n*RUN\n*DATE 2024 1 1\n*TIME 1\n*STOP\n";
}

// Presses a key of the window's shortcuts (F5, F7, ...) while the editor has the focus.
void press(DeckEditor* window, Qt::Key key) {
    window->codeEditor()->setFocus();
    QVERIFY(pressShortcut(*window, QKeySequence(key)));
}

}  // namespace

class DeckEditorTest : public QObject {
    Q_OBJECT

    QTemporaryDir scratch;
    studio::LauncherWindow* hub = nullptr;

  private slots:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        hub = new studio::LauncherWindow;
    }
    void cleanupTestCase() { delete hub; }

    void numberLists() {
        struct Case {
            const char* text;
            bool ok;
            std::vector<double> values;
        };
        const Case cases[] = {
            {"3*0.25 1,2;3", true, {0.25, 0.25, 0.25, 1, 2, 3}},
            {" , ,, ", true, {}},
            {"", true, {}},
            {"0*1", false, {}},
            {"-2*1", false, {}},
            {"2.5*1", false, {}},
            {"1 10000001*1", false, {1}},
            {"*5", false, {}},
            {"4 5*", false, {4}},
            {"2*3*4", false, {}},
            {"1e3 .5", true, {1000, 0.5}},
            {"1 nan", false, {1}},  // a value that is not finite is no number of a model
            {"2*inf", false, {}},
            {"-inf 2", false, {}},
            {"1e999", false, {}},
        };
        for (const Case& c : cases) {
            std::vector<double> values{99};
            QCOMPARE(studio::parseNumberList(c.text, values), c.ok);
            QCOMPARE(values, c.values);
        }
        std::vector<double> big;
        QVERIFY(studio::parseNumberList("10000000*2", big));
        QCOMPARE(big.size(), std::size_t(10000000));

        const std::vector<double> runs{0.25, 0.25, 0.25, 1, 2, 2};
        QCOMPARE(studio::formatNumberList(runs), QString("3*0.25 1 2*2"));
        std::vector<double> back;
        QVERIFY(studio::parseNumberList(studio::formatNumberList(runs), back));
        QCOMPARE(back, runs);
        QCOMPARE(studio::formatNumberList({1.00000000001, 1.00000000002}), QString("1 1"));
        QCOMPARE(studio::formatNumberList({}), QString());
    }

    void commentToggleAndGutter() {
        studio::CodeEditor editor;
        const QString text = "*GRID *CART 2 2 1\n** already\n**tight\n  *POR *CON 0.2\n*RUN";
        editor.setPlainText(text);
        QTextCursor all(editor.document());
        all.select(QTextCursor::Document);
        editor.setTextCursor(all);
        editor.toggleComment();
        QCOMPARE(editor.toPlainText(),
                 QString("** *GRID *CART 2 2 1\nalready\ntight\n**   *POR *CON 0.2\n** *RUN"));
        editor.document()->undo();
        QCOMPARE(editor.toPlainText(), text);  // one undo step
        // Lines without a mark come back after two toggles; a selection ending at the start of a
        // line takes that line too.
        editor.setPlainText("a\nb\nc");
        QTextCursor two(editor.document());
        two.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        editor.setTextCursor(two);
        editor.toggleComment();
        QCOMPARE(editor.toPlainText(), QString("** a\n** b\nc"));
        editor.setTextCursor(two);
        editor.toggleComment();
        QCOMPARE(editor.toPlainText(), QString("a\nb\nc"));

        QStringList lines;
        for (int i = 0; i < 999; ++i) lines << "x";
        editor.setPlainText(lines.join('\n'));
        const int three = editor.lineAreaWidth();
        editor.appendPlainText("x");
        QVERIFY(editor.lineAreaWidth() > three);
        editor.goToLine(-5);
        QCOMPARE(editor.textCursor().blockNumber(), 0);
        editor.goToLine(500);
        QCOMPARE(editor.textCursor().blockNumber(), 499);
    }

    void outlineOfDecksAndStudies() {
        QTextDocument deck(
            "*TITLE1 'a long title that goes on well past forty characters'\n  *Grid *CART 2 2 1\n"
            "*POR *CON 0.2\n** *PERMI *CON 5\n*NETGROSS *CON 1\n*RUN\n*DATE 2015 1 1\n  *WELL 'P1'  \n");
        const std::vector<studio::OutlineEntry> d = studio::outlineEntries(deck, false);
        QCOMPARE(int(d.size()), 6);
        QCOMPARE(d[0].label, QString("*TITLE1 'a long title that goes on well "));
        QVERIFY(!d[0].section);
        QCOMPARE(d[1].label, QString("*GRID"));
        QVERIFY(d[1].section);
        QCOMPARE(d[1].line, 2);
        QCOMPARE(d[2].label, QString("*POR"));
        QCOMPARE(d[3].label, QString("*RUN"));
        QCOMPARE(d[4].label, QString("*DATE 2015 1 1"));
        QCOMPARE(d[5].label, QString("*WELL 'P1'"));
        QCOMPARE(d[5].line, 8);

        QTextDocument study("# geology\nGeology of the field\nfluids\nwellsite 3\n  WELLS\n");
        const std::vector<studio::OutlineEntry> s = studio::outlineEntries(study, true);
        QCOMPARE(int(s.size()), 3);
        QCOMPARE(s[0].label, QString("Geology of the field"));
        QCOMPARE(s[2].label, QString("WELLS"));

        // Only the first 200,000 lines are read.
        QString big;
        big.reserve(250000 * 6);
        for (int i = 0; i < 250000; ++i) big += "*RUN\n";
        QTextDocument large(big);
        const std::vector<studio::OutlineEntry> l = studio::outlineEntries(large, false);
        QCOMPARE(int(l.size()), 200000);
        QCOMPARE(l.back().line, 200000);
    }

    void catalogue() {
        const std::vector<studio::KeywordInfo>& all = studio::keywordCatalogue();
        QCOMPARE(&all, &studio::keywordCatalogue());
        QCOMPARE(studio::fixedKeywordCount(), 175);
        const char* sections[] = {"GRID", "MODEL", "ROCKFLUID", "INITIAL", "NUMERICAL", "RUN"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(QString(all[i].name), QString(sections[i]));
            QCOMPARE(QString(all[i].section), QString("section"));
        }
        std::set<std::string> fixed;
        for (int i = 0; i < 175; ++i) {
            QVERIFY2(fixed.insert(all[i].name).second, all[i].name);
            QVERIFY(QString(all[i].example).endsWith('\n'));
        }
        const std::set<std::string>& reader = zan::deckread::knownKeywords();
        std::size_t added = 0;
        for (const std::string& name : reader) added += fixed.count(name) == 0;
        QCOMPARE(all.size(), 175 + added);
        qInfo("catalogue: %zu entries (175 fixed, %zu from the reader's %zu names)", all.size(), added,
              reader.size());
        QCOMPARE(QString(all[174].name), QString("STOP"));
        if (added > 0) {
            QCOMPARE(QString(all[175].section), QString("other"));
            QCOMPARE(QString(all[175].example), QString("*%1 ").arg(all[175].name));
        }
        int permi = 0;
        for (const auto& k : all) permi += QString(k.name) == "PERMI";
        QCOMPARE(permi, 1);
    }

    // Each fixed example whose keyword the reader knows, in a small deck, is read without an error.
    void catalogueExamplesRead() {
        const std::set<std::string>& reader = zan::deckread::knownKeywords();
        const std::vector<studio::KeywordInfo>& all = studio::keywordCatalogue();
        QStringList failures, refused;
        int tried = 0;
        for (int i = 0; i < studio::fixedKeywordCount(); ++i) {
            const studio::KeywordInfo& k = all[i];
            if (!reader.count(k.name)) continue;
            ++tried;
            const QString path = scratch.filePath(QString("example_%1.dat").arg(k.name));
            const QString deck = kvThermalKeyword(k.name) ? kvThermalDeckWithExample(k) : deckWithExample(k);
            QVERIFY(writeBytes(path, deck.toUtf8()));
            try {
                zan::deckread::readDeck(path.toStdString());
            } catch (const std::exception& e) {
                // A model the reader refuses as a whole accepts no example of its keywords.
                const QString what = e.what();
                if (what.contains(" is not supported yet")) {
                    refused << k.name;
                    continue;
                }
                failures << QString("%1: %2").arg(k.name, what.section('/', -1));
            }
        }
        qInfo("examples read: %d of %d tried; in models the reader refuses: %s",
              tried - int(failures.size()) - int(refused.size()), tried, qPrintable(refused.join(' ')));
        for (const QString& f : failures) qWarning("%s", qPrintable(f));
        QVERIFY(tried > 100);
        QCOMPARE(failures.size(), 0);
    }

    void highlighting() {
        QTextDocument doc(
            "*PERMI *CON 100.0 ** comment 'q'\n*GRID *RUN *NOSUCHWORD 3*0.25 4*\n"
            "*TITLE1 'a ** b'\n*permi+ 5");
        studio::DeckHighlighter h(&doc);
        h.rehighlight();
        const QTextBlock b0 = doc.findBlockByNumber(0), b1 = doc.findBlockByNumber(1),
                         b2 = doc.findBlockByNumber(2), b3 = doc.findBlockByNumber(3);
        QVERIFY(sameColour(formatAt(b0, 0), h.keywordFormat));
        QVERIFY(sameColour(formatAt(b0, 7), h.keywordFormat));
        QVERIFY(sameColour(formatAt(b0, 12), h.numberFormat));
        QVERIFY(sameColour(formatAt(b0, 18), h.commentFormat));
        QVERIFY(formatAt(b0, 30).fontItalic());
        QVERIFY(sameColour(formatAt(b1, 1), h.sectionFormat));
        QVERIFY(sameColour(formatAt(b1, 7), h.sectionFormat));
        QVERIFY(sameColour(formatAt(b1, 12), h.unlistedFormat));
        QVERIFY(sameColour(formatAt(b1, 23), h.numberFormat));
        QVERIFY(sameColour(formatAt(b1, 30), h.numberFormat));
        QVERIFY(!sameColour(formatAt(b2, 9), h.stringFormat));  // the comment cuts the string open
        QVERIFY(sameColour(formatAt(b2, 11), h.commentFormat));
        QVERIFY(sameColour(formatAt(b3, 1), h.keywordFormat));  // looked up upper case, up to the '+'

        QTextDocument study(
            "Wells\n  well P12 x # note\nnative\n*POR *CON 0.2 ** c\n  END NATIVE\n"
            "initial state here # c\nporosity uncertain 0.1 to 0.3, more\n");
        studio::ZanlHighlighter z(&study);
        z.rehighlight();
        auto block = [&](int n) { return study.findBlockByNumber(n); };
        QVERIFY(sameColour(formatAt(block(0), 0), z.sectionFormat));
        QVERIFY(sameColour(formatAt(block(1), 2), z.wordFormat));
        QVERIFY(!sameColour(formatAt(block(1), 8), z.numberFormat));  // the 1 of P12 follows a letter
        QVERIFY(sameColour(formatAt(block(1), 9), z.numberFormat));
        QVERIFY(sameColour(formatAt(block(1), 13), z.commentFormat));
        QVERIFY(sameColour(formatAt(block(3), 1), z.nativeFormat));
        QVERIFY(sameColour(formatAt(block(3), 15), z.commentFormat));
        QVERIFY(sameColour(formatAt(block(4), 3), z.sectionFormat));
        QVERIFY(sameColour(formatAt(block(5), 10), z.sectionFormat));
        QVERIFY(sameColour(formatAt(block(6), 9), z.uncertainFormat));
        QVERIFY(!sameColour(formatAt(block(6), 36), z.uncertainFormat));
    }

    // Every example deck opens; no keyword the reader knows is grey; comments are italic; the
    // outline lists the sections in order with their keyword children.
    void opensEveryExampleDeck() {
        QStringList decks = exampleDecks();
        QVERIFY(decks.size() >= 3);
        // The Model Designer's examples as it writes them.
        int index = 0;
        for (const std::string& name : studio::exampleNames()) {
            const QString path = scratch.filePath(QString("designer_example_%1.dat").arg(++index));
            QVERIFY(writeBytes(path, QByteArray::fromStdString(studio::exampleModel(name).toDeck())));
            decks << path;
        }
        const std::set<std::string>& reader = zan::deckread::knownKeywords();
        static const QRegularExpression keyword(R"(\*([A-Za-z][A-Za-z0-9_-]*))");
        int geomechDecks = 0;
        for (const QString& path : decks) {
            DeckEditor* window = hub->openDeckEditor(path);
            QCOMPARE(window->path(), QFileInfo(path).absoluteFilePath());
            QVERIFY(!window->inStudyMode());
            auto* h = dynamic_cast<studio::DeckHighlighter*>(window->currentHighlighter());
            QVERIFY(h);
            QTextDocument* doc = window->codeEditor()->document();
            int comments = 0;
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QString text = b.text();
                const qsizetype c = text.indexOf("**");
                if (c >= 0) {
                    QVERIFY2(formatAt(b, int(c)).fontItalic(), qPrintable(path + ": " + text));
                    ++comments;
                }
                const QString code = c < 0 ? text : text.left(c);
                for (auto it = keyword.globalMatch(code); it.hasNext();) {
                    const auto m = it.next();
                    if (!reader.count(m.captured(1).toUpper().toStdString())) continue;
                    QVERIFY2(!sameColour(formatAt(b, int(m.capturedStart())), h->unlistedFormat),
                             qPrintable(path + ": " + m.captured(0)));
                }
            }
            QVERIFY(comments > 0);
            // Sections in deck order, each with the structuring keywords that follow it.
            QTreeWidget* tree = window->outlineTree();
            QStringList sections;
            int lastLine = 0;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = tree->topLevelItem(i);
                QVERIFY(item->text(1).toInt() > lastLine);
                lastLine = item->text(1).toInt();
                if (item->font(0).bold()) sections << item->text(0);
            }
            // *GEOMECH is a section of its own where a deck has one, at its place in the deck.
            QStringList expected{"*GRID", "*MODEL", "*ROCKFLUID", "*INITIAL", "*NUMERICAL", "*RUN"};
            const QString deckText = doc->toPlainText();
            const auto lineStart = [&deckText](const QString& name) {
                const QRegularExpression at("^\\" + name + "\\b", QRegularExpression::MultilineOption);
                return deckText.indexOf(at);
            };
            if (const qsizetype geomech = lineStart("*GEOMECH"); geomech >= 0) {
                ++geomechDecks;
                qsizetype before = 0;
                for (const QString& name : expected)
                    before += lineStart(name) >= 0 && lineStart(name) < geomech;
                expected.insert(before, "*GEOMECH");
            }
            QCOMPARE(sections, expected);
            QTreeWidgetItem* run = tree->topLevelItem(tree->topLevelItemCount() - 1);
            QVERIFY(run->childCount() > 0);
            QVERIFY(run->child(0)->text(1).toInt() > run->text(1).toInt());
            window->close();
        }
        QVERIFY(geomechDecks > 0);
    }

    void editSaveReopenKeepsTheText() {
        const QString path = scratch.filePath("edited.dat");
        QVERIFY(QFile::copy(sourceDir() + "/examples/spe1/spe1.dat", path));
        DeckEditor* window = hub->openDeckEditor(path);
        window->codeEditor()->moveCursor(QTextCursor::End);
        window->codeEditor()->insertPlainText("** edited \xc3\xa9\n");
        QVERIFY(window->windowTitle().endsWith(" * - Deck Editor"));
        QVERIFY(window->save(false));
        QCOMPARE(window->windowTitle(), QString("edited.dat - Deck Editor"));
        const QByteArray saved = readBytes(path);
        QCOMPARE(saved, window->codeEditor()->toPlainText().toUtf8());
        QVERIFY(saved.endsWith("** edited \xc3\xa9\n"));
        window->close();
        DeckEditor* again = hub->openDeckEditor(path);
        QCOMPARE(again->codeEditor()->toPlainText().toUtf8(), saved);
        QVERIFY(again->save(false));
        QCOMPARE(readBytes(path), saved);
        again->close();
    }

    void failedOpenAndSaveSaySo() {
        QString message;
        auto grabMessage = [&message] {
            onNextModal([&message](QWidget* w) {
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    message = box->text();
                    box->accept();
                }
            });
        };
        DeckEditor* window = hub->openDeckEditor(QString());
        window->setDeckText("*TITLE1 'kept'\n", "x.dat");
        grabMessage();
        QVERIFY(!window->openFile(scratch.filePath("no-such.dat")));
        QCOMPARE(message, "Cannot read " + scratch.filePath("no-such.dat"));
        QCOMPARE(window->codeEditor()->toPlainText(), QString("*TITLE1 'kept'\n"));

        // The deck's folder goes away: the save fails, the document stays modified and named.
        const QString folder = scratch.filePath("gone");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeBytes(folder + "/deck.dat", "*TITLE1 'old'\n"));
        QVERIFY(window->openFile(folder + "/deck.dat"));
        window->codeEditor()->insertPlainText("** more\n");
        QVERIFY(QDir(folder).removeRecursively());
        grabMessage();
        QVERIFY(!window->save(false));
        QCOMPARE(message, "Cannot write " + QFileInfo(folder + "/deck.dat").absoluteFilePath());
        QVERIFY(window->codeEditor()->document()->isModified());
        QCOMPARE(window->path(), QFileInfo(folder + "/deck.dat").absoluteFilePath());
        window->codeEditor()->document()->setModified(false);
        window->close();
    }

    void checkGoesToTheErrorLine() {
        const QString path = scratch.filePath("bad.dat");
        QByteArray deck = readBytes(sourceDir() + "/examples/spe1/spe1.dat");
        deck.replace("*POR *CON 0.3", "*POR *CON 0.3\n*NOSUCHKEYWORD 1");
        QVERIFY(writeBytes(path, deck));
        const int line = int(deck.left(deck.indexOf("*NOSUCHKEYWORD")).count('\n')) + 1;
        DeckEditor* window = hub->openDeckEditor(path);
        press(window, Qt::Key_F7);
        QListWidget* results = window->resultList();
        QVERIFY(results->count() >= 1);
        QVERIFY2(results->item(0)->text().startsWith(QString("ERROR: bad.dat, line %1: ").arg(line)),
                 qPrintable(results->item(0)->text()));
        QCOMPARE(results->item(0)->data(Qt::UserRole).toInt(), line);
        QCOMPARE(window->codeEditor()->textCursor().blockNumber() + 1, line);
        // No temporary copy is left beside the deck.
        QCOMPARE(QDir(scratch.path()).entryList({".zanstudio_check_*"}, QDir::Files | QDir::Hidden).size(),
                 0);

        // The good deck: valid, with the summary under it.
        window->codeEditor()->setPlainText(
            QString::fromUtf8(readBytes(sourceDir() + "/examples/spe1/spe1.dat")));
        window->runCheck(false);
        QStringList texts;
        for (int i = 0; i < results->count(); ++i) texts << results->item(i)->text();
        QVERIFY2(texts.contains("Deck is valid for zansim."), qPrintable(texts.join('\n')));
        QVERIFY(texts.contains("    Grid: 10 x 10 x 3 cells, 300 active"));
        window->codeEditor()->document()->setModified(false);
        window->close();
    }

    // A check's error stays on the list only while it describes the text: after Undo it is marked
    // as of the earlier text, and Save checks the saved deck again (the error stayed after both).
    void undoAndSaveLeaveNoStaleError() {
        const QString path = scratch.filePath("undo.dat");
        QVERIFY(QFile::copy(sourceDir() + "/examples/spe1/spe1.dat", path));
        DeckEditor* window = hub->openDeckEditor(path);
        QTextCursor cursor = window->codeEditor()->document()->find("*POR *CON 0.3");
        QVERIFY(!cursor.isNull());
        cursor.insertText("*POR *CON 0.3\n*NOSUCHKEYWORD 1");
        press(window, Qt::Key_F7);
        QListWidget* results = window->resultList();
        QVERIFY(results->count() >= 1);
        QVERIFY2(results->item(0)->text().startsWith("ERROR: undo.dat"),
                 qPrintable(results->item(0)->text()));
        window->codeEditor()->undo();
        QVERIFY(!window->codeEditor()->toPlainText().contains("NOSUCHKEYWORD"));
        QVERIFY2(results->item(0)->text().startsWith("The deck was edited after this check"),
                 qPrintable(results->item(0)->text()));
        QVERIFY(window->save(false));
        QStringList texts;
        for (int i = 0; i < results->count(); ++i) texts << results->item(i)->text();
        QVERIFY2(texts.contains("Deck is valid for zansim."), qPrintable(texts.join('\n')));
        for (const QString& text : texts) QVERIFY2(!text.startsWith("ERROR"), qPrintable(text));
        window->close();
    }

    void liveStudyCheck() {
        const QString path = scratch.filePath("study.zanl");
        QByteArray study = readBytes(sourceDir() + "/examples/spe1/spe1.zanl");
        QVERIFY(writeBytes(path, study));
        DeckEditor* window = hub->openDeckEditor(path);
        QVERIFY(window->inStudyMode());
        QVERIFY(dynamic_cast<studio::ZanlHighlighter*>(window->currentHighlighter()));
        QListWidget* results = window->resultList();
        QCOMPARE(results->count(), 1);
        QVERIFY2(results->item(0)->text().startsWith("ZANL study translates"),
                 qPrintable(results->item(0)->text()));

        QTextCursor at(window->codeEditor()->document()->findBlockByNumber(9));
        at.insertText("  nonsense statement here\n");
        // Not on the keystroke: the check waits for typing to pause.
        QVERIFY(results->item(0)->text().startsWith("ZANL study translates"));
        QTRY_VERIFY_WITH_TIMEOUT(results->item(0)->text().startsWith("ERROR: line 10:"), kWaitMs);
        QCOMPARE(results->item(0)->data(Qt::UserRole).toInt(), 10);
        QCOMPARE(results->item(0)->toolTip(), QString("Click to go to line 10"));
        window->codeEditor()->document()->setModified(false);
        window->close();
    }

    // A study handed over by another window: study colours and the live check, no file yet.
    void handedOverStudy() {
        DeckEditor* window = hub->openDeckEditor(QString());
        window->setDeckText(QString::fromUtf8(readBytes(sourceDir() + "/examples/spe1/spe1.zanl")),
                            "case.zanl");
        QVERIFY(window->isStudy());
        QVERIFY(window->inStudyMode());
        QVERIFY(dynamic_cast<studio::ZanlHighlighter*>(window->currentHighlighter()));
        QCOMPARE(window->windowTitle(), QString("untitled.dat * - Deck Editor"));
        QVERIFY(window->outlineTree()->topLevelItemCount() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(window->resultList()->count() == 1, kWaitMs);
        QVERIFY(window->resultList()->item(0)->text().startsWith("ZANL study translates"));
        window->codeEditor()->document()->setModified(false);
        window->close();
    }

    void keywordReference() {
        DeckEditor* window = hub->openDeckEditor(QString());
        QListWidget* list = window->keywordListWidget();
        QCOMPARE(list->count(), int(studio::keywordCatalogue().size()));
        window->filterKeywords("PeRm");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden()) shown << list->item(i)->text().section(' ', 0, 0);
        QVERIFY(shown.contains("PERMI") && shown.contains("PERMJ") && shown.contains("PERMK"));
        QVERIFY(shown.contains("RTYPE"));  // its description mentions permeability
        QVERIFY(!shown.contains("DTMAX"));
        window->filterKeywords("");
        window->showKeywordInfo(16);  // PERMI
        QVERIFY(window->keywordInfoLabel()->text().startsWith("<b>PERMI</b> (GRID)"));

        window->codeEditor()->setPlainText("*GRID *CART 10 10 3");
        window->codeEditor()->moveCursor(QTextCursor::End);
        window->insertKeyword(16);
        QCOMPARE(window->codeEditor()->toPlainText(), QString("*GRID *CART 10 10 3\n*PERMI *CON 100.0\n"));
        QCOMPARE(window->codeEditor()->textCursor().block().text(), QString());
        window->codeEditor()->setPlainText("   ");
        window->codeEditor()->moveCursor(QTextCursor::End);
        window->insertKeyword(16);
        QCOMPARE(window->codeEditor()->toPlainText(), QString("   *PERMI *CON 100.0\n"));
        window->codeEditor()->document()->setModified(false);
        window->close();
    }

    // F8 checks the deck, writing a numbered preview file, and draws it in the editor's own preview
    // window: no external viewer, no message box.
    void previewDrawsInProcess() {
        DeckEditor* window = hub->openDeckEditor(sourceDir() + "/examples/spe1/spe1.dat");
        QString message;
        onNextModal([&message](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                message = box->text();
                box->accept();
            }
        });
        const QString next = studio::nextPreviewPath();
        press(window, Qt::Key_F8);
        QTRY_VERIFY_WITH_TIMEOUT(window->previewWindow() != nullptr, kWaitMs);
        studio::DeckPreview* preview = window->previewWindow();
        QVERIFY(preview->isVisible());
        QVERIFY2(preview->scene != nullptr, qPrintable(preview->lastError));
        QVERIFY2(preview->status->text().contains("Grid built by zansim's deck reader.</b></span> 300 cells"),
                 qPrintable(preview->status->text()));
        QCOMPARE(preview->windowTitle(), QString("Preview 3D - spe1.dat"));
        // SPE1 is a FIELD deck: the axes are labelled in feet, as its coordinates are.
        QCOMPARE(QString::fromStdString(preview->scene->options().lengthUnit), QString("ft"));
        // Another property colours the same scene.
        preview->property->setCurrentText("PERMX");
        QCOMPARE(QString::fromStdString(preview->scene->options().property), QString("PERMX"));
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty()) {
            QVERIFY(waitForPaint(preview));
            preview->grab().save(shots + "/deck-editor-preview-spe1.png");
        }
        // The preview after `next` in the same folder holds the grid.
        const int n = next.section('_', -1).section('.', 0, 0).toInt();
        const QString file =
            QString(next).replace(QString("_%1.sres.h5").arg(n), QString("_%1.sres.h5").arg(n + 1));
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
        deliverPostedEvents();  // a box the check queued would show now
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QPointer<studio::DeckPreview> alive(preview);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kWaitMs);  // the preview goes with its editor
    }

    // An error inside an INCLUDE file names that file and line, never the temporary copy, and a
    // click opens the file at the line.
    void includeErrorOpensTheIncludeFile() {
        const QString folder = scratch.filePath("included");
        QVERIFY(QDir().mkpath(folder));
        QByteArray deck = readBytes(sourceDir() + "/examples/spe1/spe1.dat");
        QVERIFY(deck.contains("*POR *CON 0.3"));
        deck.replace("*POR *CON 0.3", "*INCLUDE 'rock.inc'");
        QVERIFY(writeBytes(folder + "/main.dat", deck));
        QVERIFY(writeBytes(folder + "/rock.inc", "** rock\n*POR *CON 0.3\n*NOSUCHKEYWORD 1\n"));
        DeckEditor* window = hub->openDeckEditor(folder + "/main.dat");
        press(window, Qt::Key_F7);
        QListWidget* results = window->resultList();
        QVERIFY(results->count() >= 1);
        QListWidgetItem* item = results->item(0);
        const QString text = item->text();
        QVERIFY2(text.startsWith("ERROR: ") && text.contains("rock.inc"), qPrintable(text));
        QVERIFY2(!text.contains(".zanstudio_check_"), qPrintable(text));
        QCOMPARE(item->data(Qt::UserRole).toInt(), 3);
        QCOMPARE(item->data(Qt::UserRole + 1).toString(), QFileInfo(folder + "/rock.inc").absoluteFilePath());
        const int before = QApplication::topLevelWidgets().size();
        results->setCurrentItem(item);
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(item).center());
        DeckEditor* opened = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::topLevelWidgets().size() > before, kWaitMs);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<DeckEditor*>(top); e && e->path().endsWith("/rock.inc")) opened = e;
        QVERIFY(opened);
        QCOMPARE(opened->codeEditor()->textCursor().blockNumber() + 1, 3);
        opened->close();
        window->close();
    }

    void findWrapsToTheTop() {
        studio::CodeEditor editor;
        editor.setPlainText("*GRID\n*POR\n*RUN\n");
        editor.moveCursor(QTextCursor::End);
        QVERIFY(editor.findWrapping("por"));  // above the cursor: found after the wrap
        QCOMPARE(editor.textCursor().selectedText(), QString("POR"));
        QVERIFY(!editor.findWrapping("nowhere"));
        QCOMPARE(editor.textCursor().position(), 0);
    }

    void previewNamesAreUnique() {
        const QString a = studio::nextPreviewPath(), b = studio::nextPreviewPath();
        QVERIFY(!a.isEmpty());
        QVERIFY(a != b);
        QCOMPARE(QFileInfo(a).absolutePath(), QFileInfo(b).absolutePath());
        QFile::Permissions p = QFileInfo(QFileInfo(a).absolutePath()).permissions();
        QVERIFY(!(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup)));
    }

    // F5 saves and shows the run dialog; the job runs zansim from an argument list.
    void runsFromTheEditor() {
        struct Case {
            QString name;
            QByteArray deck;
            QString status;
            QString logText;
        };
        QByteArray spe1 = readBytes(sourceDir() + "/examples/spe1/spe1.dat");
        QByteArray bad = spe1;
        bad.replace("*POR *CON 0.3", "*POR *CON 0.3\n*NOSUCHKEYWORD 1");
        const Case cases[] = {
            {"spe1.dat", spe1, "Finished", "Zan Suite |"},
            {"bad.dat", bad, "Failed (2)", "ERROR: "},
            {"my deck's run.dat", spe1, "Finished", "Zan Suite |"},
        };
        QVERIFY(QDir().mkpath(scratch.filePath("runs")));
        for (const Case& c : cases) {
            const QString path = scratch.filePath("runs/" + c.name);
            QVERIFY(writeBytes(path, c.deck));
            DeckEditor* window = hub->openDeckEditor(path);
            const int before = int(hub->jobManager().jobs().size());
            onNextModal([](QWidget* w) {
                auto* dialog = qobject_cast<QDialog*>(w);
                QVERIFY(dialog);
                dialog->findChild<QSpinBox*>()->setValue(1);
                for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                    if (edit->placeholderText().startsWith("for example")) edit->setText("--tend 60");
                dialog->accept();
            });
            press(window, Qt::Key_F5);
            QCOMPARE(int(hub->jobManager().jobs().size()), before + 1);
            const auto job = hub->jobManager().jobs().back();
            QVERIFY(job->program.endsWith("/zansim"));
            QCOMPARE(job->arguments.first(), QFileInfo(path).absoluteFilePath());
            QTRY_VERIFY_WITH_TIMEOUT(!job->inProgress(), 240000);
            QCOMPARE(job->statusText(), c.status);
            const QByteArray log = readBytes(studio::JobManager::logPath(*job));
            QVERIFY2(log.contains(c.logText.toUtf8()), log.constData());
            if (c.status != "Finished") {
                const QString located =
                    QString("%1:%2:")
                        .arg(QFileInfo(path).absoluteFilePath())
                        .arg(int(bad.left(bad.indexOf("*NOSUCHKEYWORD")).count('\n')) + 1);
                QVERIFY2(log.contains(located.toUtf8()), log.constData());
            }
            window->close();
        }
    }
};

QTEST_MAIN(DeckEditorTest)
#include "deck_editor_test.moc"
