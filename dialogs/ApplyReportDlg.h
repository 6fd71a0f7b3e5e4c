#pragma once

#include "model/ApplyReport.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class DialogUnits;
class QPushButton;
class QTableWidget;

// Lists every change an apply left undone: the index, what was sent, what
// the router shows and why; then every index the read-back found added or
// removed on the router without the apply asking for it. For a row whose difference outlasted a second
// apply, "Accept the router's value" takes the router's policy into the
// table through `accept` and ends that pending change; its row goes.
class ApplyReportDlg : public QDialog
{
    Q_OBJECT
public:
    // Takes the router's value of one index into the table; false when it
    // cannot (the value is not known).
    using AcceptAction = std::function<bool(int32_t index)>;

    ApplyReportDlg(const ApplyReport& report, AcceptAction accept, QWidget* parent = nullptr);

    // How many rows were accepted (the table needs showing again).
    int acceptedCount() const { return accepted; }

    // The texts a row shows, in the loaded language.
    static QString WhyText(ApplyReport::Why why);
    static QString SentText(const ApplyReport::Row& row);
    static QString RouterText(const ApplyReport::Row& row);

private:
    void FillTable();
    bool IsChangeRow(int row) const;
    void SizeToContents(const DialogUnits& units);
    void UpdateAcceptButton();
    void OnAccept();

    ApplyReport report;
    AcceptAction acceptAction;
    int accepted = 0;
    QTableWidget* table = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* closeButton = nullptr;
};
