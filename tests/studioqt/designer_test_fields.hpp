#pragma once
// Finds the fields of a designer page as a user finds them: by the label beside them.
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QString>
#include <QWidget>

// The spin box right of the label reading `label` in the grid layout of `box`; null when none.
inline QDoubleSpinBox* gridSpinBeside(QWidget* box, const QString& label) {
    auto* grid = box ? qobject_cast<QGridLayout*>(box->layout()) : nullptr;
    for (int i = 0; grid && i < grid->count(); ++i) {
        auto* text = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
        if (!text || text->text() != label) continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        QLayoutItem* field = grid->itemAtPosition(row, column + 1);
        return field ? qobject_cast<QDoubleSpinBox*>(field->widget()) : nullptr;
    }
    return nullptr;
}
