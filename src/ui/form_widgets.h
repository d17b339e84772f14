#pragma once

class QWidget;

namespace qm {

class WindowAccess;
struct Form;

// Gives a laid-out window the initial state its form describes: the combo
// boxes' entries, then every caption, text, checked state and selection.
void apply_form(QWidget& window, WindowAccess& access, const Form& form);

}  // namespace qm
