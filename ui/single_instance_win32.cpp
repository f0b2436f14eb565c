#include <QDir>

#include "ui/single_instance.h"

namespace hn::ui {

// The temporary folder is the user's own. Qt for Windows here has no local sockets, so the lock
// alone keeps a second copy out.
QString InstanceLockPath(const QString& name) {
    return QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString InstanceServerName(const QString& name) { return name; }

QString InstanceFolderProblem() { return {}; }

SingleInstance::Outcome SingleInstance::Claim() {
    if (TakeLock()) return Outcome::First;
    if (reason_.isEmpty()) {
        reason_ = QStringLiteral(
            "Hidenooks is already running. Close the other copy first: two copies would each "
            "save their own list over the other's.");
    }
    return Outcome::Refused;
}

void SingleInstance::Answer() {}

}  // namespace hn::ui
