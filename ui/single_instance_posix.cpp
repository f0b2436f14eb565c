#include <QDir>
#include <QStandardPaths>

#include "ui/single_instance.h"

namespace hn::ui {

// The user's runtime folder is private to them, so no one else can hold the lock or the socket.
static QString InstanceFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString InstanceLockPath(const QString& name) {
    return InstanceFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString InstanceServerName(const QString& name) {
    return InstanceFolder() + QLatin1Char('/') + name + QStringLiteral(".socket");
}

}  // namespace hn::ui
