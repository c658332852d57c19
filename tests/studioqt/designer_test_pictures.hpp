#pragma once
// Pictures of a window with one of its menus down, for the picture folders the tests are given.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "studio_test_waits.hpp"

// The window with menu `index` of its menu bar down: a menu is a window of its own, so it is
// drawn over the window's picture where it shows.
inline QPixmap pictureWithMenu(QMainWindow& window, int index) {
    QAction* entry = window.menuBar()->actions()[index];
    QMenu* menu = entry->menu();
    const QPoint at = window.menuBar()->actionGeometry(entry).bottomLeft();
    menu->popup(window.menuBar()->mapToGlobal(at));
    waitForPaint(menu);  // a menu that never shows is still drawn into the picture
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.menuBar()->mapTo(&window, at), menu->grab());
    painter.end();
    menu->hide();
    return picture;
}
