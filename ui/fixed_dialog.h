#pragma once

#include <QDialog>

namespace hn::ui {

// A modal dialog of this program: fixed size with the common look, and Esc does nothing. One that
// must be left by its own button ignores every other attempt to close it until Leave(); one placed
// at the screen's centre is centred each time it is shown.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    enum class Exit { Anyway, OnlyByLeave };
    enum class Place { BySystem, Centred };

    FixedDialog(QWidget* parent, Qt::WindowFlags extraFlags, int clientWidthTw, int clientHeightTw,
                Exit exit, Place place);

protected:
    // Closes the dialog through its own button.
    void Leave();

    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Exit exit_;
    Place place_;
    bool leaving_ = false;
};

}  // namespace hn::ui
