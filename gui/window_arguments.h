// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window program's own arguments ask for, besides the switches that the rest
// of the program reads where it uses them (/SWEDISH, /ENGLISH, /LINES).

#include <QString>
#include <QStringList>

struct WindowArguments {
    bool help = false;     // "--help": print the usage and end
    bool version = false;  // "--version": print the version and end
    QString folder;        // a folder to show in the folder field; empty for none
};

// Reads Arguments (without the program name). "--help" and "--version" are taken as
// they stand; the switches /SWEDISH, /ENGLISH and /LINES in any letter case, empty
// arguments and other arguments beginning with "-" are passed over; the first other
// argument names the folder, made absolute against CurrentFolder and cleaned of "."
// and ".." components and doubled separators.
WindowArguments ParseWindowArguments(const QStringList& arguments, const QString& currentFolder);

// The text that "--help" prints, in Swedish or English, ending in a line break.
QString WindowUsage(bool swedish);
// The text that "--version" prints: the program's name and version and a line break.
QString WindowVersion();
