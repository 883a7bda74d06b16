// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/run_request.h"

RunRequest RequestOf(const RunChoices& choices) {
    RunRequest request;
    request.mode = choices.mode;
    request.folder = choices.folder;
    request.recursive = choices.recursive;
    // Files alone gives true and false; with neither asked for, either is false and both lines
    // below become true.
    const bool either = choices.files || choices.folders;
    request.files = choices.files || !either;
    request.folders = choices.folders || !either;
    request.hidden = choices.hidden;
    request.exclude = choices.exclude;
    request.include = choices.include;
    request.part = choices.part;
    return request;
}
