#pragma once

#include "jobs/SnapshotStore.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Lists the snapshots of one router, newest first (every router's on
// request), and lets the user choose one to restore. It reads no snapshot and
// changes nothing: the caller restores the chosen file.
// exec() returns QDialog::Accepted with a snapshot chosen, else Rejected.
class RestoreDlg : public QDialog
{
    Q_OBJECT
public:
    // `mac` and `address` name the router the main window shows.
    RestoreDlg(const SnapshotStore& store, const QString& mac, const QString& address, QWidget* parent = nullptr);

    // The chosen snapshot's file; empty until OK.
    QString chosenPath() const { return chosen; }
    // The snapshots the list shows, in its order.
    const QList<SnapshotStore::Entry>& shown() const { return entries; }

    // "00:1A:2B:3C:4D:5E" for the twelve digits of a file name; other texts as they are.
    static QString MacText(const QString& fileNameMac);

    void accept() override;

private:
    void CreateControls();
    void SetTexts();
    void FillList();
    void UpdateOk();

    const SnapshotStore& store;
    QString routerMac;
    QString routerAddress;
    QList<SnapshotStore::Entry> entries;
    QString chosen;

    QLabel* headingLabel = nullptr;
    QTreeWidget* snapshotList = nullptr;
    QLabel* emptyLabel = nullptr;
    QCheckBox* allRoutersBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
