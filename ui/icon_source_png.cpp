#include "ui/icon_source.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitIconResources() { Q_INIT_RESOURCE(hidenooks_png); }

namespace hn::ui {

QIcon ResourceIcon(const char* name) {
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    QIcon icon;
    // The sizes ui/CMakeLists.txt renders.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(name)).arg(size),
                     QSize(size, size));
    }
    return icon;
}

}  // namespace hn::ui
