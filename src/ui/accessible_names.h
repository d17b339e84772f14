#pragma once

#include <QString>

#include <initializer_list>

class QWidget;

namespace qm {

// A label and the control it stands before, by objectName.
struct LabelFor {
    QString label;
    QString control;
};

// A control with no label before it, by objectName, and the name its role gives it.
struct NameFor {
    QString control;
    QString name;
};

// Names a laid-out window's input controls for screen readers and desktop
// automation, which otherwise announce a box by its group box's title.
// Each label becomes its control's buddy, so the control is announced by the
// label's text; on Linux that is the only name a combo box has (its own name
// there is its current entry), so give every combo box a label.
void label_controls(QWidget& window, std::initializer_list<LabelFor> labels);
// Controls with no label before them are named outright.
void name_controls(QWidget& window, std::initializer_list<NameFor> names);

}  // namespace qm
