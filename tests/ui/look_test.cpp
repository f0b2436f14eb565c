// What every window shows whatever the desktop's theme: plain message boxes, readable text under a
// dark palette, a red missing row even when selected, and names for assistive technology.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "folders/folder_ops.h"
#include "tests/ui/look_support.h"

using hn::test::AllWindows;
using hn::test::AppPalette;
using hn::test::Contrast;
using hn::test::DarkPalette;
using hn::test::UiSandbox;
using hn::test::WhenShown;
using hn::test::WriteFile;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;
namespace fs = std::filesystem;

namespace {

// The colours painted in `area`: the most common one is the background, and the text is the one
// that stands out most from it.
struct Ink {
    QColor background;
    QColor text;
    // Starts at 1, the contrast of a colour with itself. An area of one colour keeps 1 and leaves
    // text as a default QColor, so it fails every 4.5 check.
    double ratio = 1;
};

// Counts each pixel's colour with alpha forced opaque, takes the most frequent as background, then
// the colour of highest contrast to it as text. Because std::map visits colours in ascending QRgb
// order and only a strictly larger count wins, a tie for background goes to the lowest value.
// Example: 90 pixels of (53,53,53) and 10 of (240,240,240) give a grey background, white text and
// a ratio of about 10.8.
Ink InkIn(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    // Clipping keeps pixel() inside the image. An area wholly outside gives no counts and the
    // default Ink.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    Ink ink;
    int most = 0;
    for (const auto& [rgb, count] : counts) {
        if (count > most) most = count, ink.background = QColor(rgb);
    }
    for (const auto& [rgb, count] : counts) {
        const double ratio = Contrast(QColor(rgb), ink.background);
        if (ratio > ink.ratio) ink.ratio = ratio, ink.text = QColor(rgb);
    }
    return ink;
}

// The widget's rectangle in window coordinates, as the grab of the window lays it out; the widget
// must be a descendant of window.
QRect AreaIn(const QWidget* window, const QWidget* widget) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// A style that puts its own icons on dialog buttons, as some desktops' styles do.
class ButtonIconStyle : public QProxyStyle {
public:
    // Everything but the one hint below comes from Fusion.
    ButtonIconStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Forcing this hint makes dialog buttons carry standard icons, so the icon checks in
        // messageBoxesArePlain catch any the program does not clear.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Real message boxes under a style that puts icons on dialog buttons, for one scope.
class RealBoxesWithButtonIcons {
public:
    // The style is restored by name, which makes a new style from the factory rather than reusing
    // the old object.
    RealBoxesWithButtonIcons() : previous_(QApplication::style()->name()) {
        QApplication::setStyle(new ButtonIconStyle);
        testing::Disable();
    }
    ~RealBoxesWithButtonIcons() {
        testing::Enable();
        QApplication::setStyle(previous_);
    }

private:
    QString previous_;
};

// Empty when Qt gives no accessible interface for the object.
QString NameOf(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageBoxesArePlain();
    void darkThemeChangesNothing();
    void selectedMissingRowStaysRed();
    void accessibleNames();
};

void LookTest::messageBoxesArePlain() {
    UiSandbox box;
    // Declared before the palette, so the palette is restored first and the style and boxes
    // afterwards.
    RealBoxesWithButtonIcons real;
    AppPalette dark(DarkPalette());
    struct Case {
        bool question;
        QStringList buttons;
    };
    for (const Case& c : {Case{false, {QStringLiteral("OK")}},
                          Case{true, {QStringLiteral("Yes"), QStringLiteral("No")}}}) {
        bool seen = false;
        WhenShown<QMessageBox>(
            [&c](QMessageBox* message) {
                QCOMPARE(message->windowTitle(), QStringLiteral("Shadecase"));
                QCOMPARE(message->icon(), QMessageBox::NoIcon);
                QVERIFY(message->iconPixmap().isNull());
                QStringList texts;
                for (QAbstractButton* button : message->buttons()) {
                    // Drops mnemonic ampersands so "&Yes" compares as "Yes"; the sort below
                    // removes the style's button order.
                    texts << button->text().remove(QLatin1Char('&'));
                    QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
                }
                texts.sort();
                QStringList expected = c.buttons;
                expected.sort();
                QCOMPARE(texts, expected);
                const QImage picture = message->grab().toImage();
                // Measured over the whole box under the dark palette set above.
                QVERIFY(InkIn(picture, picture.rect()).ratio >= 4.5);
                // Closes the modal box so AskYesNo or ShowMessage returns and the loop goes on.
                message->buttons().first()->click();
            },
            &seen);
        if (c.question) {
            (void)hn::ui::AskYesNo(nullptr, QStringLiteral("Are you sure?"));
        } else {
            hn::ui::ShowMessage(nullptr, QStringLiteral("Password set"));
        }
        QVERIFY(seen);
    }
}

// The windows grabbed under the default palette must match, pixel for pixel, a second set built
// under DarkPalette. AllWindows rewrites the list file each time, so both sets start from the same
// rows.
void LookTest::darkThemeChangesNothing() {
    UiSandbox box;
    std::vector<QImage> expected;
    for (const auto& window : AllWindows(box)) expected.push_back(window->grab().toImage());

    AppPalette dark(DarkPalette());
    const auto windows = AllWindows(box);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QWidget* window = windows[i].get();
        const QImage picture = window->grab().toImage();
        QVERIFY2(picture == expected[i], qPrintable(window->objectName()));
        // Each label, frame caption, field and list reads at 4.5:1 or better.
        std::vector<std::pair<QString, QRect>> areas;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            areas.emplace_back(label->text(), AreaIn(window, label));
        }
        for (hn::ui::XPFrame* frame : window->findChildren<hn::ui::XPFrame*>()) {
            const QFontMetrics metrics(frame->font());
            // The strip read as the caption: from kRadius along the top edge, the text's advance
            // plus 6 pixels wide, one font line high.
            const QRect caption(hn::ui::XPFrame::kRadius, 0,
                                metrics.horizontalAdvance(frame->caption()) + 6, metrics.height());
            areas.emplace_back(frame->caption(),
                               caption.translated(frame->mapTo(window, QPoint(0, 0))));
        }
        for (QWidget* field : window->findChildren<QWidget*>()) {
            // Only named line edits, combo boxes and item views are measured.
            if ((qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                 qobject_cast<QAbstractItemView*>(field)) &&
                !field->objectName().isEmpty()) {
                areas.emplace_back(field->objectName(), AreaIn(window, field));
            }
        }
        // Keeps a window with nothing measured from passing without a check.
        QVERIFY(!areas.empty());
        for (const auto& [what, area] : areas) {
            const Ink ink = InkIn(picture, area);
            QVERIFY2(ink.ratio >= 4.5, qPrintable(QStringLiteral("%1 in %2: %3 on %4, %5:1")
                                                      .arg(what, window->objectName(),
                                                           ink.text.name(), ink.background.name())
                                                      .arg(ink.ratio, 0, 'f', 2)));
        }
    }
}

// Row 2 names a folder that does not exist. Each row is clicked in turn, and both cells of that
// row are scanned for strongly red pixels (red above 120, green and blue below 80). Only row 2 may
// have any, even while it is the selected one.
void LookTest::selectedMissingRowStaysRed() {
    UiSandbox box;
    fs::create_directory(box.path("kept"));
    WriteFile(box.list.DataFile(),
              box.path("kept") + "\r\nhere\r\n" + box.path("gone") + "\r\nmissing\r\n");
    MainForm form(box.list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(hn::test::StatesShown(form));
    for (int row : {1, 2}) {
        // SelectedRow counts from 1, the model from 0; the click lands on the second column.
        const QModelIndex index = form.model()->index(row - 1, 1);
        QTest::mouseClick(form.XPLV1->viewport(), Qt::LeftButton, {},
                          form.XPLV1->visualRect(index).center());
        QCOMPARE(form.SelectedRow(), row);
        const QImage picture = form.XPLV1->viewport()->grab().toImage();
        for (int column : {0, 1}) {
            const QRect cell = form.XPLV1->visualRect(index.siblingAtColumn(column));
            int red = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QColor pixel(picture.pixel(x, y));
                    red += pixel.red() > 120 && pixel.green() < 80 && pixel.blue() < 80;
                }
            }
            QVERIFY2((red > 0) == (row == 2), qPrintable(QString::number(red)));
        }
    }
}

// Each window's accessible name must equal its title, and its line edits, in findChildren order,
// must carry the names in the table. fields.at throws for an objectName missing from it.
void LookTest::accessibleNames() {
    UiSandbox box;
    const auto windows = AllWindows(box);
    const std::map<QString, QStringList> fields = {
        {QStringLiteral("Password_Form"), {QStringLiteral("Enter Password")}},
        {QStringLiteral("SetPassword"),
         {QStringLiteral("Enter Password"), QStringLiteral("Re-enter Password")}},
        {QStringLiteral("MainForm"), {}},
        {QStringLiteral("FolderSelect"),
         {QStringLiteral("New Folder Name"), QStringLiteral("Comments")}},
        {QStringLiteral("GetCommentsForm"), {QStringLiteral("Enter Comments")}},
    };
    for (const auto& window : windows) {
        QCOMPARE(NameOf(window.get()), window->windowTitle());
        QStringList names;
        for (QLineEdit* field : window->findChildren<QLineEdit*>()) names << NameOf(field);
        QCOMPARE(names, fields.at(window->objectName()));
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Children of scroll areas and combo boxes are their inner parts, so they are not
            // asked for a name.
            const bool part = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) ||
                              qobject_cast<QComboBox*>(widget->parentWidget());
            if ((qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                 qobject_cast<QAbstractItemView*>(widget)) &&
                !part && !widget->objectName().isEmpty()) {
                QVERIFY2(!NameOf(widget).isEmpty(), widget->metaObject()->className());
            }
        }
    }
    // The list: its name, and each row's state in words as well as by box and colour.
    for (const QString& first : {QStringLiteral("Visible"), QStringLiteral("Invisible")}) {
        MainForm form(box.list);
        QCOMPARE(NameOf(form.XPLV1), QStringLiteral("Current Hidenooks"));
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(form.XPLV1)->tableInterface();
        QVERIFY(table);
        const QStringList states = {first, QStringLiteral("Folder no longer exists")};
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                // Both columns of a row must carry the same description, so the state is given in
                // words wherever the reader lands.
                QAccessibleInterface* cell = table->cellAt(row, column);
                QVERIFY(cell);
                QCOMPARE(cell->text(QAccessible::Description), states[row]);
            }
        }
        QVERIFY(hn::MakeFolderInvisible(box.path("kept")).ok());
    }
}

QTEST_MAIN(LookTest)
#include "look_test.moc"
