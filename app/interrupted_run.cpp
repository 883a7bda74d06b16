// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interrupted_run.h"

#include <optional>

#include "core/journal/journal.h"

namespace {

// Whether Route is one where the undo of an interrupted run is offered.
bool OffersUndo(FrontEndRoute route) {
    switch (route) {
        case FrontEndRoute::WindowStart:
        case FrontEndRoute::Run:
        case FrontEndRoute::DryRun:
            return true;
        case FrontEndRoute::Undo:
        case FrontEndRoute::History:
        case FrontEndRoute::Help:
            break;
    }
    return false;
}

}  // namespace

QString InterruptedRunToOffer(FrontEndRoute route, const SessionServices& services) {
    if (!OffersUndo(route)) return QString();
    const std::optional<Journal> journal =
        InterruptedLastJournal(services.journals, services.environment);
    return journal ? journal->folder : QString();
}
