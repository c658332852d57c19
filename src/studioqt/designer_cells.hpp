#pragma once
// Cell values of the designer's tables and items of its combo boxes, shared by the page editors.
#include <string>
#include <vector>

#include <QComboBox>
#include <QString>
#include <QVariant>

namespace studio {

using Rows = std::vector<std::vector<QVariant>>;

// The cell's number; `empty` for an empty cell.
inline double numberOr(const QVariant& cell, double empty) {
    return cell.isValid() ? cell.toDouble() : empty;
}

inline std::string textOf(const QVariant& cell) {
    return cell.toString().toStdString();
}

// An empty cell for a value below `unsetBelow` (the model's "not given"), else the value.
inline QVariant numberUnlessBelow(double value, double unsetBelow) {
    return value < unsetBelow ? QVariant() : QVariant(value);
}

// Sets the item whose whole text is `value`; no match shows no item.
inline void selectText(QComboBox* box, const std::string& value) {
    box->setCurrentIndex(
        box->findText(QString::fromStdString(value), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace studio
