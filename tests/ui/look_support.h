#pragma once

// What the tests of the windows' look share: contrast as WCAG measures it, a dark desktop palette,
// and every window of the program.
#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/FolderSelect.h"
#include "ui/GetCommentsForm.h"
#include "ui/MainForm.h"
#include "ui/Password_Form.h"
#include "ui/SetPassword.h"

namespace hn::test {

inline double Luminance(QColor colour) {
    const auto linear = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
           0.0722 * linear(colour.blue());
}

inline double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QPalette DarkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(240, 240, 240);
    for (const auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase,
                            QPalette::ToolTipBase, QPalette::Light, QPalette::Midlight}) {
        dark.setColor(QPalette::All, role, window);
    }
    dark.setColor(QPalette::All, QPalette::Base, base);
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
          QPalette::HighlightedText, QPalette::BrightText}) {
        dark.setColor(QPalette::All, role, text);
    }
    dark.setColor(QPalette::All, QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::All, QPalette::PlaceholderText, QColor(160, 160, 160));
    return dark;
}

// Sets the application's palette for one scope.
class AppPalette {
public:
    explicit AppPalette(const QPalette& palette) : previous_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    ~AppPalette() { QApplication::setPalette(previous_); }

private:
    QPalette previous_;
};

// Every window of the program, built on the sandbox, its fields filled; a missing folder makes a
// red row.
inline std::vector<std::unique_ptr<QWidget>> AllWindows(UiSandbox& box) {
    std::filesystem::create_directory(box.path("kept"));
    WriteFile(box.list.DataFile(),
              box.path("kept") + "\r\nhere\r\n" + box.path("gone") + "\r\nmissing\r\n");
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<ui::Password_Form>());
    windows.push_back(std::make_unique<ui::SetPassword>());
    windows.push_back(std::make_unique<ui::MainForm>(box.list));
    auto select = std::make_unique<ui::FolderSelect>(box.list);
    // Its volumes and folders are read in the background.
    if (!QTest::qWaitFor([&select] { return select->Settled(); }, 10000)) {
        qWarning("Select Folder did not finish reading");
    }
    windows.push_back(std::move(select));
    windows.push_back(std::make_unique<ui::GetCommentsForm>());
    for (const auto& window : windows) {
        for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
            field->setText(QStringLiteral("Letters"));
        }
    }
    return windows;
}

}  // namespace hn::test
