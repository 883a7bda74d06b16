// SPDX-License-Identifier: GPL-3.0-or-later
// nomtide-cli on a camera card: an exFAT image (exfat-fuse on a loop device) and an NTFS
// image (ntfs-3g) holding one folder DCIM/100MEDIA of N photos named IMG_0001.JPG and
// on, lower-cased by the whole program (--lower -r -y), shown by its dry run (--lower -r
// --dry-run), and lower-cased by a bare loop in this process that lists the tree with
// readdir(3) and renames each name with renameat(2), files first, then the folders.
// Each measurement gets its own copy of one image made per size and file system (the
// copying, attaching and mounting are not timed); the three alternate in an order that
// turns from round to round. Prints each measurement as it goes, then per size the
// median times and the median ratios run/bare and dry/bare, and how the time grows
// with N from the smallest to the largest exFAT size on a log-log scale.
// Needs root (for the loop device) and /dev/fuse; without them or the tools it says
// why and ends with status 0.
// Usage: card_bench [--sizes 1000,2000,4000,8000] [--ntfs-size 4000] [--rounds 3]
//                   [--cli PATH]
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_tree.h"

namespace {

// Set by SIGINT, SIGTERM and SIGHUP: the benchmark stops after the step under way, and
// unmounts and detaches what it holds before it ends.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

enum class Fs { ExFat, Ntfs };

const char* FsName(Fs fs) {
    return fs == Fs::ExFat ? "exFAT" : "NTFS";
}

QString FindTool(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        path = QStandardPaths::findExecutable(
            name,
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    }
    return path;
}

// Runs a tool to its end; true when it exited with status 0. Its standard output and
// error, merged, go to *Output when given.
bool RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(120000);
    if (output != nullptr) *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The first line a tool prints when asked for its version, or "?".
QString VersionOf(const QString& program, const QString& option) {
    if (program.isEmpty()) return QStringLiteral("not installed");
    QString output;
    RunTool(program, {option}, &output);
    const QString line = output.section(u'\n', 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("?") : line;
}

dev_t DeviceOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

struct Tools {
    QString mkfsExfat = FindTool(QStringLiteral("mkfs.exfat"));
    QString mountExfat = FindTool(QStringLiteral("mount.exfat-fuse"));
    QString losetup = FindTool(QStringLiteral("losetup"));
    QString mkntfs = FindTool(QStringLiteral("mkntfs"));
    QString ntfs3g = FindTool(QStringLiteral("ntfs-3g"));
    QString fusermount = FindTool(QStringLiteral("fusermount3")).isEmpty()
                             ? FindTool(QStringLiteral("fusermount"))
                             : FindTool(QStringLiteral("fusermount3"));

    // The tools that Fs needs and that are missing, as a list for a message; empty when
    // all are there.
    QStringList Missing(Fs fs) const {
        QStringList missing;
        const auto need = [&](const QString& path, const char* name) {
            if (path.isEmpty()) missing.append(QString::fromUtf8(name));
        };
        need(fusermount, "fusermount3 or fusermount (fuse3)");
        if (fs == Fs::ExFat) {
            need(mkfsExfat, "mkfs.exfat (exfatprogs)");
            need(mountExfat, "mount.exfat-fuse (exfat-fuse)");
            need(losetup, "losetup (mount)");
        } else {
            need(mkntfs, "mkntfs (ntfs-3g)");
            need(ntfs3g, "ntfs-3g");
        }
        return missing;
    }
};

// An image file mounted through FUSE at MountPoint, exFAT through a loop device;
// unmounted and detached when it goes.
class MountedImage {
  public:
    MountedImage(const Tools& tools, Fs fs, const QString& image, const QString& mountPoint)
        : tools_(tools), mountPoint_(mountPoint) {
        QString device = image;
        if (fs == Fs::ExFat) {
            QString output;
            if (!RunTool(tools.losetup, {QStringLiteral("-f"), QStringLiteral("--show"), image},
                         &output)) {
                error_ = QStringLiteral("losetup could not attach %1: %2").arg(image, output);
                return;
            }
            loopDevice_ = output.trimmed();
            device = loopDevice_;
        }
        QString output;
        if (!RunTool(fs == Fs::ExFat ? tools.mountExfat : tools.ntfs3g, {device, mountPoint},
                     &output)) {
            error_ = QStringLiteral("could not mount %1: %2").arg(device, output);
            return;
        }
        mounted_ = DeviceOf(mountPoint) != DeviceOf(mountPoint + QStringLiteral("/.."));
        if (!mounted_) error_ = QStringLiteral("%1 did not appear at %2").arg(device, mountPoint);
    }

    ~MountedImage() {
        // The driver may still be busy with the last request for a moment.
        for (int attempt = 0; mounted_ && attempt < 100; ++attempt) {
            if (RunTool(tools_.fusermount, {QStringLiteral("-u"), mountPoint_})) {
                mounted_ = false;
            } else {
                QThread::msleep(100);
            }
        }
        if (mounted_) {
            fprintf(stderr, "card_bench: could not unmount %s; unmount it by hand\n",
                    qPrintable(mountPoint_));
        }
        if (!loopDevice_.isEmpty() && !RunTool(tools_.losetup, {"-d", loopDevice_})) {
            fprintf(stderr, "card_bench: could not detach %s; detach it by hand\n",
                    qPrintable(loopDevice_));
        }
    }

    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;

    // Why the image is not mounted, or empty when it is.
    const QString& error() const { return error_; }

  private:
    const Tools& tools_;
    QString mountPoint_;
    QString loopDevice_;
    QString error_;
    bool mounted_ = false;
};

// The size of an image for N photos of at most 4 KiB (one 4 KiB cluster each, with
// room for the folder entries, the NTFS file records and the log): 24 MiB and 8 KiB a
// photo, in whole MiB.
qint64 ImageBytes(int n) {
    const qint64 mebibyte = 1024 * 1024;
    return (24 * mebibyte + qint64{n} * 8 * 1024 + mebibyte - 1) / mebibyte * mebibyte;
}

// Writes N photos into Folder: IMG_0001.JPG and on, of 1 to 4 KiB each. Returns why it
// could not, or empty.
QString WritePhotos(const QString& folder, int n) {
    const int digits = std::max(4, static_cast<int>(std::to_string(n).size()));
    std::vector<char> content(4096);
    for (int i = 1; i <= n; ++i) {
        if (stopRequested) return QStringLiteral("stopped");
        const QByteArray path = QFile::encodeName(
            folder + QStringLiteral("/IMG_%1.JPG").arg(i, digits, 10, QChar(u'0')));
        const std::size_t size = 1024 + static_cast<std::size_t>(i) * 1237 % 3073;
        std::fill_n(content.begin(), size, static_cast<char>('A' + i % 26));
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0) return QStringLiteral("cannot create %1").arg(QFile::decodeName(path));
        const bool written = ::write(fd, content.data(), size) == static_cast<ssize_t>(size);
        if (::close(fd) != 0 || !written) {
            return QStringLiteral("cannot write %1").arg(QFile::decodeName(path));
        }
    }
    return {};
}

// Makes Image: formatted as Fs and holding DCIM/100MEDIA with N photos. Returns why it
// could not, or empty.
QString MakeImage(const Tools& tools, Fs fs, int n, const QString& image,
                  const QString& mountPoint) {
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(ImageBytes(n))) {
        return QStringLiteral("cannot create %1").arg(image);
    }
    file.close();
    QString output;
    if (!RunTool(fs == Fs::ExFat ? tools.mkfsExfat : tools.mkntfs,
                 fs == Fs::ExFat ? QStringList{image} : QStringList{"-F", "-Q", image}, &output)) {
        return QStringLiteral("cannot format %1: %2").arg(image, output);
    }
    const MountedImage mounted(tools, fs, image, mountPoint);
    if (!mounted.error().isEmpty()) return mounted.error();
    const QString folder = mountPoint + QStringLiteral("/DCIM/100MEDIA");
    if (!QDir().mkpath(folder)) return QStringLiteral("cannot create %1").arg(folder);
    return WritePhotos(folder, n);
}

// A copy of Source at Target, sparse where Source is.
bool CopyImage(const QString& source, const QString& target) {
    return RunTool(QStringLiteral("cp"), {"--sparse=always", source, target});
}

bool IsDotName(const char* name) {
    return name[0] == '.';
}

// Name in lower case. The photos and folders have ASCII names only.
std::string AsciiLower(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// A folder of the tree as the bare loop lists it.
struct ListedFolder {
    std::string path;
    int depth = 0;
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// Lists Path and every folder below it with readdir(3), leaving out dot-names as the
// run does.
void ListTree(const std::string& path, int depth, std::vector<ListedFolder>* tree) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return;
    ListedFolder listed{path, depth, {}, {}};
    while (const dirent* entry = ::readdir(dir)) {
        if (IsDotName(entry->d_name)) continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            folder = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISDIR(info.st_mode);
        }
        (folder ? listed.folders : listed.files).emplace_back(entry->d_name);
    }
    ::closedir(dir);
    const std::vector<std::string> subfolders = listed.folders;
    tree->push_back(std::move(listed));
    for (const std::string& name : subfolders) ListTree(path + '/' + name, depth + 1, tree);
}

// Renames each of Names in Folder to its lower-case form with renameat(2); counts the
// renames and the failures.
void RenameIn(const std::string& folder, const std::vector<std::string>& names, int* renames,
              int* failed) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *failed += static_cast<int>(names.size());
        return;
    }
    for (const std::string& name : names) {
        const std::string lower = AsciiLower(name);
        if (lower == name) continue;
        ++*renames;
        *failed += ::renameat(fd, name.c_str(), fd, lower.c_str()) != 0;
    }
    ::close(fd);
}

// What one measurement found.
struct Measurement {
    double seconds = 0;
    QString detail;
    bool ok = false;
};

// The bare loop over the tree below Root: lists it, renames the files folder by folder,
// then the folders, deepest first, so that every folder is still reached by its old path.
Measurement MeasureBareLoop(const QString& root) {
    QElapsedTimer timer;
    timer.start();
    std::vector<ListedFolder> tree;
    ListTree(QFile::encodeName(root).toStdString(), 0, &tree);
    int renames = 0;
    int failed = 0;
    for (const ListedFolder& folder : tree) RenameIn(folder.path, folder.files, &renames, &failed);
    std::stable_sort(tree.begin(), tree.end(), [](const ListedFolder& a, const ListedFolder& b) {
        return a.depth > b.depth;
    });
    for (const ListedFolder& folder : tree) {
        RenameIn(folder.path, folder.folders, &renames, &failed);
    }
    Measurement result;
    result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    result.detail = QStringLiteral("%1 renames, %2 failed").arg(renames).arg(failed);
    result.ok = failed == 0;
    return result;
}

// nomtide-cli with Arguments as a whole process, its plan sent to /dev/null: the time
// from its start to its end, its exit status and the last line it wrote to standard
// error.
Measurement MeasureProgram(const QString& program, const QStringList& arguments,
                           const QString& stateFolder) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The run's journals stay in the work folder, not the user's state folder.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    Measurement result;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1)) {
        result.detail = QStringLiteral("did not run: %1").arg(process.errorString());
        return result;
    }
    result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.detail = QStringLiteral("exit %1").arg(process.exitCode());
    if (!lines.isEmpty()) result.detail += QStringLiteral("; ") + lines.last();
    return result;
}

// The entries below Root that are not dot-names, and how many of them have a name in
// lower case.
std::pair<int, int> CountLowerNames(const QString& root) {
    std::vector<ListedFolder> tree;
    ListTree(QFile::encodeName(root).toStdString(), 0, &tree);
    int entries = 0;
    int lower = 0;
    for (const ListedFolder& folder : tree) {
        for (const auto* names : {&folder.files, &folder.folders}) {
            for (const std::string& name : *names) {
                ++entries;
                lower += AsciiLower(name) == name;
            }
        }
    }
    return {entries, lower};
}

enum Way { kBare, kRun, kDry, kWays };
constexpr std::array<const char*, kWays> kWayNames = {"bare loop", "nomtide-cli", "dry run"};

// The figures of one file system and size over its rounds.
struct Series {
    std::array<std::vector<double>, kWays> seconds;
    std::vector<double> runRatios;
    std::vector<double> dryRatios;
};

struct Options {
    std::vector<int> sizes;
    int ntfsSize = 0;
    int rounds = 0;
    QString program;
};

// The options from the command line, or nullopt (after a message) when one is wrong.
std::optional<Options> ParseOptions(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times nomtide-cli --lower -r -y, its dry run and a bare rename loop on exFAT and "
        "NTFS images of one camera folder."));
    parser.addHelpOption();
    const QCommandLineOption sizesOption(
        QStringLiteral("sizes"), QStringLiteral("the numbers of photos on exFAT (0: none)"),
        QStringLiteral("N,N,..."), QStringLiteral("1000,2000,4000,8000"));
    const QCommandLineOption ntfsOption(QStringLiteral("ntfs-size"),
                                        QStringLiteral("the number of photos on NTFS (0: none)"),
                                        QStringLiteral("N"), QStringLiteral("4000"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("rounds of each measurement"),
                                          QStringLiteral("R"), QStringLiteral("3"));
    const QCommandLineOption cliOption(
        QStringLiteral("cli"),
        QStringLiteral("the nomtide-cli to measure (default: the one of this build)"),
        QStringLiteral("PATH"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../nomtide-cli"));
    parser.addOptions({sizesOption, ntfsOption, roundsOption, cliOption});
    parser.process(application);
    Options options;
    bool valid = parser.positionalArguments().isEmpty();
    for (const QString& text : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts)) {
        bool number = false;
        const int n = text.trimmed().toInt(&number);
        valid = valid && number && n >= 0 && n <= 1000000;
        if (n > 0) options.sizes.push_back(n);
    }
    std::sort(options.sizes.begin(), options.sizes.end());
    options.sizes.erase(std::unique(options.sizes.begin(), options.sizes.end()),
                        options.sizes.end());
    bool number = false;
    options.ntfsSize = parser.value(ntfsOption).toInt(&number);
    valid = valid && number && options.ntfsSize >= 0 && options.ntfsSize <= 1000000;
    options.rounds = parser.value(roundsOption).toInt(&number);
    valid = valid && number && options.rounds > 0;
    options.program = parser.value(cliOption);
    if (!valid) {
        fprintf(stderr, "card_bench: bad arguments; see card_bench --help\n");
        return std::nullopt;
    }
    return options;
}

void PrintSetup(const Tools& tools, const QString& program, const QString& work) {
    utsname system{};
    ::uname(&system);
    printf("kernel: %s %s %s; CPUs online: %ld\n", system.sysname, system.release, system.machine,
           ::sysconf(_SC_NPROCESSORS_ONLN));
    printf("exfat-fuse: %s\n", qPrintable(VersionOf(tools.mountExfat, QStringLiteral("-V"))));
    printf("mkfs.exfat: %s\n", qPrintable(VersionOf(tools.mkfsExfat, QStringLiteral("-V"))));
    printf("ntfs-3g: %s\n", qPrintable(VersionOf(tools.ntfs3g, QStringLiteral("--version"))));
    printf("fusermount: %s\n", qPrintable(VersionOf(tools.fusermount, QStringLiteral("-V"))));
    printf("nomtide-cli: %s (%s)\n", qPrintable(program),
           qPrintable(VersionOf(program, QStringLiteral("--version"))));
    // What every run of the program pays before it reads the card: the median of five
    // dry runs on an empty folder.
    const QString empty = work + QStringLiteral("/empty");
    QDir().mkpath(empty);
    std::vector<double> startUp;
    for (int i = 0; i < 5; ++i) {
        startUp.push_back(MeasureProgram(program, {"--lower", "-r", "--dry-run", empty},
                                         work + QStringLiteral("/state"))
                              .seconds);
    }
    printf("start-up of nomtide-cli (dry run on an empty folder, median of 5): %.1f ms\n",
           Median(startUp) * 1000);
    fflush(stdout);
}

// One measurement of Way on a fresh copy of Source: copied, attached and mounted, timed,
// checked, unmounted and detached. Nullopt (after a message) when the image could not be
// made ready.
std::optional<Measurement> MeasureOnCopy(const Tools& tools, Fs fs, Way way, const QString& source,
                                         const QString& work, const QString& program, int n) {
    static int copies = 0;
    const QString image = work + QStringLiteral("/copy%1.img").arg(++copies);
    const QString mountPoint = work + QStringLiteral("/card");
    if (!CopyImage(source, image)) {
        fprintf(stderr, "card_bench: cannot copy %s\n", qPrintable(source));
        return std::nullopt;
    }
    Measurement result;
    {
        const MountedImage mounted(tools, fs, image, mountPoint);
        if (!mounted.error().isEmpty()) {
            fprintf(stderr, "card_bench: %s\n", qPrintable(mounted.error()));
            return std::nullopt;
        }
        ::sync();
        const QString state = work + QStringLiteral("/state");
        switch (way) {
            case kBare:
                result = MeasureBareLoop(mountPoint);
                break;
            case kRun:
                result = MeasureProgram(program, {"--lower", "-r", "-y", mountPoint}, state);
                break;
            default:
                result = MeasureProgram(program, {"--lower", "-r", "--dry-run", mountPoint}, state);
                break;
        }
        // Every photo and both folders in lower case after a rename, none after a dry run.
        const auto [entries, lower] = CountLowerNames(mountPoint);
        const int expected = way == kDry ? 0 : entries;
        result.ok = result.ok && entries == n + 2 && lower == expected;
        result.detail +=
            QStringLiteral("; %1 of %2 names in lower case after").arg(lower).arg(entries);
    }
    QFile::remove(image);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::optional<Options> options = ParseOptions(application);
    if (!options) return 2;
    if (!QFile::exists(options->program)) {
        fprintf(stderr, "card_bench: %s not found; build the target nomtide-cli or give --cli\n",
                qPrintable(options->program));
        return 2;
    }
    if (::geteuid() != 0) {
        printf("card_bench: needs root, for the loop device and the mounts; nothing measured\n");
        return 0;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        printf("card_bench: /dev/fuse is not available; nothing measured\n");
        return 0;
    }
    const Tools tools;
    std::vector<std::pair<Fs, int>> cases;
    for (const Fs fs : {Fs::ExFat, Fs::Ntfs}) {
        const std::vector<int> sizes =
            fs == Fs::ExFat ? options->sizes
                            : (options->ntfsSize > 0 ? std::vector<int>{options->ntfsSize}
                                                     : std::vector<int>{});
        if (sizes.empty()) continue;
        if (const QStringList missing = tools.Missing(fs); !missing.isEmpty()) {
            printf("card_bench: no %s measurements; missing: %s\n", FsName(fs),
                   qPrintable(missing.join(QStringLiteral(", "))));
            continue;
        }
        for (const int n : sizes) cases.emplace_back(fs, n);
    }
    if (cases.empty()) {
        printf("card_bench: nothing to measure\n");
        return 0;
    }
    QTemporaryDir work;
    if (!work.isValid() || !QDir().mkpath(work.filePath(QStringLiteral("card")))) {
        fprintf(stderr, "card_bench: cannot create a work folder\n");
        return 2;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RequestStop);

    PrintSetup(tools, options->program, work.path());
    printf(
        "each image: one folder DCIM/100MEDIA of N photos IMG_0001.JPG... of 1 to 4 KiB; "
        "%d rounds; each measurement on its own copy of the image, freshly mounted\n",
        options->rounds);
    fflush(stdout);

    std::map<std::pair<Fs, int>, Series> results;
    for (const auto& [fs, n] : cases) {
        const QString source = work.filePath(QStringLiteral("%1-%2.img").arg(FsName(fs)).arg(n));
        QElapsedTimer making;
        making.start();
        if (const QString error = MakeImage(tools, fs, n, source, work.filePath("card"));
            !error.isEmpty()) {
            fprintf(stderr, "card_bench: %s image of %d photos: %s\n", FsName(fs), n,
                    qPrintable(error));
            return stopRequested ? 130 : 1;
        }
        printf("%s N=%d: image of %lld MiB made in %.1f s\n", FsName(fs), n,
               ImageBytes(n) / (1024 * 1024), static_cast<double>(making.elapsed()) / 1000);
        fflush(stdout);
        Series& series = results[{fs, n}];
        for (int round = 0; round < options->rounds; ++round) {
            std::array<double, kWays> seconds{};
            for (int step = 0; step < kWays; ++step) {
                // The order turns from round to round, so that no way always comes first.
                const Way way = static_cast<Way>((round + step) % kWays);
                const std::optional<Measurement> m =
                    MeasureOnCopy(tools, fs, way, source, work.path(), options->program, n);
                if (!m) return 1;
                seconds[way] = m->seconds;
                printf("%s N=%d round %d/%d: %-11s %8.3f s  %s%s\n", FsName(fs), n, round + 1,
                       options->rounds, kWayNames[way], m->seconds, qPrintable(m->detail),
                       m->ok ? "" : "  (NOT AS EXPECTED)");
                fflush(stdout);
                if (stopRequested) {
                    printf("card_bench: stopped\n");
                    return 130;
                }
            }
            for (int way = 0; way < kWays; ++way) series.seconds[way].push_back(seconds[way]);
            series.runRatios.push_back(seconds[kRun] / seconds[kBare]);
            series.dryRatios.push_back(seconds[kDry] / seconds[kBare]);
        }
        QFile::remove(source);
    }

    printf("\nmedians of %d rounds (seconds; us/name = microseconds per photo)\n", options->rounds);
    printf("%-6s %6s %10s %10s %10s %9s %9s %12s %12s\n", "fs", "N", "bare", "run", "dry",
           "run/bare", "dry/bare", "bare us/name", "run us/name");
    for (const auto& [key, series] : results) {
        const double bare = Median(series.seconds[kBare]);
        const double run = Median(series.seconds[kRun]);
        printf("%-6s %6d %10.3f %10.3f %10.3f %9.2f %9.2f %12.1f %12.1f\n", FsName(key.first),
               key.second, bare, run, Median(series.seconds[kDry]), Median(series.runRatios),
               Median(series.dryRatios), bare / key.second * 1e6, run / key.second * 1e6);
    }
    if (options->sizes.size() >= 2 && results.count({Fs::ExFat, options->sizes.front()}) != 0) {
        const int low = options->sizes.front();
        const int high = options->sizes.back();
        const Series& first = results[{Fs::ExFat, low}];
        const Series& last = results[{Fs::ExFat, high}];
        printf(
            "\nexFAT, growth of the time with N from %d to %d, log(t%d/t%d)/log(%d/%d) "
            "(1 = linear, 2 = quadratic):\n",
            low, high, high, low, high, low);
        for (int way = 0; way < kWays; ++way) {
            printf("  %-11s %.2f\n", kWayNames[way],
                   std::log(Median(last.seconds[way]) / Median(first.seconds[way])) /
                       std::log(static_cast<double>(high) / low));
        }
    }
    return 0;
}
