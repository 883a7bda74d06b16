// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window_arguments.h"

#include <QDir>

#include "core/settings/language.h"
#include "core/text/catalogue.h"
#include "core/version.h"

namespace {

// Sorts the window program's arguments into help, version and one folder, and supplies the texts
// for the first two. Parsing only fills the result: it prints nothing and does not check that the
// folder exists. The window switches are recognised here just to keep them from being taken for a
// folder.
bool IsWindowSwitch(const QString& argument) {
    for (const char* name : {"/SWEDISH", "/ENGLISH", "/LINES"}) {
        if (HasSwitch({argument}, QString::fromLatin1(name), false)) return true;
    }
    return false;
}

}  // namespace

WindowArguments ParseWindowArguments(const QStringList& arguments, const QString& currentFolder) {
    WindowArguments result;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help")) {
            result.help = true;
        } else if (argument == QLatin1String("--version")) {
            result.version = true;
        } else if (argument.isEmpty() || argument.startsWith(u'-') || IsWindowSwitch(argument)) {
            // This must come before the folder case, as "/LINES" would otherwise pass for an
            // absolute path. A folder named "-x" can be given as "./-x".
            continue;
        } else if (result.folder.isEmpty()) {
            // From /home/a, "../b/" becomes /home/b; an absolute argument ignores the current
            // folder. Once this is set, further names are dropped.
            result.folder = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(argument));
        }
    }
    return result;
}

QString WindowUsage(bool swedish) {
    return Tr(swedish, "WindowArguments",
              QT_TRANSLATE_NOOP(
                  "WindowArguments",
                  "Usage: nomtide [FOLDER] [/SWEDISH | /ENGLISH] [/LINES]\n"
                  "Changes the letter case of the names of files and folders below a folder.\n"
                  "\n"
                  "  FOLDER     open the window with this folder in the Folder field\n"
                  "  /SWEDISH   Swedish interface\n"
                  "  /ENGLISH   English interface\n"
                  "  /LINES     bevelled window decoration\n"
                  "  --help     show this text\n"
                  "  --version  show the version\n"
                  "\n"
                  "The command line without a window: nomtide-cli --help\n"));
}

QString WindowVersion() {
    return QStringLiteral("nomtide " NOMTIDE_VERSION "\n");
}
