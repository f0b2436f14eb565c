// The program's pictures are drawn from the SVG or, without Qt Svg, from PNGs rendered at build
// time: either way each one must paint something at the sizes the windows ask for.
#include <QImage>
#include <QTest>

#include "ui/icon_source.h"

class IconSourceTest : public QObject {
    Q_OBJECT
private slots:
    void eachPicturePaintsAtEachSize_data();
    void eachPicturePaintsAtEachSize();
    void sizesAskedInTurnStayApart();
};

void IconSourceTest::eachPicturePaintsAtEachSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    for (const char* name : {"hidenooks", "password", "newfolder"}) {
        for (const int size : {16, 20, 32, 48, 256}) {
            QTest::addRow("%s-%d", name, size) << QString::fromLatin1(name) << size;
        }
    }
}

void IconSourceTest::eachPicturePaintsAtEachSize() {
    QFETCH(QString, name);
    QFETCH(int, size);
    const QIcon icon = hn::ui::ResourceIcon(name.toLatin1().constData());
    const QImage image = icon.pixmap(size, size).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    int painted = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    QVERIFY2(painted > size * size / 8, "the picture is (almost) empty");
}

// One picture asked for at several sizes in turn, as a window system does: each answer is drawn
// at its own size, the same as a fresh picture's.
void IconSourceTest::sizesAskedInTurnStayApart() {
    const QIcon icon = hn::ui::ResourceIcon("password");
    for (const int size : {16, 32, 16, 64, 32, 128}) {
        const QImage image = icon.pixmap(size, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        const QImage fresh = hn::ui::ResourceIcon("password").pixmap(size, size).toImage();
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                 fresh.convertToFormat(QImage::Format_ARGB32));
    }
}

QTEST_MAIN(IconSourceTest)
#include "icon_source_test.moc"
