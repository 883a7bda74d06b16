// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for tests that build real folder trees and look at them afterwards.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Writes Content to the file at Path, making the folders on the way.
inline void WriteFile(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// The content of the file at Path, or "<missing>" when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Makes Entries, paths relative to Root; a final "/" makes a folder. Each file holds its
// own relative path, so that a snapshot shows which entry ended under which name and a
// replaced file shows.
inline void MakeTree(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(root + u'/' + entry)) << entry.toStdString();
        } else {
            WriteFile(root + u'/' + entry, entry.toUtf8());
        }
    }
}

// Every path below Root, relative to it, folders with a final "/", hidden entries
// included, sorted; with Contents, each file followed by "=" and what it holds.
inline QStringList Tree(const QString& root, bool contents = false) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QString line = QDir(root).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink()) {
            line += u'/';
        } else if (contents) {
            line += u'=' + QString::fromUtf8(ReadFile(it.filePath()));
        }
        entries.append(line);
    }
    entries.sort();
    return entries;
}

// Tree with the contents of every file.
inline QStringList Snapshot(const QString& root) {
    return Tree(root, true);
}
