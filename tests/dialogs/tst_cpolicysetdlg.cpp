/*
 * Drives the policy editor dialog through Qt Test. Each slot builds a CPolicySetDlg and opens it
 * with Edit, either for a new policy (null record) or for an existing PolicyRecord. It then finds
 * the controls by object name through Editor, types, picks or clicks, and checks what the dialog
 * shows, the exit code it returns and what it wrote into the record. init routes message boxes to
 * a handler that checks the caption and collects the text in messages, so a refused OK shows up as
 * one string there while the dialog stays visible. PendingAgainst links the results to
 * RouterConfig, and FromWireBytes and WireBytes build and read network-order addresses byte by
 * byte.
 */
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/MessageDialog.h"
#include "lang/LanguageTable.h"
#include "model/RouterConfig.h"
#include "tests/support/PendingPlan.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <array>
#include <cstring>

namespace {

// Message texts expected from the English language table; the portChecks and
// refusedOkStoresNothing rows compare the collected messages against them, so a change to the
// table's wording must be made here too.
const QString kRangeMessage = QStringLiteral("Please input Dest Port (0 ~ 65535)!");
const QString kOrderMessage = QStringLiteral("Please input Dest Port (Start =< End)!");

// The dialog's controls, found by name.
struct Editor
{
    // findChild returns null when no child has that name, so a renamed control makes a later
    // dereference crash instead of failing a check; these names must match the dialog's object
    // names.
    explicit Editor(CPolicySetDlg& dialog)
        : protocol(dialog.findChild<QComboBox*>(QStringLiteral("protocolList"))),
          wan(dialog.findChild<QComboBox*>(QStringLiteral("wanList"))),
          ip{dialog.findChild<IpAddressEdit*>(QStringLiteral("sourceAddress")),
             dialog.findChild<IpAddressEdit*>(QStringLiteral("sourceMask")),
             dialog.findChild<IpAddressEdit*>(QStringLiteral("destinationAddress")),
             dialog.findChild<IpAddressEdit*>(QStringLiteral("destinationMask"))},
          startPort(dialog.findChild<QLineEdit*>(QStringLiteral("startPort"))),
          endPort(dialog.findChild<QLineEdit*>(QStringLiteral("endPort"))),
          clear(dialog.findChild<QPushButton*>(QStringLiteral("clearButton"))),
          ok(dialog.findChild<QPushButton*>(QStringLiteral("okButton"))),
          cancel(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton")))
    {
    }
    QComboBox* protocol;
    QComboBox* wan;
    QList<IpAddressEdit*> ip; // source, source mask, destination, destination mask
    QLineEdit* startPort;
    QLineEdit* endPort;
    QPushButton* clear;
    QPushButton* ok;
    QPushButton* cancel;
};

// The four bytes of a network-order value, as they go on the wire.
QString WireBytes(uint32_t networkOrder)
{
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), &networkOrder, 4);
    return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// Lays the four parts out in memory in the order given, so the result is in network order on any
// host; each argument is cut to its low 8 bits by the uchar cast, so 256 would become 0.
uint32_t FromWireBytes(unsigned a, unsigned b, unsigned c, unsigned d)
{
    const std::array<unsigned char, 4> bytes{uchar(a), uchar(b), uchar(c), uchar(d)};
    uint32_t value = 0;
    std::memcpy(&value, bytes.data(), 4);
    return value;
}

// Whether the next apply writes `record` to a router that holds `held` at
// its index, or nothing there when `held` is null.
bool PendingAgainst(const PolicyRecord& record, const PolicyRecord* held = nullptr)
{
    // The router-side copy is set only when held is given, so a null held stands for a router with
    // nothing at that index.
    RouterConfig config{RouterConfig::NoDefaults{}};
    if (held)
        config.routerCopy.SetHeld(*held);
    config.AppendPolicy(std::make_unique<PolicyRecord>(record));
    // Pending is asked about record.index, so a held record only takes part in the comparison when
    // it sits at that same index.
    return Pending(config, record.index);
}

PolicyRecord FtpRecord()
{
    PolicyRecord record;
    record.index = 4;
    record.protocol = 2;
    record.srcAddr = FromWireBytes(10, 0, 0, 0);
    record.srcMask = FromWireBytes(255, 0, 0, 0);
    record.dstAddr = FromWireBytes(172, 16, 5, 1);
    record.dstMask = FromWireBytes(255, 255, 255, 255);
    record.portStart = 20;
    record.portEnd = 21;
    record.wan = 3;
    return record;
}

} // namespace

// Qt Test calls initTestCase once, then init before and cleanup after each slot, and runs each
// _data slot to feed rows to the slot of the same name.
class TestPolicyEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newPolicyOpensEmpty();
    void newPolicyOkCreatesRecord();
    void existingRecordShownAndEditedInPlace();
    void outOfRangeCodesLeaveNoSelection();
    void protocolRule_data();
    void protocolRule();
    void portChecks_data();
    void portChecks();
    void masks_data();
    void masks();
    void clearAndCancelResults_data();
    void clearAndCancelResults();
    void refusedOkStoresNothing_data();
    void refusedOkStoresNothing();
    void refusedOkCreatesNoRecord();
    void refusedAddressPartHoldsOkOnce_data();
    void refusedAddressPartHoldsOkOnce();

private:
    // Texts of the message boxes raised in the current slot, filled by the handler set in init and
    // emptied before each slot.
    QStringList messages;
};

void TestPolicyEditor::initTestCase()
{
    // Loads English once for all slots, since titles, button texts and messages are compared as
    // English strings.
    LanguageTable::Global().LoadLanguage(LanguageTable::English);
}

void TestPolicyEditor::init()
{
    messages.clear();
    // Replaces the real message box, so no modal box blocks the test; the lambda captures this,
    // which is why cleanup removes it after each slot.
    MessageDialog::SetTestHandler([this](const QString& caption, const QString& text) {
        QCOMPARE(caption, QCoreApplication::applicationName());
        messages << text;
    });
}

void TestPolicyEditor::cleanup()
{
    // Clears the handler so a message raised after the slot cannot reach a lambda holding this.
    MessageDialog::SetTestHandler(nullptr);
}

void TestPolicyEditor::newPolicyOpensEmpty()
{
    CPolicySetDlg dialog;
    // A null record with index 7 opens the dialog for a new policy 7; the title and group box
    // carry that number.
    dialog.Edit(nullptr, 7);
    dialog.show();
    const Editor editor(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Policy 7"));
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("Policy 7."));
    QCOMPARE(editor.protocol->currentText(), QStringLiteral("TCP"));
    QCOMPARE(editor.wan->currentText(), QStringLiteral("WAN 1"));
    for (const IpAddressEdit* field : editor.ip)
        QVERIFY(field->IsBlank());
    QCOMPARE(editor.startPort->text(), QString());
    QVERIFY(editor.startPort->isEnabled());
    QVERIFY(editor.endPort->isEnabled());
    QCOMPARE(editor.ok->text(), QStringLiteral("&OK"));
    QVERIFY(editor.ok->isDefault());
}

void TestPolicyEditor::newPolicyOkCreatesRecord()
{
    CPolicySetDlg dialog;
    dialog.Edit(nullptr, 7);
    dialog.show();
    // Return reaches the default OK button, so with untouched defaults the dialog accepts with
    // result 1 and raises no message.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), 1);
    QVERIFY(messages.isEmpty());
    // The record made on OK is handed over once: Record still points at it after the take, and a
    // second TakeNewRecord returns null.
    std::unique_ptr<PolicyRecord> created = dialog.TakeNewRecord();
    QVERIFY(created);
    QCOMPARE(dialog.Record(), created.get());
    QCOMPARE(created->index, 7);
    // A new record is pending against a router that holds nothing at its index.
    QVERIFY(PendingAgainst(*created));
    // The stored protocol 0 and WAN 1 match the shown TCP and WAN 1 defaults; the empty port
    // fields and blank addresses store 0.
    QCOMPARE(created->protocol, 0);
    QCOMPARE(created->wan, uint16_t(1));
    QCOMPARE(created->portStart, uint16_t(0));
    QCOMPARE(created->portEnd, uint16_t(0));
    QCOMPARE(created->srcAddr, 0u);
    QCOMPARE(created->srcMask, 0u);
    QVERIFY(!dialog.TakeNewRecord());
}

// An FTP record with ports 20-21 shows the fixed 21-21, and OK without any
// change leaves nothing to send to a router that holds it. OK also clears the
// mark of fields a file load could not keep: every field now holds what the
// dialog shows, so a router without it gets it at the next apply.
void TestPolicyEditor::existingRecordShownAndEditedInPlace()
{
    // A nonzero fieldFaults and a stored line are set so the test can check that OK clears both.
    PolicyRecord record = FtpRecord();
    record.fieldFaults = 0x40;
    record.lineAsWritten = std::make_shared<const std::string>("2,10.0.0.0,255.0.0.0,20,21,3,172.16.5,255.255.255.255");
    CPolicySetDlg dialog;
    // Editing an existing record writes into it in place: Record returns the caller's address and
    // there is no new record to take.
    dialog.Edit(&record, 4);
    dialog.show();
    const Editor editor(dialog);
    QCOMPARE(editor.protocol->currentText(), QStringLiteral("FTP"));
    QCOMPARE(editor.wan->currentText(), QStringLiteral("WAN 3"));
    QCOMPARE(editor.ip[0]->Text(), QStringLiteral("10.0.0.0"));
    QCOMPARE(editor.ip[1]->Text(), QStringLiteral("255.0.0.0"));
    QCOMPARE(editor.ip[2]->Text(), QStringLiteral("172.16.5.1"));
    QCOMPARE(editor.ip[3]->Text(), QStringLiteral("255.255.255.255"));
    // FTP fixes its port at 21, so the stored 20-21 is shown as 21 and the port fields are
    // disabled.
    QCOMPARE(editor.startPort->text(), QStringLiteral("21"));
    QVERIFY(!editor.startPort->isEnabled());

    editor.ok->click();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.Record(), &record);
    QVERIFY(!dialog.TakeNewRecord());
    const PolicyRecord before = FtpRecord();
    // The held copy still has ports 20-21 while the record now has 21-21, and nothing is expected
    // to be pending; against an empty router the record is pending.
    QVERIFY(!PendingAgainst(record, &before));
    QVERIFY(PendingAgainst(record));
    QCOMPARE(record.fieldFaults, uint16_t{0});
    QVERIFY(!record.lineAsWritten);
    QCOMPARE(record.portStart, uint16_t(21));
    QCOMPARE(record.portEnd, uint16_t(21));
    QCOMPARE(record.srcAddr, before.srcAddr);
    QCOMPARE(record.srcMask, before.srcMask);
    QCOMPARE(record.dstAddr, before.dstAddr);
    QCOMPARE(record.dstMask, before.dstMask);
    QCOMPARE(record.wan, before.wan);
    QCOMPARE(record.index, before.index);
}

void TestPolicyEditor::outOfRangeCodesLeaveNoSelection()
{
    PolicyRecord record = FtpRecord();
    // Protocol 12 and WAN 65535 match no list entry, so both combos show no selection (index -1).
    record.protocol = 12;
    record.wan = 65535;
    CPolicySetDlg dialog;
    dialog.Edit(&record, 0);
    dialog.show();
    const Editor editor(dialog);
    QCOMPARE(editor.protocol->currentIndex(), -1);
    QCOMPARE(editor.wan->currentIndex(), -1);
    QCOMPARE(editor.startPort->text(), QString());
    QVERIFY(!editor.startPort->isEnabled());
    // OK stores the combo state as it is: protocol -1 for no selection, WAN 0, and port 0 from the
    // empty field.
    editor.ok->click();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(record.protocol, -1);
    QCOMPARE(record.wan, uint16_t(0));
    QCOMPARE(record.portStart, uint16_t(0));
}

// Starting from TCP with the user's ports 1000-2000, walk through the
// protocols and check the port fields after the last one.
void TestPolicyEditor::protocolRule_data()
{
    // choices are protocol names picked one after another; start, end and enabled are the expected
    // port fields after the last pick.
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("UDP keeps typed ports") << QStringList{"UDP"} << "1000"
                                           << "2000" << true;
    QTest::newRow("TCP/UDP keeps typed ports") << QStringList{"TCP/UDP"} << "1000"
                                               << "2000" << true;
    QTest::newRow("FTP") << QStringList{"FTP"} << "21"
                         << "21" << false;
    QTest::newRow("TFTP") << QStringList{"TFTP"} << "69"
                          << "69" << false;
    QTest::newRow("HTTP") << QStringList{"HTTP"} << "80"
                          << "80" << false;
    QTest::newRow("SMTP") << QStringList{"SMTP"} << "25"
                          << "25" << false;
    QTest::newRow("POP3") << QStringList{"POP3"} << "110"
                          << "110" << false;
    // ALL fills in the whole port range 0-65535 and locks the fields.
    QTest::newRow("ALL") << QStringList{"ALL"} << "0"
                         << "65535" << false;
    QTest::newRow("ICMP empties") << QStringList{"ICMP"} << ""
                                  << "" << false;
    // Going back to TCP enables the fields again but keeps the fixed ports the previous protocol
    // left.
    QTest::newRow("back to TCP keeps HTTP ports") << QStringList{"HTTP", "TCP"} << "80"
                                                  << "80" << true;
    // ICMP empties the fields, and a later UDP does not bring back the typed 1000-2000.
    QTest::newRow("ICMP then UDP stays empty") << QStringList{"ICMP", "UDP"} << ""
                                               << "" << true;
}

void TestPolicyEditor::protocolRule()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, enabled);

    CPolicySetDlg dialog;
    // No Edit call: the dialog is used in its initial state, and an accepted OK still leaves a
    // Record to read.
    dialog.show();
    const Editor editor(dialog);
    editor.startPort->setText(QStringLiteral("1000"));
    editor.endPort->setText(QStringLiteral("2000"));
    // setCurrentIndex emits the combo's index-change signal, so the dialog reacts to each pick in
    // order, as it would to a user's choice.
    for (const QString& choice : choices)
        editor.protocol->setCurrentIndex(editor.protocol->findText(choice));
    QCOMPARE(editor.startPort->text(), start);
    QCOMPARE(editor.endPort->text(), end);
    QCOMPARE(editor.startPort->isEnabled(), enabled);
    QCOMPARE(editor.endPort->isEnabled(), enabled);

    editor.ok->click();
    QCOMPARE(dialog.result(), 1);
    // The stored protocol is the combo index; empty port texts compare as 0 because
    // QString::toUInt of an empty string is 0.
    QCOMPARE(dialog.Record()->protocol, editor.protocol->currentIndex());
    QCOMPARE(dialog.Record()->portStart, uint16_t(start.toUInt()));
    QCOMPARE(dialog.Record()->portEnd, uint16_t(end.toUInt()));
}

void TestPolicyEditor::portChecks_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<int>("storedStart");
    QTest::addColumn<int>("storedEnd");

    QTest::newRow("empty fields are 0") << ""
                                        << ""
                                        << "" << 0 << 0;
    QTest::newRow("whole range") << "0"
                                 << "65535"
                                 << "" << 0 << 65535;
    // Port text is read by its leading number: 80abc stores 80, and " +443x" stores 443 past the
    // leading blank and plus sign.
    QTest::newRow("digits then letters") << "80abc"
                                         << " +443x"
                                         << "" << 80 << 443;
    QTest::newRow("equal ends") << "500"
                                << "500"
                                << "" << 500 << 500;
    QTest::newRow("start above range") << "65536"
                                       << "70000" << kRangeMessage << 0 << 0;
    QTest::newRow("negative start") << "-1"
                                    << "10" << kRangeMessage << 0 << 0;
    // A number too large for 32 bits is still refused as out of range, not wrapped into it.
    QTest::newRow("start beyond 32 bits") << "99999999999"
                                          << "1" << kRangeMessage << 0 << 0;
    QTest::newRow("end above range") << "10"
                                     << "65536" << kRangeMessage << 0 << 0;
    // 100 to 99 passes the range check and fails only the order check.
    QTest::newRow("end below start") << "100"
                                     << "99" << kOrderMessage << 0 << 0;
}

void TestPolicyEditor::portChecks()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(int, storedStart);
    QFETCH(int, storedEnd);

    CPolicySetDlg dialog;
    dialog.Edit(nullptr, 3);
    dialog.show();
    const Editor editor(dialog);
    editor.startPort->setText(start);
    editor.endPort->setText(end);
    editor.ok->click();

    // A refused OK raises exactly one message, keeps the dialog open and leaves the typed text as
    // it was; an accepted one raises none.
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dialog.isVisible(), !message.isEmpty());
    QCOMPARE(editor.startPort->text(), start);
    // A refused OK creates no record for the new policy.
    QCOMPARE(dialog.Record() != nullptr, message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(dialog.result(), 1);
        QCOMPARE(int(dialog.Record()->portStart), storedStart);
        QCOMPARE(int(dialog.Record()->portEnd), storedEnd);
    }
}

void TestPolicyEditor::masks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("storedAddress");
    QTest::addColumn<QString>("storedMask");

    QTest::newRow("host with blank mask") << "192.168.1.5"
                                          << ""
                                          << "192.168.1.5"
                                          << "255.255.255.255";
    QTest::newRow("host with zero mask") << "192.168.1.5"
                                         << "0.0.0.0"
                                         << "192.168.1.5"
                                         << "255.255.255.255";
    QTest::newRow("network with mask") << "10.1.0.0"
                                       << "255.255.0.0"
                                       << "10.1.0.0"
                                       << "255.255.0.0";
    QTest::newRow("any address keeps zero mask") << "0.0.0.0"
                                                 << "0.0.0.0"
                                                 << "0.0.0.0"
                                                 << "0.0.0.0";
    QTest::newRow("blank address keeps a mask") << ""
                                                << "255.0.0.0"
                                                << "0.0.0.0"
                                                << "255.0.0.0";
}

// Source and destination follow the same rule; addresses are stored in
// network order (the first part is the first byte).
void TestPolicyEditor::masks()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, storedAddress);
    QFETCH(QString, storedMask);

    PolicyRecord record = FtpRecord();
    CPolicySetDlg dialog;
    dialog.Edit(&record, 0);
    dialog.show();
    const Editor editor(dialog);
    // Fills both address/mask pairs with the same row, so one run checks source and destination.
    for (int pair : {0, 2}) {
        editor.ip[pair]->SetText(address);
        editor.ip[pair + 1]->SetText(mask);
    }
    editor.ok->click();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(WireBytes(record.srcAddr), storedAddress);
    QCOMPARE(WireBytes(record.srcMask), storedMask);
    QCOMPARE(WireBytes(record.dstAddr), storedAddress);
    QCOMPARE(WireBytes(record.dstMask), storedMask);
}

void TestPolicyEditor::clearAndCancelResults_data()
{
    // way picks the exit (0 Clear, 1 Cancel button, 2 Escape, 3 close box); result is the exec
    // code, 3 for Clear and 2 for the other three.
    QTest::addColumn<bool>("withRecord");
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("result");

    QTest::newRow("Clear without a policy") << false << 0 << 3;
    QTest::newRow("Clear with a policy") << true << 0 << 3;
    QTest::newRow("Cancel button") << true << 1 << 2;
    QTest::newRow("Escape") << true << 2 << 2;
    QTest::newRow("close box") << false << 3 << 2;
}

// Clear and Cancel end at once and leave the record as it was.
void TestPolicyEditor::clearAndCancelResults()
{
    QFETCH(bool, withRecord);
    QFETCH(int, way);
    QFETCH(int, result);

    PolicyRecord record = FtpRecord();
    CPolicySetDlg dialog;
    dialog.Edit(withRecord ? &record : nullptr, 0);
    // exec blocks in its own event loop, so the edits and the exit are queued on a zero timer that
    // fires once that loop runs.
    QTimer::singleShot(0, &dialog, [&dialog, way] {
        const Editor editor(dialog);
        // Protocol and start port are changed first, so an exit that wrote back would show in the
        // record.
        editor.protocol->setCurrentIndex(0);
        editor.startPort->setText(QStringLiteral("1"));
        if (way == 0)
            editor.clear->click();
        else if (way == 1)
            editor.cancel->click();
        else if (way == 2)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    QCOMPARE(dialog.exec(), result);
    QVERIFY(messages.isEmpty());
    // With a record the dialog still points at it, and protocol 2 with nothing pending shows the
    // edits were dropped; without one, no record is created.
    QCOMPARE(dialog.Record(), withRecord ? &record : nullptr);
    QCOMPARE(record.protocol, 2);
    const PolicyRecord held = FtpRecord();
    QVERIFY(!PendingAgainst(record, &held));
}

void TestPolicyEditor::refusedOkStoresNothing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");

    QTest::newRow("end below start") << "500"
                                     << "100" << kOrderMessage;
    QTest::newRow("start out of range") << "70000"
                                        << "100" << kRangeMessage;
    QTest::newRow("end out of range") << "500"
                                      << "-1" << kRangeMessage;
}

// Policy 1 (TCP, ports 443-443) gets new values in every field and a port
// pair that is refused; after OK and Cancel the record is exactly as it was.
void TestPolicyEditor::refusedOkStoresNothing()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);

    // Policy 1 as TCP 443-443, copied into before so the checks compare against the record as it
    // stood before the dialog opened.
    PolicyRecord record = FtpRecord();
    record.index = 1;
    record.protocol = 0;
    record.portStart = 443;
    record.portEnd = 443;
    const PolicyRecord before = record;
    CPolicySetDlg dialog;
    dialog.Edit(&record, 1);
    dialog.show();
    const Editor editor(dialog);
    editor.protocol->setCurrentIndex(1);
    editor.wan->setCurrentIndex(0);
    editor.ip[0]->SetText(QStringLiteral("192.168.9.9"));
    editor.ip[3]->SetText(QStringLiteral("255.255.0.0"));
    editor.startPort->setText(start);
    editor.endPort->setText(end);
    editor.ok->click();
    // The refused OK raises one message and keeps the dialog open, so the Cancel that follows is
    // what closes it with 2.
    QCOMPARE(messages, QStringList{message});
    QVERIFY(dialog.isVisible());
    editor.cancel->click();

    QCOMPARE(dialog.result(), 2);
    // Nothing pending against the saved copy shows that no field reached the record, not only the
    // ports.
    QVERIFY(!PendingAgainst(record, &before));
    QCOMPARE(record.protocol, before.protocol);
    QCOMPARE(record.wan, before.wan);
    QCOMPARE(record.srcAddr, before.srcAddr);
    QCOMPARE(record.srcMask, before.srcMask);
    QCOMPARE(record.dstAddr, before.dstAddr);
    QCOMPARE(record.dstMask, before.dstMask);
    QCOMPARE(record.portStart, uint16_t(443));
    QCOMPARE(record.portEnd, uint16_t(443));
}

// A new policy gets its record only from an OK that passes; a Cancel after a
// refused OK leaves nothing behind (the sanitizer build's leak check covers
// the dialog's own cleanup).
void TestPolicyEditor::refusedOkCreatesNoRecord()
{
    // Runs twice with fresh dialogs: once recovering from the refused OK with valid ports, once
    // cancelling after it.
    for (bool finishWithOk : {true, false}) {
        CPolicySetDlg dialog;
        dialog.Edit(nullptr, 9);
        dialog.show();
        const Editor editor(dialog);
        // Start port 70000 is over 65535, so the first OK is refused and no record exists yet.
        editor.startPort->setText(QStringLiteral("70000"));
        editor.ok->click();
        QCOMPARE(messages.size(), 1);
        messages.clear();
        QCOMPARE(dialog.Record(), nullptr);

        if (finishWithOk) {
            editor.startPort->setText(QStringLiteral("7000"));
            editor.endPort->setText(QStringLiteral("7001"));
            editor.ok->click();
            QCOMPARE(dialog.result(), 1);
            std::unique_ptr<PolicyRecord> taken = dialog.TakeNewRecord();
            QVERIFY(taken);
            QCOMPARE(taken.get(), dialog.Record());
            QCOMPARE(taken->index, 9);
            QVERIFY(PendingAgainst(*taken));
            QCOMPARE(taken->portStart, uint16_t(7000));
            QCOMPARE(taken->portEnd, uint16_t(7001));
        } else {
            editor.cancel->click();
            QCOMPARE(dialog.result(), 2);
            // After the Cancel there is no record to take.
            QVERIFY(!dialog.TakeNewRecord());
        }
    }
}

void TestPolicyEditor::refusedAddressPartHoldsOkOnce_data()
{
    QTest::addColumn<int>("field");    // position in Editor::ip
    QTest::addColumn<bool>("byEnter"); // Enter in the part, else a click on OK

    QTest::newRow("source, Enter") << 0 << true;
    QTest::newRow("destination mask, OK clicked") << 3 << false;
}

// Enter right after "300" must not store the 255 unseen: the first OK stays
// on the marked part and stores nothing; the next one takes 255.
void TestPolicyEditor::refusedAddressPartHoldsOkOnce()
{
    QFETCH(int, field);
    QFETCH(bool, byEnter);

    CPolicySetDlg dialog;
    dialog.Edit(nullptr, 4);
    dialog.show();
    // Waits for the window to become active, so setFocus and the key clicks reach the part and the
    // focusWidget checks hold.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const Editor editor(dialog);
    // Part(1) is the second dotted part of the chosen address field.
    QLineEdit* part = editor.ip[field]->Part(1);
    part->setFocus();
    // Typing 30 and then 0 makes 300, over the 255 a part can hold; the second pressOk shows that
    // 255 is what the part then holds.
    QTest::keyClicks(part, QStringLiteral("30"));
    QTest::keyClick(part, Qt::Key_0);
    // The third digit refuses the number and moves on to the next part.
    const auto pressOk = [&] {
        // Return goes to whatever has focus at that moment, so the first press comes from the part
        // after the refused one.
        if (byEnter)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            QTest::mouseClick(editor.ok, Qt::LeftButton);
    };
    pressOk();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.Record(), nullptr);
    // The first OK puts focus back on the refused part and leaves its mark set.
    QCOMPARE(QApplication::focusWidget(), part);
    QVERIFY(editor.ip[field]->IsPartRefused(1));

    pressOk();
    QCOMPARE(dialog.result(), 1);
    QVERIFY(dialog.Record());
    // The second OK accepts the 255 now in the part; the other parts are blank and read as 0.
    QCOMPARE(editor.ip[field]->Text(), QStringLiteral("0.255.0.0"));
    QVERIFY(messages.isEmpty());
}

// QTEST_MAIN creates the QApplication that the widgets need and runs the private slots; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPolicyEditor)
#include "tst_cpolicysetdlg.moc"
