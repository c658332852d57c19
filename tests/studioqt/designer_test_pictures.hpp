#pragma once
// Pictures of a window with one of its menus down, for the picture folders the tests are given.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTest>

// The window with menu `index` of its menu bar down: a menu is a window of its own, so it is
// drawn over the window's picture where it shows.
inline QPixmap pictureWithMenu(QMainWindow& window, int index) {
    QAction* entry = window.menuBar()->actions()[index];
    QMenu* menu = entry->menu();
    const QPoint at = window.menuBar()->actionGeometry(entry).bottomLeft();
    menu->popup(window.menuBar()->mapToGlobal(at));
    QTest::qWait(200);
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.menuBar()->mapTo(&window, at), menu->grab());
    painter.end();
    menu->hide();
    return picture;
}
