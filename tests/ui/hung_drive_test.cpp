// The main window over a drive that never answers: its rows show at once, the folders on other
// drives get their states, commands on them complete, and Close ends it without waiting. A window
// made ahead of time reads only the rows on screen before it shows.
#include <QTest>
#include <atomic>

#include "folders/folder_ops.h"
#include "tests/gate.h"
#include "tests/ui/ui_test_support.h"
#include "ui/MainForm.h"

using hn::test::ClickRow;
using hn::test::Gate;
using hn::test::RowWords;
using hn::test::UiSandbox;
using hn::test::WriteFile;
using hn::ui::MainForm;
namespace testing = hn::ui::testing;

namespace {

bool OnHungDrive(const std::string& path) { return path.find("HUNG-") != std::string::npos; }

// The disk's reader, calling `before` ahead of each read.
auto DiskReaderAfter(std::function<void(const std::string&)> before) {
    return [before] {
        auto disk = hn::DiskStates().reader();
        return std::function<hn::FolderState(const std::string&)>(
            [before, disk](const std::string& path) {
                before(path);
                return disk(path);
            });
    };
}

// The disk as it is, but every folder whose name starts with HUNG- lies on a drive that hangs.
hn::StateSource WithHungDrive(std::shared_ptr<Gate> gate) {
    return {[] {
                return std::function<std::string(const std::string&)>(
                    [](const std::string& path) { return OnHungDrive(path) ? "hung" : "local"; });
            },
            DiskReaderAfter([gate](const std::string& path) {
                if (OnHungDrive(path)) gate->Wait();
            })};
}

}  // namespace

class HungDriveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWindowStaysLive();
    void aWindowMadeAheadReadsOnceShown();
    void aCheckingRowGetsItsButtonsOnceRead();
};

void HungDriveTest::theWindowStaysLive() {
    UiSandbox box;
    auto gate = std::make_shared<Gate>();
    const std::string hidden = box.path("hidden");
    const std::string shown = box.path("shown");
    QVERIFY(hn::MakeHiddenFolder(hidden));
    QVERIFY(hn::MakeHiddenFolder(shown));
    QVERIFY(hn::MakeFolderVisible(shown));
    WriteFile(box.list.DataFile(), box.path("HUNG-one") + "\r\n\r\n" + hidden + "\r\n\r\n" + shown +
                                       "\r\n\r\n" + box.path("HUNG-two") + "\r\n\r\n" +
                                       box.path("gone") + "\r\n\r\n");
    {
        MainForm form(box.list, WithHungDrive(gate));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.model()->rowCount(), 5);
        QTRY_COMPARE(RowWords(form, 2), QStringLiteral("Invisible"));
        QTRY_COMPARE(RowWords(form, 3), QStringLiteral("Visible"));
        QTRY_COMPARE(RowWords(form, 5), QStringLiteral("Folder no longer exists"));
        for (int row : {1, 4}) QCOMPARE(RowWords(form, row), QStringLiteral("Checking"));

        // A command on a folder of the answering drive completes.
        ClickRow(form, 2);
        testing::setNextAnswer(true);
        QTest::mouseClick(form.XPButton203, Qt::LeftButton);
        QTRY_COMPARE(RowWords(form, 2), QStringLiteral("Visible"));
        QVERIFY(!hn::IsFolderHidden(hidden));

        // A row still "Checking" takes no command: its item buttons stay off.
        ClickRow(form, 1);
        QCOMPARE(form.SelectedRow(), 1);
        for (QPushButton* b :
             {form.XPButton203, form.XPButton207, form.XPButton204, form.XPButton206}) {
            QVERIFY(!b->isEnabled());
        }
        QCOMPARE(RowWords(form, 3), QStringLiteral("Visible"));

        QTest::mouseClick(form.XPButton2010, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }  // the window goes while its reads are still held
    QVERIFY(testing::unexpected().isEmpty());
    gate->Open();
}

void HungDriveTest::aWindowMadeAheadReadsOnceShown() {
    UiSandbox box;
    const std::string hidden = box.path("hidden");
    QVERIFY(hn::MakeHiddenFolder(hidden));
    std::string lines = hidden + "\r\n\r\n";
    constexpr int kRows = 300;  // far more than the view shows
    for (int i = 2; i <= kRows; ++i) lines += box.path("gone" + std::to_string(i)) + "\r\n\r\n";
    WriteFile(box.list.DataFile(), lines);
    auto reads = std::make_shared<std::atomic<int>>(0);
    const hn::StateSource counted{hn::DiskStates().drives,
                                  DiskReaderAfter([reads](const std::string&) { ++*reads; })};
    MainForm form(box.list, counted, MainForm::FirstRead::OnScreenUntilShown);
    form.Reload();  // as for a second password try
    QTest::qWait(50);
    QCOMPARE(form.model()->rowCount(), kRows);
    QCOMPARE(RowWords(form, 1), QStringLiteral("Invisible"));
    QCOMPARE(RowWords(form, kRows), QStringLiteral("Checking"));
    QVERIFY2(reads->load() < kRows / 2, std::to_string(reads->load()).c_str());
    form.ShowCentred();
    QTRY_COMPARE(RowWords(form, kRows), QStringLiteral("Folder no longer exists"));
    QCOMPARE(RowWords(form, 1), QStringLiteral("Invisible"));
}

void HungDriveTest::aCheckingRowGetsItsButtonsOnceRead() {
    UiSandbox box;
    auto gate = std::make_shared<Gate>();
    const std::string folder = box.path("HUNG-one");
    QVERIFY(hn::MakeHiddenFolder(folder));
    WriteFile(box.list.DataFile(), folder + "\r\n\r\n");
    MainForm form(box.list, WithHungDrive(gate));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ClickRow(form, 1);
    QVERIFY(!form.XPButton204->isEnabled());
    gate->Open();  // the drive answers: the clicked row is shown, and its buttons follow
    QTRY_VERIFY(form.XPButton204->isEnabled());
    QCOMPARE(RowWords(form, 1), QStringLiteral("Invisible"));
    QVERIFY(form.XPButton203->isEnabled() && form.XPButton207->isEnabled() &&
            form.XPButton206->isEnabled());
}

QTEST_MAIN(HungDriveTest)
#include "hung_drive_test.moc"
