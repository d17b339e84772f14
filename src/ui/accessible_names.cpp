/*
 * Looks up each named label and control among the window's descendants by objectName, then ties
 * labels to controls as buddies or sets accessible names directly. A bad name only logs a warning,
 * so the other entries still apply.
 */
#include "ui/accessible_names.h"

#include <QLabel>
#include <QWidget>

namespace qm {

void label_controls(QWidget& window, std::initializer_list<LabelFor> labels) {
    for (const LabelFor& pair : labels) {
        auto* label = window.findChild<QLabel*>(pair.label);
        auto* control = window.findChild<QWidget*>(pair.control);
        // A misspelled objectName is warned about and skipped; the remaining pairs are still
        // labelled.
        if (label == nullptr || control == nullptr) {
            qWarning("label_controls: no label %ls or no control %ls", qUtf16Printable(pair.label),
                     qUtf16Printable(pair.control));
            continue;
        }
        // Screen readers look for a control's label among its siblings only.
        if (label->parentWidget() != control->parentWidget())
            qWarning("label_controls: %ls and %ls have different parents", qUtf16Printable(pair.label),
                     qUtf16Printable(pair.control));
        // The buddy is set even when the parents differ, so Qt's mnemonic still works although a
        // screen reader may miss it.
        label->setBuddy(control);
    }
}

void name_controls(QWidget& window, std::initializer_list<NameFor> names) {
    for (const NameFor& entry : names) {
        auto* control = window.findChild<QWidget*>(entry.control);
        if (control == nullptr) {
            qWarning("name_controls: no control %ls", qUtf16Printable(entry.control));
            continue;
        }
        // The name replaces any the control had before.
        control->setAccessibleName(entry.name);
    }
}

}  // namespace qm
