#pragma once

#include "core/SettingsStore.h"

#include <QString>

namespace bw {

// The box shown at start when the settings file cannot keep the window's choices: which file,
// what is wrong with it, and that the choices last only until the window closes.
QString UnkeptChoicesText(const SettingsFileProblem& problem);

} // namespace bw
