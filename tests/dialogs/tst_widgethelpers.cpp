/*
 * Tests the widget helpers the dialogs share: converting dialog units to pixels, the four-part
 * IpAddressEdit, placing mnemonics in texts, and the test hooks of MessageDialog and FileDialog.
 * The typing tests build a real window, wait for it to be exposed and send each key to whichever
 * widget has the focus, so they check how focus moves between parts as well as the text read back.
 * MessageDialog and FileDialog are driven through static hooks that keep their state between
 * calls, so each test resets that state before it ends. initTestCase loads English once for the
 * whole class.
 */
#include "dialogs/DialogUnits.h"
#include "dialogs/FileDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/MnemonicText.h"
#include "lang/LanguageTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

class TestWidgetHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogUnitsTouchingRectsStayTouching();
    void dialogUnitsFollowTheFont();

    void ipSetTextReadsBack_data();
    void ipSetTextReadsBack();
    void ipAddressIsHostOrder();
    void ipTypingMovesThroughParts_data();
    void ipTypingMovesThroughParts();
    void ipIsOneTabStop();
    void ipPartAbove255IsMarked_data();
    void ipPartAbove255IsMarked();

    void mnemonicText_data();
    void mnemonicText();

    void messageHandlerReceivesCaptionAndText();
    void fileDialogAnswersInQueueOrder();
    void saveAsksBeforeReplacing_data();
    void saveAsksBeforeReplacing();
};

void TestWidgetHelpers::initTestCase()
{
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

// Controls laid side by side in dialog units must not overlap or leave gaps
// after rounding, whatever the font.
void TestWidgetHelpers::dialogUnitsTouchingRectsStayTouching()
{
    // For 40 positions, a 7×5 rect and a rect starting 7 and 5 units further on must share an edge
    // after rounding. QRect's right() is left + width − 1, so left.right() + 1 must equal
    // right.left(). At x = 3 this compares the rect at (3,3) sized 7×5 with one starting at
    // (10,8).
    const DialogUnits units(DialogUnits::DialogFont());
    for (int x = 0; x < 40; ++x) {
        const QRect left = units.ToPixels(x, x, 7, 5);
        const QRect right = units.ToPixels(x + 7, x + 5, 3, 3);
        QCOMPARE(left.right() + 1, right.left());
        QCOMPARE(left.bottom() + 1, right.top());
    }
}

void TestWidgetHelpers::dialogUnitsFollowTheFont()
{
    // The two fonts differ only in pixel size, 10 and 20, so any change in the base units comes
    // from the size.
    QFont small = DialogUnits::DialogFont();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const DialogUnits smallUnits(small);
    const DialogUnits largeUnits(large);
    QVERIFY(largeUnits.baseX() > smallUnits.baseX());
    QVERIFY(largeUnits.baseY() > smallUnits.baseY());
    // 4 horizontal units make one baseX and 8 vertical units one baseY. The second check follows
    // the integer formula: with a baseX of 8, 186 units are 186 × 8 / 4 = 372 pixels.
    QCOMPARE(largeUnits.ToPixels(4, 8), QSize(largeUnits.baseX(), largeUnits.baseY()));
    QCOMPARE(largeUnits.ToPixels(186, 113), QSize(186 * largeUnits.baseX() / 4, 113 * largeUnits.baseY() / 8));
}

void TestWidgetHelpers::ipSetTextReadsBack_data()
{
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");

    QTest::newRow("ordinary address") << "192.168.1.1"
                                      << "192.168.1.1" << false;
    QTest::newRow("all zeros is not blank") << "0.0.0.0"
                                            << "0.0.0.0" << false;
    QTest::newRow("empty text is blank") << ""
                                         << "0.0.0.0" << true;
    QTest::newRow("parts above 255 read 255") << "300.1.2.999"
                                              << "255.1.2.255" << false;
    QTest::newRow("missing parts read 0") << "10.1"
                                          << "10.1.0.0" << false;
    QTest::newRow("a host name fills nothing") << "router.lan"
                                               << "0.0.0.0" << true;
}

void TestWidgetHelpers::ipSetTextReadsBack()
{
    QFETCH(QString, dotted);
    QFETCH(QString, text);
    QFETCH(bool, blank);

    IpAddressEdit edit;
    edit.SetText(dotted);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.IsBlank(), blank);
}

void TestWidgetHelpers::ipAddressIsHostOrder()
{
    IpAddressEdit edit;
    QCOMPARE(edit.Address(), 0u);
    edit.SetText(QStringLiteral("192.168.1.5"));
    QCOMPARE(edit.Address(), 0xC0A80105u);
    edit.SetAddress(0x0A000201u);
    QCOMPARE(edit.Text(), QStringLiteral("10.0.2.1"));
    edit.Part(2)->clear();
    QCOMPARE(edit.Address(), 0x0A000001u);
    edit.Clear();
    QVERIFY(edit.IsBlank());
}

void TestWidgetHelpers::ipTypingMovesThroughParts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    // Typing moves on to the next part after a dot or after three digits, so 192168001005 fills
    // 192, 168, 001 and 005, which read back as 1 and 5. A dot in an empty part is ignored,
    // letters are dropped, and three digits above 255 clamp while the other parts stay 0.
    QTest::newRow("dots move on") << "10.1.2.3"
                                  << "10.1.2.3";
    QTest::newRow("three digits move on") << "192168001005"
                                          << "192.168.1.5";
    QTest::newRow("a dot after a filled part is not doubled") << "192.168.1.5"
                                                              << "192.168.1.5";
    QTest::newRow("a dot in an empty part stays") << ".10.20"
                                                  << "10.20.0.0";
    QTest::newRow("letters are refused") << "1a.b2"
                                         << "1.2.0.0";
    QTest::newRow("three digits above 255 clamp") << "999"
                                                  << "255.0.0.0";
}

void TestWidgetHelpers::ipTypingMovesThroughParts()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);

    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    edit->setGeometry(0, 0, 150, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    // setFocus on the field must hand the focus to Part(0), and QTRY_VERIFY waits because this may
    // happen only once events are processed.
    QTRY_VERIFY(edit->Part(0)->hasFocus());
    // Each key goes to the current focus widget, so where a part hands the focus on decides which
    // part the next key lands in.
    for (const QChar c : typed)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QCOMPARE(edit->Text(), text);
}

void TestWidgetHelpers::ipIsOneTabStop()
{
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    auto* next = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    QTRY_VERIFY(edit->Part(0)->hasFocus());
    // One Tab from the first part leaves the whole field for the next line edit rather than going
    // to the second part.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(next->hasFocus());
}

void TestWidgetHelpers::ipPartAbove255IsMarked_data()
{
    QTest::addColumn<QString>("typed"); // into part 2, then focus leaves
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip"); // "" = not marked

    // SetText("1") leaves part 1 empty before typing. 256 and 999 read back as 255 but carry the
    // tool tip, while 255 and 99 are taken unmarked.
    QTest::newRow("255 is taken") << "255"
                                  << "1.255.0.0"
                                  << "";
    QTest::newRow("256 is refused") << "256"
                                    << "1.255.0.0"
                                    << "256 is not a valid entry. Please specify a value between 0 and 255.";
    QTest::newRow("999 is refused") << "999"
                                    << "1.255.0.0"
                                    << "999 is not a valid entry. Please specify a value between 0 and 255.";
    QTest::newRow("two digits are taken") << "99"
                                          << "1.99.0.0"
                                          << "";
}

// A refused number still reads 255, but the part says so until it is edited.
void TestWidgetHelpers::ipPartAbove255IsMarked()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    edit->setGeometry(0, 0, 150, 24);
    auto* next = new QLineEdit(&window);
    next->setGeometry(0, 30, 150, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->SetText(QStringLiteral("1"));
    edit->Part(1)->setFocus();
    QTRY_VERIFY(edit->Part(1)->hasFocus());
    QTest::keyClicks(edit->Part(1), typed);
    // Moving the focus to the other line edit ends the edit of part 1, and that is when the range
    // check runs.
    next->setFocus();
    QTRY_VERIFY(next->hasFocus());

    QCOMPARE(edit->Text(), text);
    QCOMPARE(edit->IsPartRefused(1), !toolTip.isEmpty());
    QCOMPARE(edit->Part(1)->toolTip(), toolTip);
    QVERIFY(!edit->IsPartRefused(0));
    if (!toolTip.isEmpty()) {
        // A refused part also gets a Base colour that differs from part 0's. One Backspace counts
        // as an edit and removes both the mark and the tool tip.
        QVERIFY(edit->Part(1)->palette().color(QPalette::Base) != edit->Part(0)->palette().color(QPalette::Base));
        edit->Part(1)->setFocus();
        QTest::keyClick(edit->Part(1), Qt::Key_Backspace);
        QVERIFY(!edit->IsPartRefused(1));
        QCOMPARE(edit->Part(1)->toolTip(), QString());
    }
}

void TestWidgetHelpers::mnemonicText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("plain");

    // Add puts the mark before the first word that starts with the letter, in either case, and
    // inside a word only when no word starts with it. Chinese text without that letter gets (&X)
    // appended, before a full-width colon if there is one, and a literal & is doubled so it is not
    // read as the mark.
    QTest::newRow("first letter") << "Password:"
                                  << "P"
                                  << "&Password:"
                                  << "Password";
    QTest::newRow("a later word's start") << "Dest Port Range:"
                                          << "R"
                                          << "Dest Port &Range:"
                                          << "Dest Port Range";
    QTest::newRow("lower-case word start") << "Load all"
                                           << "A"
                                           << "Load &all"
                                           << "Load all";
    QTest::newRow("inside a word when no word starts with it") << "Clear"
                                                               << "L"
                                                               << "C&lear"
                                                               << "Clear";
    QTest::newRow("Chinese, before the full-width colon")
        << QString::fromUtf8("密碼：") << "P" << QString::fromUtf8("密碼(&P)：") << QString::fromUtf8("密碼");
    QTest::newRow("Chinese with Latin letters")
        << QString::fromUtf8("IP 地址：") << "I" << QString::fromUtf8("&IP 地址：") << QString::fromUtf8("IP 地址");
    QTest::newRow("Chinese without a colon")
        << QString::fromUtf8("取消") << "C" << QString::fromUtf8("取消(&C)") << QString::fromUtf8("取消");
    QTest::newRow("a literal ampersand stays one") << "Save & exit"
                                                   << "X"
                                                   << "Save && e&xit"
                                                   << "Save & exit";
}

void TestWidgetHelpers::mnemonicText()
{
    QFETCH(QString, text);
    QFETCH(QString, letter);
    QFETCH(QString, marked);
    QFETCH(QString, plain);
    // Add must place the mark where Qt reads it as Alt plus the letter. PlainName must remove the
    // mark, the (&X) suffix and a trailing colon, and keep a literal & single.
    QCOMPARE(MnemonicText::Add(text, letter.at(0)), marked);
    QCOMPARE(QKeySequence::mnemonic(marked), QKeySequence(Qt::ALT | Qt::Key(letter.at(0).unicode())));
    QCOMPARE(MnemonicText::PlainName(marked), plain);
}

void TestWidgetHelpers::messageHandlerReceivesCaptionAndText()
{
    QStringList seen;
    // The handler receives the caption and the text in that order instead of a box being shown;
    // when no caption is given, the application name is used.
    MessageDialog::SetTestHandler([&seen](const QString& caption, const QString& text) { seen << caption << text; });
    MessageDialog::Show(nullptr, QStringLiteral("Hello"));
    MessageDialog::Show(nullptr, QStringLiteral("Body"), QStringLiteral("Title"), MessageDialog::Warning);
    // Reset to nullptr so that later calls do not reach a lambda holding a reference to a list
    // that no longer exists.
    MessageDialog::SetTestHandler(nullptr);
    QCOMPARE(seen,
             QStringList({QCoreApplication::applicationName(), QStringLiteral("Hello"), QStringLiteral("Title"),
                          QStringLiteral("Body")}));
}

void TestWidgetHelpers::fileDialogAnswersInQueueOrder()
{
    // Queued names are answered first in, first out, by open and save calls alike: a.csv goes to
    // the open call and the queued empty name to the save call. ClearNextFileNames then drops
    // b.csv, so the last call finds the queue empty.
    FileDialog::SetNextFileName(QStringLiteral("/tmp/a.csv"));
    FileDialog::SetNextFileName(QString());
    FileDialog::SetNextFileName(QStringLiteral("/tmp/b.csv"));
    QCOMPARE(FileDialog::GetOpenFileName(nullptr), QStringLiteral("/tmp/a.csv"));
    QCOMPARE(FileDialog::GetSaveFileName(nullptr), QString());
    FileDialog::ClearNextFileNames();
    // With the queue emptied, a real picker would open: answer it by closing
    // it from the event loop, so the test cannot hang.
    QTimer::singleShot(0, this, [] {
        if (QWidget* picker = QApplication::activeModalWidget())
            picker->close();
    });
    // With the queue empty, a real picker opens; the single-shot timer fires once the picker's
    // event loop runs and closes it without a choice, so the call returns an empty name.
    QCOMPARE(FileDialog::GetOpenFileName(nullptr), QString());
}

void TestWidgetHelpers::saveAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted");

    // Only an existing file raises the question; answering No leaves the picker unaccepted and
    // still shown.
    QTest::newRow("existing file, Yes replaces") << true << int(QMessageBox::Yes) << true;
    QTest::newRow("existing file, No keeps the picker open") << true << int(QMessageBox::No) << false;
    QTest::newRow("new file: no question") << false << int(QMessageBox::NoButton) << true;
}

// The save picker asks once before it replaces a file; the open picker never.
void TestWidgetHelpers::saveAsksBeforeReplacing()
{
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, accepted);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("table.csv"));
    // Creating an empty file is enough for the picker to see the path as an existing file.
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The picker made with true is the one under test. The one made with false only has to leave
    // DontConfirmOverwrite off, and it is destroyed at the end of its statement.
    const std::unique_ptr<QFileDialog> picker = FileDialog::CreatePicker(nullptr, true);
    QVERIFY(!FileDialog::CreatePicker(nullptr, false)->testOption(QFileDialog::DontConfirmOverwrite));
    picker->setDirectory(folder.path());
    picker->show();
    // Shown with the file selected so that accept() acts on this path.
    picker->selectFile(path);

    int questions = 0;
    // A zero-interval timer repeats on every pass of the event loop, including the loop the
    // question box runs inside accept(), where it counts the question and clicks the row's answer.
    // In the new-file row no box appears, so the NoButton answer is never used.
    QTimer answerer;
    answerer.setInterval(0);
    connect(&answerer, &QTimer::timeout, this, [&questions, answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++questions;
            box->button(QMessageBox::StandardButton(answer))->click();
        }
    });
    answerer.start();
    // QFileDialog narrows accept() to protected; it is QDialog's public slot.
    static_cast<QDialog*>(picker.get())->accept();
    answerer.stop();

    // There is exactly one question when the file exists. After No, the picker's result is not
    // Accepted and it stays visible.
    QCOMPARE(questions, exists ? 1 : 0);
    QCOMPARE(picker->result() == QDialog::Accepted, accepted);
    QCOMPARE(picker->isVisible(), !accepted);
}

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
