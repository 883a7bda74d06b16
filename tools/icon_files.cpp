// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon as files for a desktop's icon theme: PNG pictures at the
// usual sizes and one SVG, all painted by PaintApplicationIcon.
//   nomtide-icons FOLDER   makes FOLDER/<N>x<N>/apps/nomtide.png and
//                          FOLDER/scalable/apps/nomtide.svg
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

#include "gui/pictures.h"
#include "platform/runtime_folder.h"

namespace {

// Paints the same drawing once per listed size into a bitmap, then once more as a vector. main
// passes its one argument to WritePng for each size and then to WriteSvg. The first false ends the
// run with exit status 1, and the files written before it stay in place.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool WritePng(const QString& folder, int size) {
    // Both %1 marks take the same number, so 48 gives 48x48/apps.
    const QString sub = QStringLiteral("%1x%1/apps").arg(size);
    if (!QDir(folder).mkpath(sub)) return false;
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so whatever the icon leaves unpainted would otherwise be
    // noise.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        PaintApplicationIcon(painter, size);
    }
    return image.save(folder + u'/' + sub + QStringLiteral("/nomtide.png"), "PNG");
}

bool WriteSvg(const QString& folder) {
    constexpr int kSize = 256;
    if (!QDir(folder).mkpath(QStringLiteral("scalable/apps"))) return false;
    QSvgGenerator svg;
    svg.setFileName(folder + QStringLiteral("/scalable/apps/nomtide.svg"));
    svg.setSize(QSize(kSize, kSize));
    // Equal to the size above, so one painter unit is one SVG unit.
    svg.setViewBox(QRect(0, 0, kSize, kSize));
    svg.setTitle(QStringLiteral("Nomtide"));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    PaintApplicationIcon(painter, kSize);
    // Ending the painter completes the SVG document.
    return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
    SetRuntimeFolderIfUnset();
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program's own name counts too, so 2 means exactly one folder.
    if (arguments.size() != 2) {
        std::fputs("usage: nomtide-icons FOLDER\n", stderr);
        return 2;
    }
    const QString folder = arguments[1];
    for (const int size : kSizes) {
        if (!WritePng(folder, size)) {
            std::fprintf(stderr, "nomtide-icons: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    if (!WriteSvg(folder)) {
        std::fputs("nomtide-icons: cannot write the SVG icon\n", stderr);
        return 1;
    }
    return 0;
}
