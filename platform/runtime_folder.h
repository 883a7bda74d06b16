// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's runtime folder (XDG_RUNTIME_DIR), where a login session has not set one, as
// under sudo or in a root shell. Without it Qt warns at every start that the variable is
// not set, from its platform set-up, before the program can do anything about it.

#include <QString>

// Makes the folder Path with mode 0700 when nothing is there, or takes the folder that is
// there when it is a real folder (not a link) owned by the user with id Owner with the
// permission bits 0700. True when Path is such a folder now; false, leaving whatever is
// there as it is, for a link, a file, another owner or another mode.
bool MakeOrCheckRuntimeFolder(const QString& path, unsigned owner);

// When XDG_RUNTIME_DIR is unset or empty, sets it to the folder Qt would fall back to
// (QDir::tempPath() + "/runtime-" + the name of the effective user), made or checked by
// MakeOrCheckRuntimeFolder; where that folder cannot be used, the variable stays unset.
// Called before the application object is made, while no other thread reads the
// environment.
void SetRuntimeFolderIfUnset();
