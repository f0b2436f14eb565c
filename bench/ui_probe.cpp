// One start of a window, for the window benchmarks (bench/ui_bench.cpp and scripts/bench.sh).
// Usage: hn_ui_probe [--stay] minimal | label | password | main DATA_FILE | login DATA_FILE
//        hn_ui_probe [--stay] peer    (a password-only program, for timing the login from outside)
//        hn_ui_probe store-password   (stores the password the login probe types)
//        hn_ui_probe write-list DATA_FILE COUNT FOLDERS   (a list of COUNT folders under FOLDERS,
//                                       one in 100 made, half of those hidden; the rest missing)
//   minimal   an empty window; label  a window that draws one label (the start-up floor);
//   password  Password_Form; main  MainForm over DATA_FILE;
//   login     Password_Form, the stored password typed and checked, then MainForm over DATA_FILE;
//   peer      a window "Enter Password" with a password field: Return checks it as the program
//             does, on this thread, then shows a window "Hidenooks" that draws one label.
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
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "catalogue/folder_table.h"
#include "folders/folder_ops.h"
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
    std::function<bool()> settled = [] { return true; };

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == name_) {
            seen_ = true;
            QTimer::singleShot(0, [this] {
                painted_ = MonotonicNs();
                Report();
            });
        }
        return false;
    }

private:
    // The memory is read once every row shows its state, when the state pass has let go of its
    // copy of the list.
    void Report() {
        if (!settled()) {
            QTimer::singleShot(5, [this] { Report(); });
            return;
        }
        std::printf("painted_ns=%lld hwm_kib=%ld rss_kib=%ld rows=%d\n", painted_,
                    StatusKib("VmHWM:"), StatusKib("VmRSS:"), rows());
        std::fflush(stdout);
        if (!stay_) QCoreApplication::quit();
    }

    long long painted_ = 0;
    QString name_;
    bool stay_;
    bool seen_ = false;
};

// Writes a list of `count` folders under `root` to `dataFile`; see the usage above.
int WriteList(char** args) {
    const std::string dataFile = args[0];
    const int count = std::atoi(args[1]);
    const std::string root = args[2];
    hn::FolderTable table;
    for (int i = 0; i < count; ++i) {
        char tail[48];
        std::snprintf(tail, sizeof tail, "/g%03d/f%06d", i / 1000, i);
        const std::string path = root + tail;
        if (i % 100 == 0) {
            std::filesystem::create_directories(path);
            if (i % 200 == 0) (void)hn::MakeFolderInvisible(path);
        }
        (void)table.Append(path, "benchmark folder");
    }
    return hn::SaveFolderList(table, dataFile).ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    if (stay) ++first;
    if (argc <= first) return 2;
    const std::string mode = argv[first];
    const char* dataFile = argc > first + 1 ? argv[first + 1] : nullptr;
    if (mode == "store-password") return hn::StorePassword(kPassword).ok() ? 0 : 1;
    if (mode == "write-list") return argc > first + 3 ? WriteList(argv + first + 1) : 2;
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> simple;
    std::unique_ptr<QWidget> after;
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
    } else if (mode == "peer") {
        simple = std::make_unique<QWidget>();
        simple->setObjectName(watched);
        simple->setWindowTitle(QStringLiteral("Enter Password"));
        simple->resize(289, 113);
        auto* field = new QLineEdit(simple.get());
        field->setEchoMode(QLineEdit::Password);
        QObject::connect(field, &QLineEdit::returnPressed, [&simple, &after, field] {
            std::string typed = field->text().toStdString();
            const bool match = hn::CheckPassword(typed);
            hn::WipeText(typed);
            field->clear();
            if (!match) return;
            after = std::make_unique<QWidget>();
            after->setWindowTitle(QStringLiteral("Hidenooks"));
            after->resize(640, 480);
            new QLabel(QStringLiteral("Hidenooks"), after.get());
            after->show();
            simple->close();
        });
        simple->show();
        simple->raise();
        simple->activateWindow();
        field->setFocus();
    } else if (mode == "password" || mode == "main" || mode == "login") {
        // What main.cpp does before the first window.
        QApplication::setApplicationName(QStringLiteral("hidenooks"));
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
    watcher.settled = [&] {
        hn::ui::MainForm* form = mainForm ? mainForm.get() : program.mainForm();
        return form == nullptr || form->StatesSettled();
    };
    app.installEventFilter(&watcher);
    return QApplication::exec();
}
