// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt's own texts (standard buttons, "Show Details...", the folder dialog) in the
// interface's language.

#include <QString>

// Installs Qt's Swedish catalog from Qt's translations folder, and the Swedish texts of
// the standard buttons, when Swedish is true; removes what was installed before when
// it is false. Returns the file name of Qt's catalog; empty when none was installed
// (English, or no Swedish catalog is found: the buttons are Swedish all the same).
QString InstallQtTranslations(bool swedish);
