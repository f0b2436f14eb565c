/*
 * Registers a factory with Qt's accessibility layer. It gives Password_Form a dialog role,
 * MainForm a window role and DriveList an AccessibleDriveList interface. For any other class it
 * returns nullptr, so Qt's usual interface is used. InstallAccessibleRoles registers the factory
 * once per process, however often the windows call it.
 */
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace hn::ui {
namespace {

// A combo box named by its accessible name; its value is the current text, its one child the
// list that drops down.
class AccessibleDriveList : public QAccessibleWidget {
public:
    explicit AccessibleDriveList(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ComboBox) {}

    // childCount, child and indexOfChild agree on one child at index 0, the drop-down view; any
    // other index or object gives nullptr or -1.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == Combo()->view() ? 0 : -1;
    }
    // Only Value is replaced; the name and the other texts come from QAccessibleWidget, which uses
    // the accessible name.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return QStringList(showMenuAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Both the show-menu and the press action open the list.
        if (action == showMenuAction() || action == pressAction()) {
            Combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Roles(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Plain top-level widgets would be announced as "filler".
    if (className == QLatin1String("hn::ui::Password_Form")) {
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    if (className == QLatin1String("hn::ui::MainForm")) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (className == QLatin1String("hn::ui::DriveList")) return new AccessibleDriveList(widget);
    return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
    // A function-local static is initialised only once, even with concurrent first calls, so the
    // factory is never installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(Roles);
        return true;
    }();
    (void)installed;
}

}  // namespace hn::ui
