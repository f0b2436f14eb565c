// The focus mark of every control, measured as WCAG 2.2 measures a focus appearance: the pixels
// that change when the control takes the keyboard, how wide they run in from each edge, and their
// contrast with the control as it was and with the background around it; under the program's own
// palette and under a dark desktop's.
#include <QComboBox>
#include <QTest>
#include <optional>

#include "tests/ui/look_support.h"
#include "ui/focus_mark.h"

using hn::test::AppPalette;
using hn::test::Contrast;
using hn::test::UiSandbox;

namespace {

// The controls that take the keyboard.
std::vector<QWidget*> Controls(QWidget* window) {
    std::vector<QWidget*> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(window) && !widget->objectName().isEmpty()) {
            controls.push_back(widget);
        }
    }
    return controls;
}

// The mark along one line in from an edge: the run of pixels that the focus changes by 3:1 or
// more, starting within the first three pixels.
struct Run {
    double width = 0;   // logical pixels
    double change = 0;  // the least contrast of a pixel with itself unfocused
    QColor mark;
};

Run MarkFrom(const QImage& focused, const QImage& unfocused, QPoint edge, QPoint inwards) {
    const qreal ratio = focused.devicePixelRatio();
    const int reach = static_cast<int>(std::ceil(8 * ratio));
    Run run;
    int count = 0;
    for (int i = 0; i < reach; ++i) {
        const QPoint at = edge + inwards * i;
        if (!focused.rect().contains(at)) break;
        const double change = Contrast(focused.pixelColor(at), unfocused.pixelColor(at));
        if (change < 3) {
            if (count > 0) break;
            if (i >= 3 * ratio) break;
            continue;
        }
        if (count == 0) run.change = change, run.mark = focused.pixelColor(at);
        run.change = std::min(run.change, change);
        ++count;
    }
    run.width = count / ratio;
    return run;
}

QImage Grab(QWidget* widget) {
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class FocusMarkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlShowsAWideContrastingMark_data();
    void everyControlShowsAWideContrastingMark();
};

void FocusMarkTest::everyControlShowsAWideContrastingMark_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("program palette") << false;
    QTest::newRow("dark desktop") << true;
}

void FocusMarkTest::everyControlShowsAWideContrastingMark() {
    QFETCH(bool, dark);
    std::optional<AppPalette> palette;
    if (dark) palette.emplace(hn::test::DarkPalette());
    UiSandbox box;
    int measured = 0;
    for (const auto& window : hn::test::AllWindows(box)) {
        if (auto* form = qobject_cast<hn::ui::MainForm*>(window.get())) {
            form->XPLV1->selectRow(0);  // the item buttons take the keyboard too
        }
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const std::vector<QWidget*> controls = Controls(window.get());
        QVERIFY(controls.size() >= 2);
        std::vector<QRect> places;
        for (QWidget* control : controls) places.push_back(control->geometry());
        const QImage around = Grab(window.get());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            QWidget* control = controls[i];
            const QString what = window->objectName() + QLatin1Char('.') + control->objectName();
            controls[(i + 1) % controls.size()]->setFocus();
            const QImage unfocused = Grab(control);
            control->setFocus(Qt::TabFocusReason);
            QVERIFY2(control->hasFocus(), qPrintable(what));
            const QImage focused = Grab(control);
            const int w = focused.width(), h = focused.height();
            const QRect outside(control->mapTo(window.get(), QPoint(-1, -1)),
                                control->size() + QSize(2, 2));
            // Each side at a quarter, the half and three quarters of its length; the middle one
            // of the three counts (a scroll bar's handle may lie under the mark at one of them).
            struct Edge {
                const char* name;
                QPoint edge, along, inwards, beside;
            };
            const qreal r = around.devicePixelRatio();
            const auto device = [r](QPoint p) {
                return QPoint(qRound(p.x() * r), qRound(p.y() * r));
            };
            const QPoint middle = outside.center();
            for (const Edge& e :
                 {Edge{"left", {0, 0}, {0, h}, {1, 0}, {outside.left(), middle.y()}},
                  Edge{"right", {w - 1, 0}, {0, h}, {-1, 0}, {outside.right(), middle.y()}},
                  Edge{"top", {0, 0}, {w, 0}, {0, 1}, {middle.x(), outside.top()}},
                  Edge{"bottom", {0, h - 1}, {w, 0}, {0, -1}, {middle.x(), outside.bottom()}}}) {
                std::vector<Run> runs;
                for (const int quarter : {1, 2, 3}) {
                    runs.push_back(
                        MarkFrom(focused, unfocused, e.edge + e.along * quarter / 4, e.inwards));
                }
                std::sort(runs.begin(), runs.end(),
                          [](const Run& a, const Run& b) { return a.width < b.width; });
                const Run run = runs[1];
                const QColor background = around.pixelColor(device(e.beside));
                const double againstBackground = Contrast(run.mark, background);
                qInfo("%s %s: %.1f px, %.1f:1 against the control, %.1f:1 against %s",
                      qPrintable(what), e.name, run.width, run.change, againstBackground,
                      qPrintable(background.name()));
                QVERIFY2(run.width >= hn::ui::kFocusMarkWidth, qPrintable(what + e.name));
                QVERIFY2(run.change >= 3, qPrintable(what + e.name));
                QVERIFY2(againstBackground >= 3, qPrintable(what + e.name));
                ++measured;
            }
        }
        // The mark is drawn over the controls: nothing moved or changed size.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            QCOMPARE(controls[i]->geometry(), places[i]);
        }
        window->hide();
    }
    QVERIFY(measured > 40);
}

QTEST_MAIN(FocusMarkTest)
#include "focus_mark_test.moc"
