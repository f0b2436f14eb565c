// One start of a window, for the window benchmarks (bench/ui_bench.cpp spawns it).
// Usage: hn_ui_probe minimal | label | password | main DATA_FILE
// Prints "painted_ns=N hwm_kib=K rows=R": the monotonic clock once the window's first paint has
// been delivered, the process's peak resident memory then, and the rows shown (main).
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/app_state.h"
#include "ui/look.h"

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long PeakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// Waits for the first paint of `window`; once that paint is done (the event loop is idle again)
// reports and quits.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, int rows) : window_(window), rows_(rows) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            seen_ = true;
            QTimer::singleShot(0, [this] {
                const long long painted = MonotonicNs();
                std::printf("painted_ns=%lld hwm_kib=%ld rows=%d\n", painted, PeakResidentKib(),
                            rows_);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget* window_;
    int rows_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> minimal;
    std::unique_ptr<hn::ui::Password_Form> password;
    std::unique_ptr<hn::ui::MainForm> mainForm;
    hn::ui::AppState state;
    QWidget* window = nullptr;
    int rows = 0;
    if (mode == "minimal") {
        minimal = std::make_unique<QWidget>();
        minimal->setWindowTitle(QStringLiteral("Minimal"));
        minimal->resize(289, 113);
        minimal->show();
        window = minimal.get();
    } else if (mode == "label") {
        minimal = std::make_unique<QWidget>();
        minimal->setWindowTitle(QStringLiteral("Label"));
        minimal->resize(289, 113);
        auto* label = new QLabel(QStringLiteral("Enter Password"), minimal.get());
        label->move(16, 24);
        auto* button = new QPushButton(QStringLiteral("OK"), minimal.get());
        button->setGeometry(48, 54, 65, 25);
        minimal->show();
        window = minimal.get();
    } else if (mode == "password" || mode == "main") {
        // What main.cpp does before the first window.
        QApplication::setApplicationName(QStringLiteral("hidenooks"));
        QApplication::setWindowIcon(hn::ui::ProgramIcon());
        if (mode == "password") {
            state.dataFile = "/nonexistent/Hn.mhn";
            password = std::make_unique<hn::ui::Password_Form>(state);
            password->Start();
            window = password.get();
        } else {
            if (argc < 3) return 2;
            state.dataFile = argv[2];
            mainForm = std::make_unique<hn::ui::MainForm>(state);
            mainForm->ShowCentred();
            window = mainForm.get();
            rows = mainForm->model()->rowCount();
        }
    } else {
        return 2;
    }
    FirstPaint watcher(window, rows);
    app.installEventFilter(&watcher);
    return QApplication::exec();
}
