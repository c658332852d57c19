#pragma once
// Message boxes answered as they show: each is recorded and answered with the next button text.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "designer_test_typing.hpp"

// Records every message box shown while it lives and answers each with the next button text (a box
// without that button is rejected, so that the test goes on); with a shot name, each box is also
// saved as SHOT-N.png when pictures are asked for.
class BoxAnswers {
  public:
    struct Seen {
        QString title, text, defaultButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;  // "text:role", sorted
    };

    explicit BoxAnswers(QStringList clicks, QString shotName = {})
        : clicks_(std::move(clicks)), shot_(std::move(shotName)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }

    std::vector<Seen> seen;

  private:
    void poll() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible()) continue;
            Seen s{box->windowTitle(), box->text(), {}, box->icon(), {}};
            if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
            QAbstractButton* click = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                s.buttons << QString("%1:%2").arg(b->text()).arg(int(box->buttonRole(b)));
                if (!clicks_.isEmpty() && b->text() == clicks_.front()) click = b;
            }
            s.buttons.sort();
            seen.push_back(s);
            if (!shot_.isEmpty()) saveShot(box, QString("%1-%2").arg(shot_).arg(seen.size()));
            if (!clicks_.isEmpty()) clicks_.removeFirst();
            if (click)
                click->click();
            else
                box->reject();
        }
    }

    QStringList clicks_;
    QString shot_;
    QTimer timer_;
};
