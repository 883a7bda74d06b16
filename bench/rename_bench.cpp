// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long the safe rename takes over a generated tree, against a bare loop
// of rename(2) calls over the same entries. Usage: rename_bench [files] [folders]
// (default 100000 files in 5000 folders).
#include <stdio.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "core/run/rename.h"
#include "platform/file_system.h"

// Fills a temporary folder with empty files and times two passes over one sorted list of their
// paths. The first pass puts each file name in capitals, and the second starts from those names
// and restores the small letters, so the two cannot change places. Folders keep their names
// throughout, and the tree is deleted when main returns.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // toInt gives 0 for text that is no number, so the check below ends the program with 1.
    const int files = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;
    const int folders = arguments.size() > 2 ? arguments.at(2).toInt() : 5000;
    QTemporaryDir dir;
    if (!dir.isValid() || files <= 0 || folders <= 0) return 1;

    QStringList lower;
    QStringList upper;
    for (int i = 0; i < folders; ++i) {
        QDir().mkpath(dir.filePath(QStringLiteral("folder%1").arg(i)));
    }
    for (int i = 0; i < files; ++i) {
        // Deals the files out in turn: with 5000 folders, file 5003 lands in folder3, as 5003 %
        // 5000 is 3.
        const QString path =
            dir.filePath(QStringLiteral("folder%1/file%2.txt").arg(i % folders).arg(i));
        QFile(path).open(QIODevice::WriteOnly);
        lower.append(path);
    }
    // Brings the files of one folder together, so that the second pass opens a folder once and not
    // at nearly every file.
    lower.sort();
    for (const QString& path : lower) upper.append(path.toUpper());

    QElapsedTimer timer;
    timer.start();
    for (const QString& path : lower) {
        const QByteArray from = QFile::encodeName(path);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Only the part after the last slash changes, since the folders on disk keep their small
        // letters.
        const QByteArray to =
            QFile::encodeName(path.left(slash + 1) + path.mid(slash + 1).toUpper());
        ::rename(from.constData(), to.constData());
    }
    const qint64 bare = timer.nsecsElapsed();

    // Back to lower case through the safe rename, each entry inside its open folder.
    timer.restart();
    FileSystem& fs = SystemFileSystem();
    int renamed = 0;
    QString lastFolder;
    Folder folder;
    FolderTraits traits;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const QString& path = lower.at(i);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (path.left(slash) != lastFolder) {
            lastFolder = path.left(slash);
            fs.OpenFolder(QFile::encodeName(lastFolder), &folder);
            traits = fs.TraitsOf(folder);
        }
        // The name now on disk is worked out from the old one: file5003.txt became FILE5003.TXT in
        // the first pass.
        const QByteArray name = QFile::encodeName(path.mid(slash + 1));
        if (RenameInFolder(fs, folder, traits, name.toUpper(), name, false, nullptr,
                           SystemEnvironment())
                .outcome == RenameOutcome::Renamed)
            ++renamed;
    }
    const qint64 safe = timer.nsecsElapsed();

    printf("entries %lld in %d folders, renamed %d\n", static_cast<long long>(lower.size()),
           folders, renamed);
    printf("bare rename loop: %.3f s\n", bare / 1e9);
    printf("safe rename:      %.3f s (%.2f times the bare loop)\n", safe / 1e9,
           static_cast<double>(safe) / static_cast<double>(bare));
    return 0;
}
