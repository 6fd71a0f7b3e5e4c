#pragma once

#include "model/PolicyRecord.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class IpAddressEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Edits one policy. The caller names it with Edit() before exec(): its own
// record, or null for an index without a policy, and the index. exec() returns 1 for OK,
// 2 for Cancel (also Escape and the close box) and 3 for Clear.
// After OK on an existing record, that record was edited in place. For a new
// policy the dialog creates the record when OK succeeds; the caller takes it
// with TakeNewRecord(). OK checks every field before it stores any, so a
// refused OK changes nothing.
class CPolicySetDlg : public QDialog
{
    Q_OBJECT
public:
    enum Result { ResultOK = 1, ResultCancel = 2, ResultClear = 3 };

    explicit CPolicySetDlg(QWidget* parent = nullptr);
    ~CPolicySetDlg() override;

    // The policy to edit: the caller's record (edited in place) or null for an
    // index without a policy, and the policy index the dialog shows.
    void Edit(PolicyRecord* policy, int32_t policyIndex);
    // The record being edited: the caller's, or the one this dialog created.
    PolicyRecord* Record() const { return record; }
    int32_t Index() const { return index; }

    // The record this dialog created, or null when it created none (or it was
    // already taken). `record` keeps pointing at it.
    std::unique_ptr<PolicyRecord> TakeNewRecord();

    // OK: checks the ports, then stores every value into the record; stays
    // open with a message, storing nothing, when a port is refused, and once,
    // storing nothing, after an address part above 255 was replaced by 255.
    void accept() override;
    // Cancel: ends with 2; the record is as it was when the dialog opened.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void InitDialog();
    void NameFields();
    void ShowRecord();
    void ApplyProtocolRule();
    void OnClear();
    void StoreAddresses();
    // The two ports when both are numbers 0-65535, start <= end; else shows
    // the message that says why and returns false.
    bool ReadPorts(uint16_t& start, uint16_t& end);

    PolicyRecord* record = nullptr;
    int32_t index = 0;
    std::unique_ptr<PolicyRecord> newRecord;
    bool initialised = false;

    QGroupBox* group = nullptr;
    QLabel* protocolLabel = nullptr;
    QComboBox* protocolList = nullptr;
    QLabel* sourceLabel = nullptr;
    IpAddressEdit* sourceAddress = nullptr;
    IpAddressEdit* sourceMask = nullptr;
    QLabel* destinationLabel = nullptr;
    IpAddressEdit* destinationAddress = nullptr;
    IpAddressEdit* destinationMask = nullptr;
    QLabel* portLabel = nullptr;
    QLineEdit* startPort = nullptr;
    QLineEdit* endPort = nullptr;
    QLabel* wanLabel = nullptr;
    QComboBox* wanList = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
