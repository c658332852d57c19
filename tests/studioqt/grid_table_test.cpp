#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include "studioqt/widgets.hpp"

using studio::ColSpec;
using studio::GridTable;

class GridTableTest : public QObject {
    Q_OBJECT

    static std::vector<ColSpec> allKinds() {
        return {{"x", 'd', 70, "", {}},
                {"n", 'i', 50, "", {}},
                {"name", 's', 80, "", {}},
                {"note", 'r', 80, "", {}},
                {"type", 'c', 90, "", {"PRODUCER", "INJECTOR"}},
                {"open", 'b', 40, "", {}}};
    }

  private slots:
    void readsBackEachCellKind() {
        GridTable table(allKinds());
        int calls = 0;
        table.onChange = [&] { ++calls; };
        table.setValues(
            {{1.5, 3, QString("P1"), QString("fixed"), QString("INJECTOR"), true},
             {QVariant(), QVariant(), QString("  padded "), QVariant(), QString("PRODUCER"), false},
             {2.0}});
        QCOMPARE(calls, 0);  // filling runs no callback
        QCOMPARE(table.rowCount(), 3);
        auto rows = table.values();
        QCOMPARE(rows[0][0].toDouble(), 1.5);
        QCOMPARE(rows[0][1].toInt(), 3);
        QCOMPARE(rows[0][2].toString(), QString("P1"));
        QCOMPARE(rows[0][3].toString(), QString("fixed"));
        QCOMPARE(rows[0][4].toString(), QString("INJECTOR"));
        QCOMPARE(rows[0][5].toBool(), true);
        QVERIFY(!rows[1][0].isValid());  // an empty number cell is empty
        QCOMPARE(rows[1][1].toInt(), 0);
        QCOMPARE(rows[1][2].toString(), QString("padded"));
        QCOMPARE(rows[1][5].toBool(), false);
        QCOMPARE(rows[2][0].toDouble(), 2.0);  // a short row leaves its other cells empty
        QCOMPARE(rows[2][4].toString(), QString("PRODUCER"));

        // Texts that are no numbers: empty for 'd', 0 for 'i'; the read-only column is not editable.
        table.item(0, 0)->setText(" abc ");
        table.item(0, 1)->setText("2.5");
        QVERIFY(!(table.item(0, 3)->flags() & Qt::ItemIsEditable));
        rows = table.values();
        QVERIFY(!rows[0][0].isValid());
        QCOMPARE(rows[0][1].toInt(), 0);
    }

    // A number cell that is neither empty nor a finite number is marked red and reads as no value;
    // text cells are never marked, and filling the table again clears the marks.
    void numberCellsThatDoNotReadAreMarked() {
        struct Case {
            int column;  // 0 'd', 1 'i', 2 's'
            const char* text;
            bool marked;
        };
        const Case cases[] = {
            {0, "", false},   {0, " 2.5 ", false}, {0, "1e-3", false}, {0, "x", true},   {0, "nan", true},
            {0, "inf", true}, {0, "-inf", true},   {0, "1e999", true}, {0, "7,5", true}, {0, "-", true},
            {1, "3", false},  {1, "3.5", true},    {1, "x", true},     {2, "x", false},
        };
        for (const Case& c : cases) {
            GridTable table({{"x", 'd', 70, "", {}}, {"n", 'i', 50, "", {}}, {"name", 's', 80, "", {}}});
            table.setValues({{1.0, 1, QString("a")}, {2.0, 2, QString("b")}});
            table.item(1, c.column)->setText(c.text);
            QCOMPARE(table.markUnreadable(), c.marked);
            QCOMPARE(table.property("zanRejected").toBool(), c.marked);
            QCOMPARE(table.unreadableItem(), c.marked ? table.item(1, c.column) : nullptr);
            QCOMPARE(table.item(1, c.column)->background().style(),
                     c.marked ? Qt::SolidPattern : Qt::NoBrush);
            QCOMPARE(table.item(0, c.column)->background().style(), Qt::NoBrush);
            if (c.column == 0 && c.marked) QVERIFY(!table.values()[1][0].isValid());
            table.setValues({{1.0, 1, QString("a")}});
            QVERIFY(!table.property("zanRejected").toBool());
            QCOMPARE(table.unreadableItem(), nullptr);
        }
    }

    void editsRemovalsAndPastesRunTheCallback() {
        GridTable table(allKinds());
        int calls = 0;
        table.onChange = [&] { ++calls; };
        table.setValues({{1.0}, {2.0}, {3.0}});
        table.item(1, 0)->setText("7");
        QCOMPARE(calls, 1);
        qobject_cast<QComboBox*>(table.cellWidget(0, 4))->setCurrentIndex(1);
        QCOMPARE(calls, 2);
        table.setCurrentCell(0, 0);
        table.removeCurrentRow();
        QCOMPARE(calls, 3);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.values()[0][0].toDouble(), 7.0);
        table.setCurrentCell(1, 0);
        table.pasteText("8\t4\tA\n9\t5\tB\n");
        QCOMPARE(calls, 4);
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.values()[2][1].toInt(), 5);
        QCOMPARE(table.values()[2][2].toString(), QString("B"));
        // Filling again keeps the current row selected when it still exists.
        table.selectRow(1);
        table.setValues({{1.0}, {2.0}});
        QCOMPARE(calls, 4);
        QCOMPARE(studio::selectedRow(&table), 1);
    }

    void selectedRowFallsBackToTheCurrentRow() {
        QListWidget list;
        QCOMPARE(studio::selectedRow(&list), -1);
        list.addItems({"a", "b", "c"});
        list.setCurrentRow(2);
        QCOMPARE(studio::selectedRow(&list), 2);
        list.clearSelection();
        QCOMPARE(studio::selectedRow(&list), 2);
        QCOMPARE(studio::selectedRow(nullptr), -1);
    }

    void statusIconsAreColouredMarks() {
        const QColor expected[] = {QColor(46, 160, 67), QColor(214, 150, 20), QColor(207, 50, 50),
                                   QColor(207, 50, 50)};
        const int levels[] = {0, 1, 2, 7};
        for (int n = 0; n < 4; ++n) {
            const QImage image = studio::statusIcon(levels[n]).pixmap(16, 16).toImage();
            QCOMPARE(image.size(), QSize(16, 16));
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);  // transparent background
            bool found = false;
            for (int y = 0; y < 16 && !found; ++y)
                for (int x = 0; x < 16 && !found; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    found = c.alpha() == 255 && c.rgb() == expected[n].rgb();
                }
            QVERIFY2(found, qPrintable(QString("level %1").arg(levels[n])));
        }
    }

    void krPlotDrawsItsCurves() {
        studio::KrPlot plot;
        plot.resize(300, 200);
        plot.setTitles("Water saturation Sw", "krw (water)", "krow (oil)", "Pcow");
        plot.setCurves({0.2, 0.5, 0.8}, {0, 0.2, 0.5}, {1, 0.3, 0}, {2, 0.5, 0});
        const QImage image = plot.grab().toImage();
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == QColor(31, 119, 180).rgb()) ++blue;
        QVERIFY(blue > 20);
    }
};

QTEST_MAIN(GridTableTest)
#include "grid_table_test.moc"
