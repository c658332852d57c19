// Input fields that show no value: the forms of a section kept as imported text, and a well form
// without a well, show empty fields rather than values the deck does not hold.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include "studioqt/widgets.hpp"

namespace studio {

namespace {

constexpr const char* kNoValue = "zanNoValue";
constexpr const char* kOwnText = "zanOwnText";

// True when the widget is a part of another field of `container`: the line edit of a spin box or an
// editable combo box, an editor or cell widget of a table or list.
bool partOfAField(const QWidget* widget, const QWidget* container) {
    for (const QWidget* up = widget->parentWidget(); up && up != container; up = up->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractItemView*>(up))
            return true;
    return false;
}

bool isField(const QWidget* widget) {
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           dynamic_cast<const KrPlot*>(widget) ||
           (qobject_cast<const QLabel*>(widget) && widget->property("zanValueLabel").toBool());
}

}  // namespace

bool showsNoValue(const QWidget* field) {
    return field->property(kNoValue).toBool();
}

void showNoValue(QWidget* field, const QString& placeholder) {
    const QSignalBlocker block(field);
    const bool first = !showsNoValue(field);
    field->setProperty(kNoValue, true);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        if (first) field->setProperty(kOwnText, spin->specialValueText());
        spin->setSpecialValueText(placeholder);
        if (auto* whole = qobject_cast<QSpinBox*>(field)) whole->setValue(whole->minimum());
        if (auto* real = qobject_cast<QDoubleSpinBox*>(field)) real->setValue(real->minimum());
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (first) field->setProperty(kOwnText, line->placeholderText());
        line->clear();
        line->setPlaceholderText(placeholder);
    } else if (auto* box = qobject_cast<QComboBox*>(field)) {
        if (first) field->setProperty(kOwnText, box->placeholderText());
        box->setPlaceholderText(placeholder);
        box->setCurrentIndex(-1);
    } else if (auto* check = qobject_cast<QCheckBox*>(field)) {
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        if (first) field->setProperty(kOwnText, text->placeholderText());
        text->clear();
        text->setPlaceholderText(placeholder);
    } else if (auto* grid = dynamic_cast<GridTable*>(field)) {
        grid->setValues({});
    } else if (auto* listing = qobject_cast<QListWidget*>(field)) {
        listing->clear();
    } else if (auto* plot = dynamic_cast<KrPlot*>(field)) {
        plot->setCurves({}, {}, {}, {});
    } else if (auto* label = qobject_cast<QLabel*>(field)) {
        label->clear();
    }
}

void endNoValue(QWidget* field) {
    if (!showsNoValue(field)) return;
    const QSignalBlocker block(field);
    field->setProperty(kNoValue, false);
    const QString own = field->property(kOwnText).toString();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->setSpecialValueText(own);
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setPlaceholderText(own);
    } else if (auto* box = qobject_cast<QComboBox*>(field)) {
        box->setPlaceholderText(own);
    } else if (auto* check = qobject_cast<QCheckBox*>(field)) {
        if (check->checkState() == Qt::PartiallyChecked) check->setCheckState(Qt::Unchecked);
        check->setTristate(false);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(field)) {
        text->setPlaceholderText(own);
    }
}

std::vector<QWidget*> inputFields(QWidget* container) {
    std::vector<QWidget*> fields;
    for (QWidget* widget : container->findChildren<QWidget*>())
        if (isField(widget) && !partOfAField(widget, container)) fields.push_back(widget);
    return fields;
}

void showNoValues(QWidget* container, const QString& placeholder) {
    // Tables and lists first: emptying them removes their cell widgets.
    for (QWidget* field : inputFields(container))
        if (qobject_cast<QAbstractItemView*>(field)) showNoValue(field, placeholder);
    for (QWidget* field : inputFields(container))
        if (!qobject_cast<QAbstractItemView*>(field) && !field->property("zanDeckValue").toBool())
            showNoValue(field, placeholder);
}

void endNoValues(QWidget* container) {
    for (QWidget* field : inputFields(container)) endNoValue(field);
}

}  // namespace studio
