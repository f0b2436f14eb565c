// One start of a window, for the window benchmarks (bench/ui_bench.cpp and scripts/bench.sh).
// Usage: hn_ui_probe [--stay] minimal | label | password | main DATA_FILE | login DATA_FILE
//        hn_ui_probe store-password   (stores the password the login probe types)
//   minimal   an empty window; label  a window that draws one label (the start-up floor);
//   password  Password_Form; main  MainForm over DATA_FILE;
//   login     Password_Form, the stored password typed and checked, then MainForm over DATA_FILE.
// Prints "painted_ns=N hwm_kib=K rss_kib=R rows=W": the monotonic clock once the last window's
// first paint has been delivered, the peak and current resident memory then, and the rows shown.
// With --stay the window stays until it is closed (for timing from outside the process).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "settings/password.h"
#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/look.h"
#include "ui/program.h"

namespace {

constexpr char kPassword[] = "bench";

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long StatusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::stol(line.substr(length));
    }
    return -1;
}

// Waits for the first paint of the window named `name`; once that paint is done (the event loop
// is idle again) reports, and quits unless told to stay.
class FirstPaint : public QObject {
public:
    FirstPaint(QString name, bool stay) : name_(std::move(name)), stay_(stay) {}
    std::function<int()> rows = [] { return 0; };

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == name_) {
            seen_ = true;
            QTimer::singleShot(0, [this] {
                const long long painted = MonotonicNs();
                std::printf("painted_ns=%lld hwm_kib=%ld rss_kib=%ld rows=%d\n", painted,
                            StatusKib("VmHWM:"), StatusKib("VmRSS:"), rows());
                std::fflush(stdout);
                if (!stay_) QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QString name_;
    bool stay_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    if (stay) ++first;
    if (argc <= first) return 2;
    const std::string mode = argv[first];
    const char* dataFile = argc > first + 1 ? argv[first + 1] : nullptr;
    if (mode == "store-password") return hn::StorePassword(kPassword).ok() ? 0 : 1;
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> simple;
    hn::FolderList list(dataFile ? dataFile : "/nonexistent/Hn.mhn");
    hn::ui::Program program(list);
    std::unique_ptr<hn::ui::MainForm> mainForm;
    QString watched = QStringLiteral("Probe");
    if (mode == "minimal" || mode == "label") {
        simple = std::make_unique<QWidget>();
        simple->setObjectName(watched);
        simple->setWindowTitle(QStringLiteral("Probe"));
        simple->resize(289, 113);
        if (mode == "label") new QLabel(QStringLiteral("Enter Password"), simple.get());
        simple->show();
    } else if (mode == "password" || mode == "main" || mode == "login") {
        // What main.cpp does before the first window.
        QApplication::setApplicationName(QStringLiteral("hidenooks"));
        QApplication::setWindowIcon(hn::ui::ProgramIcon());
        if (mode != "password" && !dataFile) return 2;
        if (mode == "main") {
            mainForm = std::make_unique<hn::ui::MainForm>(list);
            mainForm->ShowCentred();
            watched = QStringLiteral("MainForm");
        } else {
            program.Start();
            watched = QStringLiteral("Password_Form");
            if (mode == "login") {
                // The benchmark stored this password; the check runs Argon2id as a user's would.
                QTimer::singleShot(0, [password = program.passwordForm()] {
                    password->Text1->setText(QString::fromLatin1(kPassword));
                    password->Command1->click();
                });
                watched = QStringLiteral("MainForm");
            }
        }
    } else {
        return 2;
    }
    FirstPaint watcher(watched, stay);
    watcher.rows = [&] {
        hn::ui::MainForm* form = mainForm ? mainForm.get() : nullptr;
        if (!form) form = program.mainForm();
        return form ? form->model()->rowCount() : 0;
    };
    app.installEventFilter(&watcher);
    return QApplication::exec();
}
