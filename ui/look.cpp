#include "ui/look.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <cmath>

// Resources of a static library are registered by hand, outside any namespace.
static void InitIconResources() { Q_INIT_RESOURCE(hidenooks); }

namespace hn::ui {

int Tw(int twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

void PlaceTw(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(Tw(left), Tw(top), Tw(width), Tw(height));
}

QFont NamedFont(const QString& family, int pointSize) {
    QFont font(family, pointSize);
    font.setStyleHint(QFont::SansSerif);
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        font = QFont(QStringLiteral("Sans Serif"), pointSize);
        font.setStyleHint(QFont::SansSerif);
    }
    return font;
}

void ApplyWindowLook(QWidget* window, int clientWidthTw, int clientHeightTw) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kBackground);
    palette.setColor(QPalette::Button, kBackground);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(NamedFont(QStringLiteral("MS Sans Serif"), 8));
    window->setFixedSize(Tw(clientWidthTw), Tw(clientHeightTw));
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

namespace {

const char* const kButtonStyle =
    "QPushButton {"
    " color: black;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.5 #f0f0f4,"
    " stop:1 #d6d6e0);"
    " border: 1px solid rgb(0, 60, 116); border-radius: 3px; padding: 1px 2px; }"
    "QPushButton:hover { border-color: rgb(248, 179, 48); }"
    "QPushButton:pressed { background: #d6d6e0; }"
    "QPushButton:focus { border: 1px solid rgb(0, 0, 192); }"
    "QPushButton:disabled { color: rgb(161, 161, 146); border-color: rgb(201, 199, 186);"
    " background: rgb(245, 244, 234); }";

QIcon IconFromSvg(const QString& resource, std::initializer_list<int> sizes) {
    static const bool registered = (InitIconResources(), true);
    (void)registered;
    QSvgRenderer renderer(resource);
    QIcon icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QLabel* MakeLabel(QWidget* parent, const QString& objectName, const QString& text, int left,
                  int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    PlaceTw(label, left, top, width, height);
    const int needed = label->sizeHint().width();
    if (needed > label->width()) label->resize(needed, label->height());
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& objectName, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    return button;
}

QLineEdit* MakeTextField(QWidget* parent, const QString& objectName) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    return field;
}

void SetMask(QLineEdit* field, QChar mask) {
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(mask.unicode()));
}

QIcon ProgramIcon() {
    static const QIcon icon =
        IconFromSvg(QStringLiteral(":/icons/hidenooks.svg"), {16, 24, 32, 48, 64});
    return icon;
}

QIcon PasswordFormIcon() {
    static const QIcon icon =
        IconFromSvg(QStringLiteral(":/icons/password.svg"), {16, 24, 32, 48, 64});
    return icon;
}

QIcon NewFolderIcon() {
    static const QIcon icon = IconFromSvg(QStringLiteral(":/icons/newfolder.svg"), {16});
    return icon;
}

QIcon NoIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

XPFrame::XPFrame(QWidget* parent, const QString& objectName, const QString& caption, QColor border)
    : QWidget(parent), caption_(caption), border_(border) {
    setObjectName(objectName);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
}

void XPFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int top = metrics.height() / 2;
    const QRectF box = QRectF(rect()).adjusted(0.5, top + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, kBackground);
    painter.setPen(QPen(border_, 1));
    painter.drawPath(path);
    if (!caption_.isEmpty()) {
        const int left = kRadius;
        const QRect text(left, 0, metrics.horizontalAdvance(caption_) + 6, metrics.height());
        painter.fillRect(text, kBackground);
        painter.setPen(border_);
        painter.drawText(text, Qt::AlignCenter, caption_);
    }
}

}  // namespace hn::ui
