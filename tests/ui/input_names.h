#pragma once

// What a screen reader on Linux announces as an input control's name, and a
// walk over a window's input controls that reports every one it could not
// name. Works on any window: a test checks a window with one line,
// QVERIFY2(unnamed_input_controls(window).isEmpty(), ...).

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

// A combo box's own name is its current entry on Linux: only a label (its
// buddy) names it. Other controls have their own name: the accessible name
// set, else a buddy's text, else a button's caption, else the group box's title.
inline QString spoken_name(QWidget* control) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    if (iface == nullptr) return {};
    if (qobject_cast<QComboBox*>(control) == nullptr) return iface->text(QAccessible::Name);
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
        if (qobject_cast<QLabel*>(other->object()) != nullptr) return other->text(QAccessible::Name);
    return {};
}

inline bool is_input_control(QWidget* widget) {
    // The edit inside a combo box or a spin box is part of that control.
    if (qobject_cast<QComboBox*>(widget->parentWidget()) || qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
        return false;
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
           qobject_cast<QTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
           qobject_cast<QComboBox*>(widget) || qobject_cast<QCheckBox*>(widget) ||
           qobject_cast<QRadioButton*>(widget);
}

// "objectName: what is wrong" for every input control announced by no name
// or only by the title of the group box it sits in.
inline QStringList unnamed_input_controls(const QWidget& window) {
    QStringList faults;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!is_input_control(control)) continue;
        const QString name = spoken_name(control);
        QString group_title;
        for (QWidget* up = control->parentWidget(); up != nullptr && up != &window; up = up->parentWidget()) {
            if (auto* group = qobject_cast<QGroupBox*>(up)) {
                group_title = group->title();
                break;
            }
        }
        if (name.trimmed().isEmpty())
            faults << control->objectName() + QStringLiteral(": no name");
        else if (!group_title.isEmpty() && name == group_title)
            faults << control->objectName() + QStringLiteral(": named by its group box, ") + name;
    }
    return faults;
}
