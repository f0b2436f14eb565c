#include "ui/look.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QRawFont>
#include <QScreen>
#include <cmath>

#include "ui/caption_fit.h"
#include "ui/focus_mark.h"
#include "ui/icon_source.h"

namespace hn::ui {

int Tw(int twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

void PlaceTw(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(Tw(left), Tw(top), Tw(width), Tw(height));
}

namespace {

// The last sans faces of every chain: Windows' own, then a Linux host's, which are all that the
// toolkit sees under Wine.
const QStringList kLastSansFaces = {QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                                    QStringLiteral("Liberation Sans")};

// The named fonts may be missing or bitmap only (MS Sans Serif); then their successors, in turn.
// Without them Windows' font matcher may fall back to a serif face.
void SubstituteNamedFonts() {
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        QStringList{QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")} +
            kLastSansFaces);
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), kLastSansFaces);
    // The face of message boxes and of anything else left to the system's default.
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg"),
                               QStringList{QStringLiteral("Tahoma")} + kLastSansFaces);
    QFont::insertSubstitutions(QStringLiteral("MS Shell Dlg 2"),
                               QStringList{QStringLiteral("Tahoma")} + kLastSansFaces);
}

}  // namespace

void UseProgramFonts() {
    static const bool substituted = (SubstituteNamedFonts(), true);
    (void)substituted;
}

QFont NamedFont(const QString& family, int pointSize) {
    UseProgramFonts();
    // The named family when installed; otherwise a substitute, or the nearest sans serif.
    QFont font(family, pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QPalette ProgramPalette() {
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor greyText(96, 96, 96);  // 4.5:1 and more on the background and on white
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, black);
        palette.setColor(group, QPalette::Text, black);
        palette.setColor(group, QPalette::ButtonText, black);
        palette.setColor(group, QPalette::HighlightedText, black);
        palette.setColor(group, QPalette::PlaceholderText, greyText);
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText,
          QPalette::PlaceholderText}) {
        palette.setColor(QPalette::Disabled, role, greyText);
    }
    palette.setColor(QPalette::All, QPalette::Window, kBackground);
    palette.setColor(QPalette::All, QPalette::Button, kBackground);
    palette.setColor(QPalette::All, QPalette::Base, white);
    palette.setColor(QPalette::All, QPalette::AlternateBase, QColor(240, 240, 240));
    palette.setColor(QPalette::All, QPalette::Highlight, kSelection);
    palette.setColor(QPalette::All, QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::All, QPalette::ToolTipText, black);
    palette.setColor(QPalette::All, QPalette::BrightText, white);
    palette.setColor(QPalette::All, QPalette::Light, white);
    palette.setColor(QPalette::All, QPalette::Midlight, QColor(240, 240, 240));
    palette.setColor(QPalette::All, QPalette::Mid, QColor(160, 160, 160));
    palette.setColor(QPalette::All, QPalette::Dark, QColor(128, 128, 128));
    palette.setColor(QPalette::All, QPalette::Shadow, QColor(64, 64, 64));
    palette.setColor(QPalette::All, QPalette::Link, QColor(0, 0, 192));
    palette.setColor(QPalette::All, QPalette::LinkVisited, QColor(96, 0, 160));
    return palette;
}

void ApplyWindowLook(QWidget* window, int clientWidthTw, int clientHeightTw) {
    window->setPalette(ProgramPalette());
    window->setAutoFillBackground(true);
    window->setFont(NamedFont(QStringLiteral("MS Sans Serif"), 8));
    window->setFixedSize(Tw(clientWidthTw), Tw(clientHeightTw));
    ShowFocusMarks(window);
    FitCaptionsWhenPolished(window);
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

// Shows every character of a line edit as one fixed character. A style rather than a style
// sheet: a style sheet would take the field's colours from the desktop's theme again.
class MaskStyle : public QProxyStyle {
public:
    explicit MaskStyle(QChar mask) : mask_(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return mask_.unicode();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    QChar mask_;
};

// Light grey grid lines for the folder list.
class GridStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_Table_GridLineColor) return static_cast<int>(qRgb(192, 192, 192));
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The one button style: a light gradient face, a dark blue rounded border, grey when disabled.
class XPButton : public QPushButton {
public:
    XPButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool enabled = isEnabled();
        QLinearGradient face(box.topLeft(), box.bottomLeft());
        if (!enabled) {
            face.setColorAt(0, QColor(245, 244, 234));
            face.setColorAt(1, QColor(245, 244, 234));
        } else if (isDown()) {
            face.setColorAt(0, QColor(214, 214, 224));
            face.setColorAt(1, QColor(236, 236, 242));
        } else {
            face.setColorAt(0, QColor(255, 255, 255));
            face.setColorAt(0.6, QColor(240, 240, 244));
            face.setColorAt(1, QColor(214, 214, 224));
        }
        QColor border = enabled ? QColor(0, 60, 116) : QColor(201, 199, 186);
        if (enabled && underMouse()) border = QColor(248, 179, 48);
        painter.setPen(QPen(border, 1.0));  // the focus is marked over the button
        painter.setBrush(face);
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(enabled ? QColor(0, 0, 0) : QColor(161, 161, 146));
        if (!icon().isNull()) {
            // Inside the focus mark, which would otherwise lie over a small button's icon.
            const int room = std::max(0, std::min(width(), height()) - 2 * (1 + kFocusMarkWidth));
            const QSize size = iconSize().boundedTo(QSize(room, room));
            const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                               size);
            icon().paint(&painter, target, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
        }
        if (!text().isEmpty()) painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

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
    auto* button = new XPButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAttribute(Qt::WA_Hover);
    return button;
}

QLineEdit* MakeTextField(QWidget* parent, const QString& objectName) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    return field;
}

namespace {

// The field's own face when it has the mask's glyph; otherwise the first of its substitutes and
// the usual sans faces that has it, at the same size, so that no box stands in for the mask.
QFont FaceWithGlyph(const QFont& font, QChar mask) {
    if (QRawFont::fromFont(font).supportsCharacter(mask)) return font;
    for (const QString& family :
         QFont::substitutes(font.family()) +
             QStringList{QStringLiteral("Tahoma"), QStringLiteral("Arial")} + kLastSansFaces) {
        QFont other(font);
        other.setFamily(family);
        if (QFontInfo(other).family() == family &&
            QRawFont::fromFont(other).supportsCharacter(mask)) {
            return other;
        }
    }
    return font;
}

}  // namespace

void SetMask(QLineEdit* field, QChar mask) {
    field->setFont(FaceWithGlyph(field->font(), mask));
    auto* style = new MaskStyle(mask);
    style->setParent(field);
    field->setStyle(style);
    field->setEchoMode(QLineEdit::Password);
}

void UseListGrid(QAbstractItemView* view) {
    auto* style = new GridStyle;
    style->setParent(view);
    view->setStyle(style);
}

QIcon ProgramIcon() {
    static const QIcon icon = ResourceIcon("hidenooks");
    return icon;
}

void UseProgramIcon() {
    if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(ProgramIcon());
}

QIcon PasswordFormIcon() {
    static const QIcon icon = ResourceIcon("password");
    return icon;
}

QIcon NewFolderIcon() {
    static const QIcon icon = ResourceIcon("newfolder");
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
        // A light border (SetPassword's lilac) would make a faint caption: use the dark blue.
        painter.setPen(border_.lightness() > 128 ? kFrameBlue : border_);
        painter.drawText(text, Qt::AlignCenter, caption_);
    }
}

}  // namespace hn::ui
