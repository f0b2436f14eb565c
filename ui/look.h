#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

// The look every window shares: twips geometry, the background, the rounded group frame, the
// button style, fonts and our own icons.
namespace hn::ui {

inline constexpr double kTwipsPerPixel = 15.0;  // logical pixels; Qt scales for high-DPI screens

// Twips to logical pixels.
int Tw(int twips);
// Places `widget` at (left, top) with size (width, height), all in twips.
void PlaceTw(QWidget* widget, int left, int top, int width, int height);

inline const QColor kBackground{224, 224, 224};
inline const QColor kFrameBlue{0, 0, 192};
inline const QColor kFrameLilac{128, 128, 255};
inline const QColor kMissingRed{192, 0, 0};
// A row whose state is not known yet: apart from black and red, and readable on white.
inline const QColor kCheckingGrey{96, 96, 96};
inline const QColor kSelection{198, 214, 248};

// Every colour role the windows use, in every group, so that no theme (a dark one included) can
// put its own text or field colours into the program's light windows.
QPalette ProgramPalette();

// Gives the fonts the windows name (MS Sans Serif, Tahoma, and the system's dialog face) their
// sans-serif successors. Made once, right after the application, before any window or message
// box; later calls do nothing.
void UseProgramFonts();
// The named font at its point size, or the nearest sans serif at that size when not installed.
QFont NamedFont(const QString& family, int pointSize);

// The program's palette, fixed client size in twips, and the window's font (MS Sans Serif 8).
void ApplyWindowLook(QWidget* window, int clientWidthTw, int clientHeightTw);
// Moves a top-level window to the centre of its screen.
void CentreOnScreen(QWidget* window);

// A label at its place in the layout; widened to its text when the substitute font is wider than
// the one the layout was drawn with, so no caption is cut off.
QLabel* MakeLabel(QWidget* parent, const QString& objectName, const QString& text, int left,
                  int top, int width, int height);

// A button of the program's one style; never a default button.
QPushButton* MakeButton(QWidget* parent, const QString& objectName, const QString& text);
// A single-line text field.
QLineEdit* MakeTextField(QWidget* parent, const QString& objectName);
// Shows every character of `field` as `mask`, drawn from a face that has it.
void SetMask(QLineEdit* field, QChar mask);
// The folder list's grid colour.
void UseListGrid(QAbstractItemView* view);

// Icons drawn by us, rendered from the SVG resources.
QIcon ProgramIcon();
// Makes ProgramIcon the icon of every window without one of its own (message boxes). Given after
// the password window is made: a window made while the program has an icon is first given that
// one too, and drawing it would be on the way to the window's first paint.
void UseProgramIcon();
QIcon PasswordFormIcon();
QIcon NewFolderIcon();
// A fully transparent icon, for windows that have none.
QIcon NoIcon();

// Rounded group frame: corner radius 20, with the window's border colour and caption.
class XPFrame : public QWidget {
    Q_OBJECT
public:
    XPFrame(QWidget* parent, const QString& objectName, const QString& caption,
            QColor border = kFrameBlue);
    QString caption() const { return caption_; }
    QColor borderColor() const { return border_; }
    static constexpr int kRadius = 20;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    QColor border_;
};

}  // namespace hn::ui
