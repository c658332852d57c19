// Decks opened in the Model Designer as a user opens them: two decks one after the other in one
// window give the second deck's model; the pages of sections kept as imported text are read-only
// with their notice and the saved deck runs to the original's summary; the first save over an
// imported deck keeps the original beside it.
#include <algorithm>

#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "designer_test_boxes.hpp"
#include "studio_test_waits.hpp"
#include "studioqt/designer_window.hpp"

using studio::BuilderWindow;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The decks and studies of examples/ (include files are not decks of their own).
QStringList exampleDecks() {
    QStringList decks;
    QDirIterator it(ZAN_SOURCE_DIR "/examples", {"*.dat", "*.zanl"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) decks << it.next();
    decks.sort();
    return decks;
}

QStringList fixtureDecks() {
    QStringList decks;
    QDirIterator it(ZAN_SOURCE_DIR "/tests/fixtures", {"*.dat"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) decks << it.next();
    decks.sort();
    return decks;
}

QString shortName(const QString& path) {
    return QDir(ZAN_SOURCE_DIR).relativeFilePath(path);
}

// Lets the window's deferred work run (the highlighters re-colour their boxes after a refill).
void settle() {
    deliverPostedEvents();
}

// Runs zansim on each deck at once, the results of deck i under prefixes[i]; gives, per deck, its
// output when it fails and an empty text when it ran.
QStringList runZansim(const QStringList& decks, const QStringList& prefixes) {
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < decks.size(); ++i) {
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessChannelMode(QProcess::MergedChannels);
        runs.back()->start(ZANSIM_PATH, {decks[i], "--out", prefixes[i], "--threads", "1"});
    }
    QStringList outputs;
    for (auto& process : runs) {
        if (!process->waitForStarted() || !process->waitForFinished(900000)) {
            outputs << "zansim did not run";
            continue;
        }
        const QString output = QString::fromUtf8(process->readAll());
        const bool ran = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        outputs << (ran ? QString() : output.isEmpty() ? QString("zansim failed") : output);
    }
    return outputs;
}

// What a field shows, as a person reads it: the spin box's text, the line edit's text or its
// placeholder in brackets, the combo box's item, the check box's state, a table's or list's cells.
QString shownValue(QWidget* field) {
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) return spin->text();
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text().isEmpty() ? "[" + line->placeholderText() + "]" : line->text();
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->currentIndex() < 0 ? "[" + box->placeholderText() + "]" : box->currentText();
    if (auto* check = qobject_cast<QCheckBox*>(field))
        return check->checkState() == Qt::PartiallyChecked ? "[partly]" : check->isChecked() ? "[x]" : "[ ]";
    if (auto* text = qobject_cast<QPlainTextEdit*>(field)) return text->toPlainText();
    if (auto* view = qobject_cast<QAbstractItemView*>(field)) {
        QStringList cells;
        const QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        return QString("%1 rows: ").arg(m->rowCount()) + cells.join(' ');
    }
    if (auto* label = qobject_cast<QLabel*>(field)) return label->text();
    return {};
}

// Every field of every page with what it shows, page by page.
QStringList shownValues(BuilderWindow& w) {
    QStringList shown;
    for (std::size_t page = 0; page < w.pageBodies.size(); ++page)
        for (QWidget* field : studio::inputFields(w.pageBodies[page]))
            shown << QString("page %1 %2 %3: %4")
                         .arg(page)
                         .arg(field->metaObject()->className(), field->objectName(), shownValue(field));
    return shown;
}

// The fields of a kept page: each shows nothing ("kept as text" as its placeholder) except the
// deck's own description and unit system; gives the first field that shows a value.
QString keptFieldShowingAValue(QWidget* body) {
    for (QWidget* field : studio::inputFields(body)) {
        if (field->property("zanDeckValue").toBool()) continue;
        const QString shown = shownValue(field);
        const bool empty = !studio::showsNoValue(field)             ? false
                           : qobject_cast<QAbstractSpinBox*>(field) ? shown == "kept as text"
                           : qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field)
                               ? shown == "[kept as text]"
                           : qobject_cast<QCheckBox*>(field)         ? shown == "[partly]"
                           : qobject_cast<QAbstractItemView*>(field) ? shown.startsWith("0 rows")
                                                                     : shown.isEmpty();
        if (!empty)
            return QString("%1 %2 shows '%3'")
                .arg(field->metaObject()->className(), field->objectName(), shown);
    }
    return {};
}

QPushButton* buttonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

class DesignerDecksTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QVERIFY(exampleDecks().size() >= 5); }

    // Every example opened in a window that has held another deck gives the deck, the file, the
    // title and every field of that example opened in a fresh window. One window opens the examples
    // in list order, then in reverse order, then the study (translated, so modified) after every
    // deck and every deck after the study: every deck is opened after three others and leaves its
    // state to one that shows any of it. Each example's fresh state is read once, so the cost grows
    // with the number of examples, not with its square.
    void decksOneAfterAnotherAsInAFreshWindow() {
        const QStringList decks = exampleDecks();
        struct Fresh {
            std::string deck;
            studio::BuilderModel model;
            bool changed = false;
            QString title, path;
            QStringList shown;
        };
        std::vector<Fresh> fresh;
        for (const QString& deck : decks) {
            BuilderWindow f(nullptr);
            f.quiet = true;
            QVERIFY2(f.importDeckFile(deck), qPrintable(shortName(deck) + ": " + f.lastOpenError));
            settle();
            fresh.push_back(
                {f.model.toDeck(), f.model, f.changed, f.windowTitle(), f.currentPath, shownValues(f)});
        }
        const int count = static_cast<int>(decks.size());
        int study = count - 1;
        for (int i = 0; i < count; ++i)
            if (decks[i].endsWith(".zanl")) study = i;
        std::vector<int> order;
        for (int i = 0; i < count; ++i) order.push_back(i);
        for (int i = count - 2; i >= 0; --i) order.push_back(i);
        for (int i = 0; i < count; ++i)
            if (i != study) order.insert(order.end(), {study, i});
        order.push_back(study);

        BuilderWindow w(nullptr);
        w.quiet = true;
        w.show();
        for (std::size_t n = 0; n < order.size(); ++n) {
            const int i = order[n];
            const QString where = shortName(decks[i]) +
                                  (n == 0 ? QString(" first") : " after " + shortName(decks[order[n - 1]]));
            // The Additional keywords page is shown, as a user looking at the kept text has it.
            w.showPage(12);
            settle();
            QVERIFY2(w.importDeckFile(decks[i]), qPrintable(where + ": " + w.lastOpenError));
            settle();
            const Fresh& f = fresh[static_cast<std::size_t>(i)];
            QVERIFY2(w.model.toDeck() == f.deck, qPrintable(where + ": the deck differs"));
            QVERIFY2(w.model == f.model, qPrintable(where + ": the model differs"));
            QVERIFY2(w.changed == f.changed, qPrintable(where));
            QVERIFY2(w.windowTitle() == f.title, qPrintable(where + ": " + w.windowTitle()));
            QVERIFY2(w.currentPath == f.path, qPrintable(where + ": " + w.currentPath));
            // Every field shows what the fresh window's shows: nothing of the deck before, no field
            // left empty or filled by its pages' kept state.
            const QStringList shown = shownValues(w);
            if (shown != f.shown) {
                QString first;
                for (qsizetype k = 0; k < std::min(shown.size(), f.shown.size()) && first.isEmpty(); ++k)
                    if (shown[k] != f.shown[k]) first = shown[k] + " instead of " + f.shown[k];
                QFAIL(qPrintable(where + ": " +
                                 (first.isEmpty() ? QString("another number of fields") : first)));
            }
            if (!decks[i].endsWith(".zanl"))
                QVERIFY2(!w.windowTitle().endsWith(" *"), qPrintable(where + ": " + w.windowTitle()));
        }
    }

    // Each deck of examples/ and tests/fixtures that the designer opens: the pages of a section kept
    // as text are read-only under the notice, the others editable; a click there changes nothing;
    // the saved deck runs to the original's summary, byte for byte.
    void keptSectionsReadOnlyAndSavedDeckRunsTheSame_data() {
        QTest::addColumn<QString>("deck");
        for (const QString& deck : exampleDecks() + fixtureDecks())
            QTest::newRow(qPrintable(shortName(deck))) << deck;
    }

    void keptSectionsReadOnlyAndSavedDeckRunsTheSame() {
        QFETCH(QString, deck);
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.show();
        if (!w.importDeckFile(deck)) QSKIP(qPrintable("the designer does not open it: " + w.lastOpenError));
        settle();
        QCOMPARE(w.pageBodies.size(), std::size_t(13));
        int kept = 0;
        const QWidget* permJ = w.pages->widget(2)->findChild<QWidget*>("permJ");
        QVERIFY(permJ);
        for (int page = 0; page < 13; ++page) {
            const int section = BuilderWindow::sectionOfPage(page);
            const bool isKept = section >= 0 && !w.model.raw[static_cast<std::size_t>(section)].empty();
            kept += isKept;
            const QString where = QString("page %1").arg(page);
            QVERIFY2(w.pageBodies[page]->isEnabled() == !isKept, qPrintable(where));
            QVERIFY2(w.pageNotices[page]->isHidden() == !isKept, qPrintable(where));
            if (isKept) {
                QVERIFY2(w.pageNoticeTexts[page]->text().contains("Kept as text"), qPrintable(where));
                const QString shows = keptFieldShowingAValue(w.pageBodies[page]);
                QVERIFY2(shows.isEmpty(), qPrintable(where + ": " + shows));
            } else {
                for (QWidget* field : studio::inputFields(w.pageBodies[page]))
                    QVERIFY2(!studio::showsNoValue(field) || (page == 10 && w.model.schedule.wells.empty()) ||
                                 (page == 2 && w.model.grid.permJfromI && permJ->isAncestorOf(field)) ||
                                 (page == 3 && !w.fluidPage->pvtNotice->isHidden() &&
                                  w.fluidPage->pvtTableBox->isAncestorOf(field)),
                             qPrintable(where + " " + field->objectName() + " is empty"));
            }
        }
        // The notice's button opens the page where the kept text is edited.
        if (kept > 0) {
            for (int page = 0; page < 12; ++page) {
                if (w.pageNotices[page]->isHidden()) continue;
                w.showPage(page);
                settle();
                QPushButton* edit = buttonNamed(w.pageNotices[page], "Edit the text");
                QVERIFY(edit);
                QTest::mouseClick(edit, Qt::LeftButton);
                QCOMPARE(w.pages->currentIndex(), 12);
                break;
            }
        }
        // A click on "Add well" of a kept schedule does nothing.
        if (!w.model.raw[6].empty()) {
            w.showPage(10);
            settle();
            QPushButton* add = buttonNamed(w.pages->widget(10), "Add well");
            QVERIFY(add);
            QVERIFY(!add->isEnabled());
            const std::size_t wells = w.model.schedule.wells.size();
            QTest::mouseClick(add, Qt::LeftButton);
            QCOMPARE(w.model.schedule.wells.size(), wells);
        }
        QCOMPARE(w.changed, deck.endsWith(".zanl"));
        // Pictures of the window on its pages when a folder for them is named.
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty() && !deck.endsWith(".zanl")) {
            const QString base = shots + "/designer-" + QFileInfo(deck).completeBaseName();
            for (int page : {1, 2, 10}) {
                w.showPage(page);
                QVERIFY(waitForPaint(&w));
                w.grab().save(base + QString("-page%1.png").arg(page));
            }
        }

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString saved = dir.filePath("saved.dat");
        QVERIFY(w.save(saved));
        const QStringList outputs =
            runZansim({deck, saved}, {dir.filePath("original"), dir.filePath("saved")});
        if (!outputs[0].isEmpty())
            QSKIP(qPrintable("zansim does not run the original: " + outputs[0].left(300)));
        QVERIFY2(outputs[1].isEmpty(), qPrintable(outputs[1]));
        const QByteArray expected = readBytes(dir.filePath("original_summary.csv"));
        QVERIFY(expected.count('\n') > 1);
        QCOMPARE(readBytes(dir.filePath("saved_summary.csv")), expected);
    }

    // The shared ECLIPSE decks that the designer imports: the pages of each section it keeps as text
    // are read-only and show no value (SPE1's rock page showed porosity 0.25 and PERMI 100 mD there,
    // where the deck has 0.3 and 500 / 50 / 200).
    void eclipseDecksShowNoValuesOnKeptPages_data() {
        QTest::addColumn<QString>("deck");
        const QString source = qEnvironmentVariable("ZAN_SHARED_DATA", ZAN_SOURCE_DIR "/../shared/data");
        QDirIterator it(source + "/decks", {"*.DATA"}, QDir::Files, QDirIterator::Subdirectories);
        QStringList decks;
        while (it.hasNext()) decks << it.next();
        decks.sort();
        if (decks.isEmpty()) QTest::newRow("no shared decks") << QString();
        for (const QString& deck : decks) QTest::newRow(qPrintable(QFileInfo(deck).fileName())) << deck;
    }

    void eclipseDecksShowNoValuesOnKeptPages() {
        QFETCH(QString, deck);
        if (deck.isEmpty()) QSKIP("the shared ECLIPSE decks are not here");
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.show();
        if (!w.importDeckFile(deck)) QSKIP(qPrintable("the designer does not open it: " + w.lastOpenError));
        settle();
        for (int page = 0; page < 12; ++page) {
            const QString where = QString("page %1").arg(page);
            QVERIFY2(w.pageBodies[page]->isEnabled() == !w.pageKept(page), qPrintable(where));
            if (!w.pageKept(page)) continue;
            QVERIFY2(!w.pageNotices[page]->isHidden(), qPrintable(where));
            const QString shows = keptFieldShowingAValue(w.pageBodies[page]);
            QVERIFY2(shows.isEmpty(), qPrintable(where + ": " + shows));
        }
        if (QFileInfo(deck).fileName() == "SPE1CASE1.DATA" && !w.pageKept(2)) {
            auto* por = w.pages->widget(2)->findChild<QAbstractSpinBox*>("porCon");
            QVERIFY(por);
            QVERIFY2(por->text().startsWith("0.3"), qPrintable(por->text()));
        }
        // Pictures of the window on its pages when a folder for them is named.
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        if (!shots.isEmpty()) {
            const QString base = shots + "/designer-" + QFileInfo(deck).completeBaseName();
            for (int page : {1, 2, 10}) {
                w.showPage(page);
                QVERIFY(waitForPaint(&w));
                w.grab().save(base + QString("-page%1.png").arg(page));
            }
        }
    }

    // Ctrl+S over an imported deck: the first save says what the rewrite changes and keeps the
    // original as NAME.orig (a numbered copy when that name is taken); later saves keep no more.
    void firstSaveOverAnImportedDeckKeepsTheOriginal() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray original = readBytes(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat");
        QVERIFY(!original.isEmpty());
        const QString path = dir.filePath("spe1.dat");
        QVERIFY(writeBytes(path, original));
        QVERIFY(writeBytes(dir.filePath("spe1.dat.orig"), "an older copy\n"));

        BuilderWindow w(nullptr);
        w.quiet = true;
        QVERIFY(showActive(w));
        QVERIFY2(w.importDeckFile(path), qPrintable(w.lastOpenError));
        settle();
        QVERIFY(!w.changed);
        QTest::keySequence(&w, QKeySequence::Save);
        settle();
        QCOMPARE(readBytes(dir.filePath("spe1.dat.orig")), QByteArray("an older copy\n"));
        QCOMPARE(readBytes(dir.filePath("spe1.dat.orig.1")), original);
        const QByteArray rewritten = readBytes(path);
        QVERIFY(rewritten.contains("\n**#ZANSTUDIO {"));
        QCOMPARE(rewritten, QByteArray::fromStdString(w.model.toDeck()));
        QVERIFY2(w.lastSaveNote.contains("comment line(s) are dropped"), qPrintable(w.lastSaveNote));
        // SPE1 has 49 comment lines; 29 of them stand in the saved deck as they were (the description,
        // the kept free keyword text and schedule text), counted by hand (the box said all 49 were
        // dropped).
        QVERIFY2(w.lastSaveNote.contains("20 of its 49 comment line(s) are dropped (29 kept)"),
                 qPrintable(w.lastSaveNote));
        QVERIFY2(w.lastSaveNote.contains("kept as spe1.dat.orig.1"), qPrintable(w.lastSaveNote));

        // The file is now the designer's own: saving again keeps no further copy.
        w.model.description = "edited";
        w.markChanged();
        QTest::keySequence(&w, QKeySequence::Save);
        settle();
        QVERIFY(!w.changed);
        QVERIFY(!QFileInfo::exists(dir.filePath("spe1.dat.orig.2")));
        QCOMPARE(readBytes(path), QByteArray::fromStdString(w.model.toDeck()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);

        // Reopened, it restores from its model line: saving over it keeps no copy either.
        BuilderWindow again(nullptr);
        again.quiet = true;
        QVERIFY(again.importDeckFile(path));
        QVERIFY(again.importedOriginal.isEmpty());
        again.markChanged();
        QVERIFY(again.save(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    }

    // "Use the forms for this section instead" on the kept Wells & Schedule section of SPE1 and SPE9
    // (every well and the schedule vanished, the start date became 2025 1 1, and the validation
    // said "No problems found"). The box lists what the forms would lose and the section stays
    // text, the deck unchanged; with the statements the forms cannot hold taken out of the text by
    // hand, the button puts the section into the forms, and the generated deck runs its whole
    // schedule (ten years for SPE1, its first 30 days among them) to the summary of that text, byte
    // for byte.
    void useTheFormsOfAKeptSchedule_data() {
        QTest::addColumn<QString>("deck");
        QTest::newRow("spe1") << QString(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat");
        QTest::newRow("spe9") << QString(ZAN_SOURCE_DIR "/examples/spe9/spe9.dat");
    }

    void useTheFormsOfAKeptSchedule() {
        QFETCH(QString, deck);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.show();
        QVERIFY2(w.importDeckFile(deck), qPrintable(w.lastOpenError));
        settle();
        w.quiet = false;
        QVERIFY(!w.model.raw[6].empty());
        const std::string before = w.model.toDeck();
        w.showPage(12);
        settle();
        QPushButton* useForms = nullptr;
        for (QPushButton* b : w.textPage->keptGroups[6]->findChildren<QPushButton*>())
            if (b->text() == "Use the forms for this section instead") useForms = b;
        QVERIFY(useForms && useForms->isVisible());
        const QString shots = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
        const QString name = QFileInfo(deck).completeBaseName();
        // Clicks the button and answers the box it shows with `answer` (OK when the box offers only
        // that); gives the box's text.
        auto click = [&](const QString& answer, const QString& shot) {
            QString text;
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(top);
                    if (!box || !box->isVisible() || box->windowTitle() != "Use the forms") continue;
                    text = box->text();
                    if (!shots.isEmpty()) box->grab().save(shots + "/" + shot);
                    QAbstractButton* chosen = nullptr;
                    for (QAbstractButton* b : box->buttons())
                        if (b->text().remove('&') == answer || (!chosen && b->text().remove('&') == "OK"))
                            chosen = b;
                    if (chosen) chosen->click();
                }
            });
            poll.start();
            QTest::mouseClick(useForms, Qt::LeftButton);
            poll.stop();
            return text;
        };

        const QString lossy = click("OK", "studio-use-forms-" + name + ".png");
        QVERIFY2(lossy.contains("stays kept as text"), qPrintable(lossy));
        QVERIFY2(!w.lastUseFormsNote.isEmpty(), "no loss listed");
        QVERIFY2(lossy.contains(w.lastUseFormsNote.section('\n', 0, 0).toHtmlEscaped()), qPrintable(lossy));
        QCOMPARE(w.model.toDeck(), before);
        QVERIFY(!w.changed);
        QVERIFY2(w.lastUseFormsNote.contains("*" + QString(name == "spe1" ? "DRSDT" : "GROUP")) ||
                     w.lastUseFormsNote.contains(": the schedule forms cannot hold it"),
                 qPrintable(w.lastUseFormsNote));

        // The statements the forms cannot hold taken out of the kept text, as a user edits it.
        std::string& text = w.model.raw[6];
        std::vector<std::string> dropped;
        for (const QString& line : w.lastUseFormsNote.split('\n', Qt::SkipEmptyParts)) {
            if (!line.endsWith(": the schedule forms cannot hold it")) continue;
            dropped.push_back(line.section(' ', 0, 0).mid(1).toStdString());
        }
        QVERIFY(!dropped.empty());
        // A statement goes with its value lines: the lines up to the next statement or comment.
        std::string edited;
        std::size_t pos = 0;
        bool dropping = false;
        while (pos < text.size()) {
            const std::size_t lf = std::min(text.find('\n', pos), text.size());
            const std::string line = text.substr(pos, lf - pos);
            pos = lf + 1;
            const std::size_t first = line.find_first_not_of(" \t");
            const bool statement = first != std::string::npos && line[first] == '*';
            if (statement) {
                dropping = false;
                for (const std::string& k : dropped)
                    dropping = dropping || line.compare(first, k.size() + 1, "*" + k) == 0;
                if (line.compare(first, 2, "**") == 0) dropping = false;
            }
            if (!dropping) edited += line + "\n";
        }
        text = edited;
        w.markChanged();
        const QString asText = dir.filePath("text.dat");
        QVERIFY(w.save(asText));
        const QString answered = click("Yes", "studio-use-forms-" + name + "-edited.png");
        if (!w.model.raw[6].empty()) {
            // Still lossy (SPE9's wells named by a pattern): the loss is listed and the text is kept.
            QVERIFY2(answered.contains("stays kept as text"), qPrintable(answered));
            QVERIFY2(!w.lastUseFormsNote.isEmpty(), qPrintable(answered));
            QCOMPARE(w.model.raw[6], edited);
            QVERIFY(w.model.schedule.wells.empty());
            qInfo("%s: the schedule stays text: %s", qPrintable(name),
                  qPrintable(w.lastUseFormsNote.left(200)));
            return;
        }
        QVERIFY2(answered.contains("The forms reproduce every statement"), qPrintable(answered));
        QVERIFY(w.changed);
        QVERIFY(!w.model.schedule.wells.empty());
        QVERIFY(!w.model.schedule.periods.empty());
        QCOMPARE(w.model.schedule.startY, 2015);
        // The validation shows what the simulator would say, and the simulator takes the deck.
        for (int i = 0; i < w.validationList->count(); ++i)
            QVERIFY(!w.validationList->item(i)->text().startsWith("No problems found") ||
                    w.model.validate().empty());
        w.checkWithSimulator();
        QVERIFY2(w.checkVerdict == "Simulator check: the deck is valid for zansim.",
                 qPrintable(w.checkVerdict));
        const QString inForms = dir.filePath("forms.dat");
        QVERIFY(w.save(inForms));
        const QStringList outputs =
            runZansim({asText, inForms}, {dir.filePath("text"), dir.filePath("forms")});
        QVERIFY2(outputs[0].isEmpty(), qPrintable(outputs[0]));
        QVERIFY2(outputs[1].isEmpty(), qPrintable(outputs[1]));
        const QByteArray expected = readBytes(dir.filePath("text_summary.csv"));
        QVERIFY(expected.count('\n') > 1);
        QCOMPARE(readBytes(dir.filePath("forms_summary.csv")), expected);
    }

    // Decks opened one after another with their import notes shown: the box of the earlier deck's
    // notes is gone when the next deck's shows.
    void importNotesOfAnEarlierDeckDoNotStay() {
        BuilderWindow w(nullptr);
        w.show();
        QVERIFY(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"));
        settle();
        QVERIFY(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe9/spe9.dat"));
        settle();
        QStringList shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) shown << box->text();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains("Imported spe9.dat"), qPrintable(shown[0]));
        QVERIFY(!shown[0].contains("spe1.dat"));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top)) box->close();
    }

    // Cancelling the unit switch of a deck with kept sections leaves it unmodified, also after the
    // boxes have been re-coloured.
    void cancelledUnitSwitchChangesNothing() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        w.show();
        QVERIFY(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe1/spe1.dat"));
        settle();
        QVERIFY(!w.changed);
        const std::string before = w.model.toDeck();
        const int index = w.casePage->units->currentIndex();
        answerBoxes({"Cancel"});
        w.casePage->units->setCurrentIndex(index == 0 ? 1 : 0);
        settle();
        QCOMPARE(w.casePage->units->currentIndex(), index);
        QCOMPARE(w.model.toDeck(), before);
        QVERIFY(!w.changed);
        QVERIFY2(!w.windowTitle().endsWith(" *"), qPrintable(w.windowTitle()));
    }

    // The designer fits a 1366 x 768 screen, and its section tree shows every label whole, the
    // kept-as-text marks included.
    void windowFitsASmallScreenWithWholeLabels() {
        BuilderWindow w(nullptr);
        w.quiet = true;
        const QSize least = w.minimumSizeHint();
        QVERIFY2(least.width() <= 1366 && least.height() <= 740,
                 qPrintable(QString("%1 x %2").arg(least.width()).arg(least.height())));
        const QRect free = w.screen()->availableGeometry();
        QVERIFY(w.width() <= std::max(free.width(), least.width()));
        QVERIFY(w.height() <= std::max(free.height(), least.height()));
        w.show();
        QVERIFY(w.importDeckFile(ZAN_SOURCE_DIR "/examples/spe9/spe9.dat"));
        settle();
        int marked = 0;
        for (QTreeWidgetItemIterator it(w.sectionTree); *it; ++it) {
            QTreeWidgetItem* item = *it;
            marked += item->text(0).endsWith("(text)");
            const int need = QFontMetrics(item->font(0)).horizontalAdvance(item->text(0));
            const QRect shown = w.sectionTree->visualItemRect(item);
            QVERIFY2(need + 16 <= shown.width(),
                     qPrintable(QString("%1: %2 of %3").arg(item->text(0)).arg(shown.width()).arg(need)));
        }
        QVERIFY(marked > 0);
    }
};

QTEST_MAIN(DesignerDecksTest)
#include "designer_decks_test.moc"
