// On Windows every window draws in a sans-serif face: the fonts the windows name (MS Sans Serif,
// Tahoma) resolve to themselves or to a substitute of the same kind, never to the font matcher's
// serif fallback. Run on the real windows platform, where the system's font list decides.
#include <QFontInfo>
#include <QMessageBox>
#include <QRawFont>
#include <QStyle>
#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/FolderSelect.h"
#include "ui/GetCommentsForm.h"
#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/SetPassword.h"

using hn::test::UiSandbox;
using hn::test::WhenShown;
namespace fs = std::filesystem;

namespace {

const QStringList kSansFaces = {
    QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
    QStringLiteral("Tahoma"),        QStringLiteral("Segoe UI"),
    QStringLiteral("DejaVu Sans"),   QStringLiteral("Liberation Sans")};

// Each widget of `window` (the window too) whose font resolves to another face, with that face.
QStringList OtherFaces(QWidget* window) {
    QStringList found;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const QString family = QFontInfo(widget->font()).family();
        if (!kSansFaces.contains(family)) {
            found << QStringLiteral("%1 %2 (asked for %3): %4")
                         .arg(QString::fromLatin1(widget->metaObject()->className()),
                              widget->objectName(), widget->font().family(), family);
        }
    }
    return found;
}

}  // namespace

class FontTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First: a message box before any window is made, as the notices at start-up are shown.
    void messageBoxesAreSansSerif();
    void everyWindowIsSansSerif();
    void passwordMasksHaveTheirGlyph();
};

void FontTest::everyWindowIsSansSerif() {
    UiSandbox box;
    fs::create_directory(box.path("kept"));
    hn::test::WriteFile(box.list.DataFile(), box.path("kept") + "\r\nhere\r\n");
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<hn::ui::Password_Form>());
    windows.push_back(std::make_unique<hn::ui::SetPassword>());
    windows.push_back(std::make_unique<hn::ui::MainForm>(box.list));
    windows.push_back(std::make_unique<hn::ui::FolderSelect>(box.list));
    windows.push_back(std::make_unique<hn::ui::GetCommentsForm>());
    for (const auto& window : windows) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        qInfo("%s: %s", qPrintable(window->windowTitle()),
              qPrintable(QFontInfo(window->font()).family()));
        const QStringList other = OtherFaces(window.get());
        QVERIFY2(other.isEmpty(), qPrintable(other.join(QStringLiteral("; "))));
    }
}

void FontTest::messageBoxesAreSansSerif() {
    UiSandbox box;
    bool seen = false;
    WhenShown<QMessageBox>(
        [](QMessageBox* message) {
            const QStringList other = OtherFaces(message);
            message->done(0);
            QVERIFY2(other.isEmpty(), qPrintable(other.join(QStringLiteral("; "))));
        },
        &seen);
    hn::ui::testing::Disable();  // a real message box
    hn::ui::ShowMessage(nullptr, QStringLiteral("Password set"));
    hn::ui::testing::Enable();
    QVERIFY(seen);
}

// The mask is drawn from the field's face: one without its glyph would show a box instead.
void FontTest::passwordMasksHaveTheirGlyph() {
    UiSandbox box;
    hn::ui::Password_Form password;
    hn::ui::SetPassword setPassword;
    for (QLineEdit* field : {password.Text1, setPassword.Text1, setPassword.Text2}) {
        const QChar mask(
            field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY2(QRawFont::fromFont(field->font()).supportsCharacter(mask),
                 qPrintable(QStringLiteral("%1 %2: %3 has no U+%4")
                                .arg(field->window()->objectName(), field->objectName(),
                                     QFontInfo(field->font()).family())
                                .arg(mask.unicode(), 4, 16, QLatin1Char('0'))));
    }
}

QTEST_MAIN(FontTest)
#include "font_test.moc"
