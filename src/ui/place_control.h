#pragma once

#include <QString>

namespace qm {

// Names a control (its objectName is how the core and the tests find it) and
// puts it at its place in the window's layout.
template <class Control>
Control* place(Control* control, const QString& name, int left, int top, int width, int height) {
    control->setObjectName(name);
    control->setGeometry(left, top, width, height);
    return control;
}

}  // namespace qm
