// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A generated library of photos for the run benchmarks: Files files spread evenly over
// Folders folders, two levels deep, with names in mixed case, digits and accents.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <cstdio>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

// Makes the tree below Root and returns every path it made, folders first (each with a
// final "/"), then files.
inline QStringList MakeBenchTree(const QString& root, int files, int folders) {
    static const char* const kTopNames[] = {"Resor", "Familj", "Hus och Hem",
                                            "Jobb",  "Fåglar", "Övrigt"};
    static const char* const kFileNames[] = {"IMG_",    "Photo ",   "DSC",
                                             "Sommar_", "Bröllop-", "scan "};
    QStringList made;
    const int tops = std::max(1, folders / 100);
    QStringList leafFolders;
    for (int t = 0; t < tops; ++t) {
        const QString top =
            root + QStringLiteral("/%1 %2/").arg(QString::fromUtf8(kTopNames[t % 6])).arg(2000 + t);
        made.append(top);
        for (int f = 0; f < folders / tops; ++f) {
            const QString leaf =
                top + QStringLiteral("Album %1 Del%2/").arg(f, 3, 10, QChar(u'0')).arg(f % 7);
            made.append(leaf);
            leafFolders.append(leaf);
        }
    }
    for (const QString& folder : std::as_const(made)) QDir().mkpath(folder);
    for (int i = 0; i < files; ++i) {
        const QString path =
            leafFolders[i % leafFolders.size()] + QStringLiteral("%1%2.%3")
                                                      .arg(QString::fromUtf8(kFileNames[i % 6]))
                                                      .arg(i, 6, 10, QChar(u'0'))
                                                      .arg(i % 3 == 0   ? "JPG"
                                                           : i % 3 == 1 ? "jpeg"
                                                                        : "Png");
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd >= 0) ::close(fd);
        made.append(path);
    }
    return made;
}

// The renames a Lower run makes on a tree as MakeBenchTree made it, in an order in
// which every old path still exists when it is renamed: files folder by folder, as the
// run goes, then folders deepest first.
inline std::vector<std::pair<QByteArray, QByteArray>> BareRenames(const QStringList& made) {
    std::vector<std::pair<QByteArray, QByteArray>> renames;
    renames.reserve(made.size());
    QStringList folders;
    for (const QString& path : made) {
        if (path.endsWith(u'/')) {
            folders.append(path.chopped(1));
            continue;
        }
        const qsizetype slash = path.lastIndexOf(u'/');
        renames.emplace_back(
            QFile::encodeName(path),
            QFile::encodeName(path.left(slash + 1) + path.mid(slash + 1).toLower()));
    }
    std::sort(renames.begin(), renames.end());
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.count(u'/') > b.count(u'/'); });
    for (const QString& path : folders) {
        const qsizetype slash = path.lastIndexOf(u'/');
        renames.emplace_back(
            QFile::encodeName(path),
            QFile::encodeName(path.left(slash + 1) + path.mid(slash + 1).toLower()));
    }
    return renames;
}

// The number of entries below Folder, read with readdir(3) as a plain walk does.
inline long CountWithReaddir(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) return 0;
    long count = 0;
    QList<QByteArray> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        ++count;
        if (entry->d_type == DT_DIR) subfolders.append(folder + '/' + name);
    }
    ::closedir(dir);
    for (const QByteArray& subfolder : subfolders) count += CountWithReaddir(subfolder);
    return count;
}

// Seconds that a bare loop takes that lists the tree below Root with readdir(3) and
// then makes the rename(2) calls of Renames by full path; the number of calls that
// failed goes to *Failed.
inline double TimeBareRenames(const QString& root,
                              const std::vector<std::pair<QByteArray, QByteArray>>& renames,
                              int* failed) {
    QElapsedTimer timer;
    timer.start();
    if (CountWithReaddir(QFile::encodeName(root)) == 0) ++*failed;
    for (const auto& [from, to] : renames)
        *failed += ::rename(from.constData(), to.constData()) != 0;
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The size of a benchmark from its command line: [files] [folders] [rounds], with
// 100000 files in 5000 folders and Rounds rounds when not given; nullopt when one of
// them is not a positive number.
struct BenchSize {
    int files = 100000;
    int folders = 5000;
    int rounds = 1;
};
inline std::optional<BenchSize> BenchSizeFromArguments(const QStringList& arguments, int rounds) {
    BenchSize size;
    size.rounds = rounds;
    if (arguments.size() > 1) size.files = arguments[1].toInt();
    if (arguments.size() > 2) size.folders = arguments[2].toInt();
    if (arguments.size() > 3) size.rounds = arguments[3].toInt();
    if (size.files <= 0 || size.folders <= 0 || size.rounds <= 0) return std::nullopt;
    return size;
}

// What one round measured of the bare loop.
struct BareRound {
    double seconds = 0;
    std::size_t renames = 0;
    int failed = 0;
};

// One round of a program against the bare loop: a fresh tree below Work for each
// (runN and bareN), then Program, given its tree, and the bare loop, each begun with
// nothing left to write back and in an order that alternates between rounds, so that
// neither always meets the disk as the other left it.
inline BareRound AlternateWithBareLoop(const QString& work, int round, const BenchSize& size,
                                       const std::function<void(const QString&)>& program) {
    const QString runRoot = work + QStringLiteral("/run%1").arg(round);
    MakeBenchTree(runRoot, size.files, size.folders);
    const QString bareRoot = work + QStringLiteral("/bare%1").arg(round);
    const auto renames = BareRenames(MakeBenchTree(bareRoot, size.files, size.folders));
    BareRound bare;
    bare.renames = renames.size();
    const auto runBare = [&] {
        ::sync();
        bare.seconds = TimeBareRenames(bareRoot, renames, &bare.failed);
    };
    const auto runProgram = [&] {
        ::sync();
        program(runRoot);
    };
    if (round % 2 == 0) {
        runProgram();
        runBare();
    } else {
        runBare();
        runProgram();
    }
    return bare;
}

// The median of Values (not empty): the figure of a noisy disk.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A field of /proc/Process/status given in kilobytes ("VmHWM:", "VmRSS:"), in
// megabytes; 0 when it cannot be read (the process has ended).
inline double StatusMegabytes(const QString& process, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The largest resident set of this process since it started or since the last
// ResetPeakMemory, in megabytes.
inline double PeakMemoryMegabytes() {
    if (const double peak = StatusMegabytes(QStringLiteral("self"), "VmHWM:"); peak > 0)
        return peak;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The resident set of this process now, in megabytes.
inline double ResidentMemoryMegabytes() {
    return StatusMegabytes(QStringLiteral("self"), "VmRSS:");
}

// Starts PeakMemoryMegabytes afresh from the resident set now.
inline void ResetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}
