#include "core/root_folder.h"

#include <QDir>
#include <QFileInfo>

bool IsRootFolder(const QString& folder) {
    if (folder.isEmpty()) return false;
    if (QDir(QDir::cleanPath(folder)).isRoot()) return true;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && QDir(canonical).isRoot();
}
