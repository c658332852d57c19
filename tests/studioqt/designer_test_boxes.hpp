#pragma once
// Answers the message boxes of a window under test as they show.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Clicks the buttons with these texts on the message boxes as they show, one after the other.
inline void answerBoxes(QStringList texts) {
    QTimer::singleShot(0, [texts]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == texts.front()) {
                        texts.removeFirst();
                        if (!texts.isEmpty()) answerBoxes(texts);
                        b->click();
                        return;
                    }
            }
        answerBoxes(texts);  // not shown yet
    });
}
