#pragma once

#include "settings/form.h"

namespace qm {

// The sign-in window's form: nothing stored, only its captions.
const Form& sign_in_window_form();

}  // namespace qm
