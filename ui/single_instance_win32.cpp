#include <QDir>

#include "ui/single_instance.h"

namespace hn::ui {

// The temporary folder is the user's own; a socket name is a pipe name, not a path.
QString InstanceLockPath(const QString& name) {
    return QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString InstanceServerName(const QString& name) { return name; }

}  // namespace hn::ui
