// The windows read and write the core's texts in the program's encoding: UTF-8 on Linux, the ANSI
// code page on Windows, where the data file, the settings and the older passwords use it.
#include <QTest>

#include "tests/platform_expect.h"
#include "ui/shell.h"

using hn::test::OnWindows;

class TextCodecTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void textsBothWays_data();
    void textsBothWays();
    void paths();
    void pathsShownUnambiguously_data();
    void pathsShownUnambiguously();
};

// Runs before each test; on Windows the expected bytes below are code page 1252 bytes (é as 0xE9,
// € as 0x80), so any other code page skips.
void TextCodecTest::init() {
    if (OnWindows() && hn::test::AnsiCodePage() != 1252) QSKIP("needs code page 1252");
}

void TextCodecTest::textsBothWays_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("stored");
    // On Linux the stored form is the UTF-8 of the same literal; on Windows it is one code page
    // byte per character.
    const bool ansi = OnWindows();
    QTest::addRow("plain") << QStringLiteral("Tax papers 2024") << QByteArray("Tax papers 2024");
    QTest::addRow("accents") << QStringLiteral("café à Noël")
                             << QByteArray(ansi ? "caf\xe9 \xe0 No\xebl" : "café à Noël");
    QTest::addRow("euro") << QStringLiteral("5 €") << QByteArray(ansi ? "5 \x80" : "5 €");
    // A null QString and an empty byte string must map to each other both ways.
    QTest::addRow("empty") << QString() << QByteArray();
}

void TextCodecTest::textsBothWays() {
    QFETCH(QString, text);
    QFETCH(QByteArray, stored);
    // One row checks both directions: QString to stored bytes, then stored bytes back to the same
    // QString.
    QCOMPARE(QByteArray::fromStdString(hn::ui::TextFromQt(text)), stored);
    QCOMPARE(hn::ui::TextToQt(stored.toStdString()), text);
}

void TextCodecTest::paths() {
    // é is stored as its two UTF-8 bytes C3 A9 on Linux and as the single byte E9 on Windows.
    const std::string stored = OnWindows() ? "C:\\Priv\xe9\\Notes" : "/home/priv\xc3\xa9/Notes";
    const QString shown =
        OnWindows() ? QStringLiteral("C:\\Privé\\Notes") : QStringLiteral("/home/privé/Notes");
    QCOMPARE(hn::ui::PathToQt(stored), shown);
    QCOMPARE(hn::ui::PathFromQt(shown), stored);
    if (OnWindows()) {
        // What Qt's own dialogs give back uses forward slashes.
        QCOMPARE(hn::ui::PathFromQt(QStringLiteral("C:/Privé/Notes")), stored);
    }
}

void TextCodecTest::pathsShownUnambiguously_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    // Each byte outside a valid UTF-8 sequence shows as \x with two uppercase hex digits, so a bad
    // name cannot look like a different real one; overlong forms, surrogates and code points past
    // U+10FFFF are shown this way too.
    QTest::addRow("byte 0xFF") << QByteArray("/a\xff") << QStringLiteral("/a\\xFF");
    QTest::addRow("lone continuation") << QByteArray("/\x80") << QStringLiteral("/\\x80");
    QTest::addRow("overlong slash") << QByteArray("/\xc0\xaf") << QStringLiteral("/\\xC0\\xAF");
    QTest::addRow("surrogate") << QByteArray("/\xed\xa0\x80") << QStringLiteral("/\\xED\\xA0\\x80");
    QTest::addRow("past U+10FFFF")
        << QByteArray("/\xf4\x90\x80\x80") << QStringLiteral("/\\xF4\\x90\\x80\\x80");
    QTest::addRow("cut short") << QByteArray("/\xe2\x82") << QStringLiteral("/\\xE2\\x82");
    // A valid four-byte sequence is shown as its character.
    QTest::addRow("four bytes") << QByteArray("/\xf0\x9f\x93\x81") << QStringLiteral("/📁");
    // A backslash doubles, so that a name spelt \xFF is not taken for the byte.
    QTest::addRow("backslash") << QByteArray("/\\xFF") << QStringLiteral("/\\\\xFF");
}

void TextCodecTest::pathsShownUnambiguously() {
    if (OnWindows()) QSKIP("paths are code page text on Windows");
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    // Only the stored-to-shown direction is checked for these rows.
    QCOMPARE(hn::ui::PathToQt(stored.toStdString()), shown);
}

QTEST_MAIN(TextCodecTest)
#include "text_codec_test.moc"
