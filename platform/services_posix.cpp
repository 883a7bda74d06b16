// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services.h"

#include "platform/real_path.h"

// Services holds references and a function pointer, so copying it copies none of the services.
Services SystemServices() {
    return {SystemFileSystem(),  SystemJournalStore(), SystemSettingsStore(),
            SystemEnvironment(), SystemThreads(),      RealPath};
}
