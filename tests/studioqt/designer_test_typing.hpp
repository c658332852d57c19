#pragma once
// Typing into the designer's tables as a user does, shortcuts pressed, the validation list as the
// user reads it, and the window saved as a picture on request.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "studio_test_waits.hpp"
#include "studioqt/designer_window.hpp"
#include "studioqt/widgets.hpp"

// Saves the widget as NAME.png in the folder ZAN_STUDIO_SHOTS names, when it names one.
inline void saveShot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("ZAN_STUDIO_SHOTS");
    if (!folder.isEmpty()) QVERIFY(widget->grab().save(folder + "/" + name + ".png"));
}

// The rows of the window's validation list, as shown.
inline QStringList validationRows(const studio::BuilderWindow& w) {
    QStringList rows;
    for (int r = 0; r < w.validationList->count(); ++r) rows << w.validationList->item(r)->text();
    return rows;
}

// Types the text into the table cell as a user does: the cell's editor, then Enter; returns once
// the table has taken the text and deleted the editor.
inline void typeIntoCell(studio::GridTable* table, int row, int column, const QString& text) {
    table->setCurrentCell(row, column);
    table->editItem(table->item(row, column));
    deliverPostedEvents();
    QPointer<QLineEdit> editor;
    // A busy display may drop the first request for the editor: ask again while none is shown.
    const auto shown = [table, row, column, &editor] {
        for (QLineEdit* edit : table->findChildren<QLineEdit*>())
            if (edit->isVisible()) editor = edit;
        if (editor.isNull()) table->editItem(table->item(row, column));
        return !editor.isNull();
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown(), kWaitMs);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), kWaitMs);
}

// Presses `keys` as the window's shortcut: the enabled action bound to them is triggered, as Qt
// does for a key press in the active window; the focus stays where it is. Triggering the action
// rather than sending the key keeps a test independent of which window of the shared test display
// is active. False when no enabled action has the shortcut.
inline bool pressShortcut(QWidget& window, const QKeySequence& keys) {
    QList<QAction*> actions = window.actions();
    actions += window.findChildren<QAction*>();
    for (QAction* action : actions)
        if (action->isEnabled() && action->shortcuts().contains(keys)) {
            action->trigger();
            return true;
        }
    return false;
}
