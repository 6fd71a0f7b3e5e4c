#include "dialogs/DialogUnits.h"
#include "dialogs/FileDialog.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/MessageDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

class TestWidgetHelpers : public QObject
{
    Q_OBJECT
private slots:
    void dialogUnitsTouchingRectsStayTouching();
    void dialogUnitsFollowTheFont();

    void ipSetTextReadsBack_data();
    void ipSetTextReadsBack();
    void ipAddressIsHostOrder();
    void ipTypingMovesThroughParts_data();
    void ipTypingMovesThroughParts();
    void ipIsOneTabStop();

    void messageHandlerReceivesCaptionAndText();
    void fileDialogAnswersInQueueOrder();
};

// Controls laid side by side in dialog units must not overlap or leave gaps
// after rounding, whatever the font.
void TestWidgetHelpers::dialogUnitsTouchingRectsStayTouching()
{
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
    QFont small = DialogUnits::DialogFont();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const DialogUnits smallUnits(small);
    const DialogUnits largeUnits(large);
    QVERIFY(largeUnits.baseX() > smallUnits.baseX());
    QVERIFY(largeUnits.baseY() > smallUnits.baseY());
    QCOMPARE(largeUnits.ToPixels(4, 8), QSize(largeUnits.baseX(), largeUnits.baseY()));
    QCOMPARE(largeUnits.ToPixels(186, 113),
             QSize(186 * largeUnits.baseX() / 4, 113 * largeUnits.baseY() / 8));
}

void TestWidgetHelpers::ipSetTextReadsBack_data()
{
    QTest::addColumn<QString>("dotted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");

    QTest::newRow("ordinary address") << "192.168.1.1" << "192.168.1.1" << false;
    QTest::newRow("all zeros is not blank") << "0.0.0.0" << "0.0.0.0" << false;
    QTest::newRow("empty text is blank") << "" << "0.0.0.0" << true;
    QTest::newRow("parts above 255 read 255") << "300.1.2.999" << "255.1.2.255" << false;
    QTest::newRow("missing parts read 0") << "10.1" << "10.1.0.0" << false;
    QTest::newRow("a host name fills nothing") << "router.lan" << "0.0.0.0" << true;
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

    QTest::newRow("dots move on") << "10.1.2.3" << "10.1.2.3";
    QTest::newRow("three digits move on") << "192168001005" << "192.168.1.5";
    QTest::newRow("a dot after a filled part is not doubled") << "192.168.1.5" << "192.168.1.5";
    QTest::newRow("a dot in an empty part stays") << ".10.20" << "10.20.0.0";
    QTest::newRow("letters are refused") << "1a.b2" << "1.2.0.0";
    QTest::newRow("three digits above 255 clamp") << "999" << "255.0.0.0";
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
    QTRY_VERIFY(edit->Part(0)->hasFocus());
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
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(next->hasFocus());
}

void TestWidgetHelpers::messageHandlerReceivesCaptionAndText()
{
    QStringList seen;
    MessageDialog::SetTestHandler([&seen](const QString& caption, const QString& text) { seen << caption << text; });
    MessageDialog::Show(nullptr, QStringLiteral("Hello"));
    MessageDialog::Show(nullptr, QStringLiteral("Body"), QStringLiteral("Title"), MessageDialog::Warning);
    MessageDialog::SetTestHandler(nullptr);
    QCOMPARE(seen, QStringList({QCoreApplication::applicationName(), QStringLiteral("Hello"), QStringLiteral("Title"),
                                QStringLiteral("Body")}));
}

void TestWidgetHelpers::fileDialogAnswersInQueueOrder()
{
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
    QCOMPARE(FileDialog::GetOpenFileName(nullptr), QString());
}

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
