#include "dialogs/CPolicySetDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/MnemonicText.h"
#include "lang/UiText.h"
#include "model/TextConvert.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

namespace {

// The fixed ports of a protocol position; enabled = the user types them.
struct PortRule
{
    bool enabled;
    const char* start;
    const char* end;
};

PortRule PortRuleOf(int protocol)
{
    switch (protocol) {
    case 0:
    case 1:
    case 7: // TCP, UDP, TCP/UDP: the user's own ports
        return {true, nullptr, nullptr};
    case 2: return {false, "21", "21"};   // FTP
    case 3: return {false, "69", "69"};   // TFTP
    case 4: return {false, "80", "80"};   // HTTP
    case 5: return {false, "25", "25"};   // SMTP
    case 6: return {false, "110", "110"}; // POP3
    case 8: return {false, "0", "65535"}; // ALL
    default: return {false, "", ""};      // ICMP or no selection: no ports
    }
}

// The field shows host order (first part most significant); records keep
// network order.
uint32_t ToNetworkOrder(uint32_t hostOrder)
{
    return qToBigEndian(hostOrder);
}

uint32_t ToHostOrder(uint32_t networkOrder)
{
    return qFromBigEndian(networkOrder);
}

// A set address with no mask (blank or 0.0.0.0) means that single host.
uint32_t EffectiveMask(uint32_t fieldMask, uint32_t address)
{
    return (address != 0 && fieldMask == 0) ? 0xFFFFFFFFu : fieldMask;
}

int32_t ParsePort(const QLineEdit* field)
{
    return TextConvert::ParseDecimal(field->text().toStdString());
}

bool IsPortInRange(int32_t port)
{
    return port >= 0 && port <= 65535;
}

// A fixed text between two fields.
QLabel* MakeLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

CPolicySetDlg::CPolicySetDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(UiText::Format("Title_Policy", index));
    setFont(DialogUnits::DialogFont());
    CreateControls();
}

CPolicySetDlg::~CPolicySetDlg() = default;

void CPolicySetDlg::Edit(PolicyRecord* policy, int32_t policyIndex)
{
    record = policy;
    index = policyIndex;
    setWindowTitle(UiText::Format("Title_Policy", index));
}

std::unique_ptr<PolicyRecord> CPolicySetDlg::TakeNewRecord()
{
    return std::move(newRecord);
}

// Controls are created in tab order; the positions are dialog units. The
// labels share one left edge and reach up to their fields, leaving room for
// the "(&S)" a Chinese text gets for its Alt key.
void CPolicySetDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(321, 148));

    group = new QGroupBox(this);

    group->setObjectName(QStringLiteral("group"));
    units.Place(group, 7, 3, 307, 111);

    protocolLabel = new QLabel(this);

    protocolLabel->setObjectName(QStringLiteral("protocolLabel"));
    units.Place(protocolLabel, 12, 16, 60, 8);
    protocolList = new QComboBox(this);
    protocolList->setObjectName(QStringLiteral("protocolList"));
    protocolList->addItems({QStringLiteral("TCP"), QStringLiteral("UDP"), QStringLiteral("FTP"), QStringLiteral("TFTP"),
                            QStringLiteral("HTTP"), QStringLiteral("SMTP"), QStringLiteral("POP3"),
                            QStringLiteral("TCP/UDP"), QStringLiteral("ALL"), QStringLiteral("ICMP")});
    // The layout height includes the dropped list; the closed box is one row.
    units.Place(protocolList, 75, 15, 60, 12);

    sourceLabel = new QLabel(this);

    sourceLabel->setObjectName(QStringLiteral("sourceLabel"));
    units.Place(sourceLabel, 12, 36, 62, 8);
    sourceAddress = new IpAddressEdit(this);
    sourceAddress->setObjectName(QStringLiteral("sourceAddress"));
    units.Place(sourceAddress, 75, 34, 100, 15);
    units.Place(MakeLabel(QStringLiteral("/"), "sourceSlash", this), 179, 37, 8, 8);
    sourceMask = new IpAddressEdit(this);
    sourceMask->setObjectName(QStringLiteral("sourceMask"));
    units.Place(sourceMask, 191, 34, 100, 15);

    destinationLabel = new QLabel(this);

    destinationLabel->setObjectName(QStringLiteral("destinationLabel"));
    units.Place(destinationLabel, 12, 57, 62, 8);
    destinationAddress = new IpAddressEdit(this);
    destinationAddress->setObjectName(QStringLiteral("destinationAddress"));
    units.Place(destinationAddress, 75, 54, 100, 15);
    units.Place(MakeLabel(QStringLiteral("/"), "destinationSlash", this), 180, 58, 8, 8);
    destinationMask = new IpAddressEdit(this);
    destinationMask->setObjectName(QStringLiteral("destinationMask"));
    units.Place(destinationMask, 191, 54, 100, 15);

    portLabel = new QLabel(this);

    portLabel->setObjectName(QStringLiteral("portLabel"));
    units.Place(portLabel, 12, 78, 89, 8);
    startPort = new QLineEdit(this);
    startPort->setObjectName(QStringLiteral("startPort"));
    units.Place(startPort, 105, 75, 33, 14);
    units.Place(MakeLabel(QStringLiteral("--->"), "portArrow", this), 151, 77, 14, 8);
    endPort = new QLineEdit(this);
    endPort->setObjectName(QStringLiteral("endPort"));
    units.Place(endPort, 175, 75, 31, 14);

    wanLabel = new QLabel(this);

    wanLabel->setObjectName(QStringLiteral("wanLabel"));
    units.Place(wanLabel, 12, 97, 78, 8);
    wanList = new QComboBox(this);
    wanList->setObjectName(QStringLiteral("wanList"));
    wanList->addItems(
        {QStringLiteral("WAN 1"), QStringLiteral("WAN 2"), QStringLiteral("WAN 3"), QStringLiteral("WAN 4")});
    units.Place(wanList, 91, 95, 58, 12);

    clearButton = new QPushButton(this);

    clearButton->setObjectName(QStringLiteral("clearButton"));
    units.Place(clearButton, 20, 127, 50, 14);
    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    units.Place(okButton, 177, 127, 50, 14);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    units.Place(cancelButton, 248, 127, 50, 14);

    // Each label names its field for screen readers, and its mnemonic moves
    // the focus there.
    protocolLabel->setBuddy(protocolList);
    sourceLabel->setBuddy(sourceAddress);
    destinationLabel->setBuddy(destinationAddress);
    portLabel->setBuddy(startPort);
    wanLabel->setBuddy(wanList);

    connect(clearButton, &QPushButton::clicked, this, &CPolicySetDlg::OnClear);
    connect(okButton, &QPushButton::clicked, this, &CPolicySetDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CPolicySetDlg::reject);
}

// The caller names the policy after construction (Edit), so the controls are
// filled when the dialog is first shown.
void CPolicySetDlg::showEvent(QShowEvent* event)
{
    if (!initialised) {
        initialised = true;
        InitDialog();
    }
    QDialog::showEvent(event);
}

void CPolicySetDlg::InitDialog()
{
    group->setTitle(QString::asprintf("Policy %d.", index));
    protocolLabel->setText(MnemonicText::Add(UiText::Get("Protocol"), QLatin1Char('P')));
    sourceLabel->setText(MnemonicText::Add(UiText::Get("Src_IPAddr"), QLatin1Char('S')));
    destinationLabel->setText(MnemonicText::Add(UiText::Get("Dst_IPAddr"), QLatin1Char('D')));
    portLabel->setText(MnemonicText::Add(UiText::Get("Port_Range"), QLatin1Char('R')));
    wanLabel->setText(MnemonicText::Add(UiText::Get("WAN_Ports"), QLatin1Char('N')));
    clearButton->setText(MnemonicText::Add(UiText::Get("Btn_Clear"), QLatin1Char('L')));
    okButton->setText(MnemonicText::Add(UiText::Get("Btn_OK"), QLatin1Char('O')));
    cancelButton->setText(MnemonicText::Add(UiText::Get("Btn_Cancel"), QLatin1Char('C')));
    NameFields();

    protocolList->setCurrentIndex(0);
    wanList->setCurrentIndex(0);
    if (record)
        ShowRecord();
    ApplyProtocolRule();
    connect(protocolList, &QComboBox::currentIndexChanged, this, &CPolicySetDlg::ApplyProtocolRule);
}

// Fields without a label of their own (the masks and the end port) take the
// list's column names.
void CPolicySetDlg::NameFields()
{
    protocolList->setAccessibleName(MnemonicText::PlainName(protocolLabel->text()));
    sourceAddress->SetAccessibleName(MnemonicText::PlainName(sourceLabel->text()));
    sourceMask->SetAccessibleName(UiText::Get("Src_Mask"));
    destinationAddress->SetAccessibleName(MnemonicText::PlainName(destinationLabel->text()));
    destinationMask->SetAccessibleName(UiText::Get("Dst_Mask"));
    startPort->setAccessibleName(UiText::Get("Port_Start"));
    endPort->setAccessibleName(UiText::Get("Port_End"));
    wanList->setAccessibleName(MnemonicText::PlainName(wanLabel->text()));
}

void CPolicySetDlg::ShowRecord()
{
    // An out-of-range code leaves the list without a selection.
    const int protocol = record->protocol;
    protocolList->setCurrentIndex(protocol >= 0 && protocol < protocolList->count() ? protocol : -1);
    const int wanPosition = int(record->wan) - 1;
    wanList->setCurrentIndex(wanPosition >= 0 && wanPosition < wanList->count() ? wanPosition : -1);

    sourceAddress->SetAddress(ToHostOrder(record->srcAddr));
    destinationAddress->SetAddress(ToHostOrder(record->dstAddr));
    sourceMask->SetAddress(ToHostOrder(record->srcMask));
    destinationMask->SetAddress(ToHostOrder(record->dstMask));

    startPort->setText(QString::number(record->portStart));
    endPort->setText(QString::number(record->portEnd));
}

void CPolicySetDlg::ApplyProtocolRule()
{
    const PortRule rule = PortRuleOf(protocolList->currentIndex());
    if (rule.start) {
        startPort->setText(QString::fromLatin1(rule.start));
        endPort->setText(QString::fromLatin1(rule.end));
    }
    startPort->setEnabled(rule.enabled);
    endPort->setEnabled(rule.enabled);
}

void CPolicySetDlg::OnClear()
{
    done(ResultClear);
}

// Every field is read and checked before anything is stored: a refused OK
// leaves the record as it was, and creates none for a new policy, so a
// Cancel after it keeps the table exactly as before the dialog opened. An
// address part just refused holds OK back once, so the 255 that replaced it
// is seen before it is stored.
void CPolicySetDlg::accept()
{
    for (IpAddressEdit* field : {sourceAddress, sourceMask, destinationAddress, destinationMask}) {
        if (field->ShowNewRefusal())
            return;
    }
    uint16_t start = 0;
    uint16_t end = 0;
    if (!ReadPorts(start, end))
        return;
    if (!record) {
        newRecord = std::make_unique<PolicyRecord>();
        newRecord->index = index;
        record = newRecord.get();
    }
    record->protocol = protocolList->currentIndex();
    record->fieldFaults = 0; // every field now holds what the user entered
    record->lineAsWritten.reset();
    record->wan = static_cast<uint16_t>(wanList->currentIndex() + 1);
    StoreAddresses();
    record->portStart = start;
    record->portEnd = end;
    done(ResultOK);
}

void CPolicySetDlg::reject()
{
    done(ResultCancel);
}

void CPolicySetDlg::StoreAddresses()
{
    record->srcAddr = ToNetworkOrder(sourceAddress->Address());
    record->dstAddr = ToNetworkOrder(destinationAddress->Address());
    record->srcMask = EffectiveMask(ToNetworkOrder(sourceMask->Address()), record->srcAddr);
    record->dstMask = EffectiveMask(ToNetworkOrder(destinationMask->Address()), record->dstAddr);
}

bool CPolicySetDlg::ReadPorts(uint16_t& start, uint16_t& end)
{
    const int32_t first = ParsePort(startPort);
    const int32_t last = ParsePort(endPort);
    if (!IsPortInRange(first) || !IsPortInRange(last)) {
        MessageDialog::Show(this, UiText::Get("Input_PortRange"), MessageDialog::Warning);
        return false;
    }
    if (last < first) {
        MessageDialog::Show(this, UiText::Get("Input_PortOrder"), MessageDialog::Warning);
        return false;
    }
    start = static_cast<uint16_t>(first);
    end = static_cast<uint16_t>(last);
    return true;
}
