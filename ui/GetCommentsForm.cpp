/*
 * A fixed dialog with one comment field, centred and closed only through Leave. Close checks that
 * the typed text can be stored; it keeps the text and leaves only when it can, otherwise it shows
 * the reason and returns the focus to the field.
 */
#include "ui/GetCommentsForm.h"

#include "catalogue/folder_table.h"
#include "ui/shell.h"

namespace hn::ui {

GetCommentsForm::GetCommentsForm(QWidget* parent)
    : FixedDialog(parent, {}, 3864, 1812, Exit::OnlyByLeave, Place::Centred) {
    setObjectName(QStringLiteral("GetCommentsForm"));
    setWindowTitle(QStringLiteral("Enter Folder Comments"));
    setAccessibleName(windowTitle());
    setWindowIcon(NoIcon());

    XPFrame201 = new XPFrame(this, QStringLiteral("XPFrame201"), QStringLiteral("Comments"));
    PlaceTw(XPFrame201, 120, 120, 3612, 1092);
    Label1 = MakeLabel(XPFrame201, QStringLiteral("Label1"), QStringLiteral("Enter Comments"), 120,
                       240, 1572, 252);
    Label1->setAutoFillBackground(true);  // opaque, RGB(224,224,224)
    XPText201 = MakeTextField(XPFrame201, QStringLiteral("XPText201"));
    PlaceTw(XPText201, 120, 480, 3252, 288);
    XPButton201 = MakeButton(this, QStringLiteral("XPButton201"), QStringLiteral("Close"));
    PlaceTw(XPButton201, 1320, 1320, 1212, 372);

    Label1->setBuddy(XPText201);
    setTabOrder(XPText201, XPButton201);
    XPText201->setFocus();
    connect(XPButton201, &QPushButton::clicked, this, &GetCommentsForm::CloseClicked);
}

void GetCommentsForm::CloseClicked() {
    const std::string comment = TextFromQt(XPText201->text());
    // A comment the data file cannot hold is refused here, before anything uses it.
    if (const hn::Result storable = hn::CheckStorable(comment, "The comment"); !storable) {
        ShowMessage(this, TextToQt(storable.reason()));
        XPText201->setFocus();
        return;
    }
    // Set before Leave, so NewComment() holds it when exec() returns.
    newComment_ = comment;
    Leave();
}

}  // namespace hn::ui
