/*
 * Applies a Form to a built window: the combo entries from the form, then its initial values
 * through WindowAccess.
 */
#include "ui/form_widgets.h"

#include <QComboBox>
#include <QWidget>

#include "settings/form.h"
#include "ui/qt_text.h"

namespace qm {

void apply_form(QWidget& window, WindowAccess& access, const Form& form) {
    for (const FormControl& c : form.controls) {
        if (c.kind != ControlKind::combo) continue;
        // Form names are GBK; a combo that the window lacks is skipped.
        if (auto* combo = window.findChild<QComboBox*>(from_gbk(c.name))) {
            combo->clear();
            for (const std::string& entry : c.entries) combo->addItem(from_gbk(entry));
        }
    }
    apply_initial_values(form, access);
}

}  // namespace qm
