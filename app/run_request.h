// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The request of a run from what the user gave for it, with the defaults for what was
// not given decided here once, for every front end that takes the choices in words.

#include <QString>
#include <QStringList>

#include "core/run/run_engine.h"

// What the user gave for a run.
struct RunChoices {
    CaseMode mode = CaseMode::None;
    QString folder;
    bool recursive = false;
    bool files = false;    // files were asked for
    bool folders = false;  // folders were asked for
    bool hidden = false;
    QStringList exclude = {};
    QStringList include = {};
    NamePart part = NamePart::NameAndExtension;
};

// The request of Choices: neither files nor folders asked for means both, as the
// window's boxes are when it opens; everything else as given.
RunRequest RequestOf(const RunChoices& choices);
