/*
 * Builds a fixed-size dialog that lists snapshots from a SnapshotStore and records the path of the
 * one the user picks. The constructor creates the controls, sets their texts and then fills the
 * list. Toggling the all-routers box refills the list from ListAll instead of List for this
 * router. `entries` holds the snapshots in the same order as the list rows, and accept relies on
 * that to turn a row index into a path. OK is enabled only while a row is selected.
 */
#include "dialogs/RestoreDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/MnemonicText.h"
#include "lang/UiText.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

enum Column { TimeColumn, PoliciesColumn, MacColumn, AddressColumn, ColumnCount };

} // namespace

// Only a reference to the store is kept, so the SnapshotStore must outlive the dialog.
RestoreDlg::RestoreDlg(const SnapshotStore& snapshots, const QString& mac, const QString& address, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      store(snapshots),
      routerMac(mac),
      routerAddress(address)
{
    setWindowTitle(UiText::Get("Title_Restore"));
    setFont(DialogUnits::DialogFont());
    CreateControls();
    SetTexts();
    // FillList reads the all-routers box and enables OK, so it must run after CreateControls.
    FillList();
}

// Controls are created in tab order; the positions are dialog units.
void RestoreDlg::CreateControls()
{
    const DialogUnits units(font());
    setFixedSize(units.ToPixels(300, 190));

    headingLabel = new QLabel(this);
    headingLabel->setObjectName(QStringLiteral("headingLabel"));
    headingLabel->setWordWrap(true);
    units.Place(headingLabel, 7, 6, 286, 18);

    snapshotList = new QTreeWidget(this);
    snapshotList->setObjectName(QStringLiteral("snapshotList"));
    snapshotList->setColumnCount(ColumnCount);
    snapshotList->setRootIsDecorated(false);
    snapshotList->setUniformRowHeights(true);
    snapshotList->setSelectionMode(QAbstractItemView::SingleSelection);
    snapshotList->setAllColumnsShowFocus(true);
    units.Place(snapshotList, 7, 27, 286, 130);
    // Shown over the empty list.
    emptyLabel = new QLabel(this);
    emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    emptyLabel->setWordWrap(true);
    emptyLabel->setAlignment(Qt::AlignCenter);
    units.Place(emptyLabel, 17, 70, 266, 30);

    allRoutersBox = new QCheckBox(this);
    allRoutersBox->setObjectName(QStringLiteral("allRoutersBox"));
    units.Place(allRoutersBox, 7, 168, 150, 10);

    okButton = new QPushButton(this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    units.Place(okButton, 184, 166, 50, 14);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    units.Place(cancelButton, 243, 166, 50, 14);

    connect(allRoutersBox, &QCheckBox::toggled, this, &RestoreDlg::FillList);
    connect(snapshotList, &QTreeWidget::itemSelectionChanged, this, &RestoreDlg::UpdateOk);
    // Double-click or Enter on a row accepts at once; accept still checks that a row is selected.
    connect(snapshotList, &QTreeWidget::itemActivated, this, &RestoreDlg::accept);
    connect(okButton, &QPushButton::clicked, this, &RestoreDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &RestoreDlg::reject);
}

void RestoreDlg::SetTexts()
{
    headingLabel->setText(UiText::Get("Restore_Heading"));
    emptyLabel->setText(UiText::Get("Restore_None"));
    snapshotList->setHeaderLabels({UiText::Get("Restore_ColTime"), UiText::Get("Restore_ColPolicies"),
                                   UiText::Get("Restore_ColMac"), UiText::Get("Restore_ColAddress")});
    snapshotList->setAccessibleName(UiText::Get("Title_Restore"));
    // MnemonicText::Add marks the letter where the translated text holds it, else appends "(&S)"
    // before a closing colon.
    allRoutersBox->setText(MnemonicText::Add(UiText::Get("Restore_AllRouters"), QLatin1Char('S')));
    okButton->setText(MnemonicText::Add(UiText::Get("Btn_OK"), QLatin1Char('O')));
    cancelButton->setText(MnemonicText::Add(UiText::Get("Btn_Cancel"), QLatin1Char('C')));
}

// Times show in local time; a file that cannot be read shows "?" policies
// and is reported when chosen.
void RestoreDlg::FillList()
{
    // `entries` is replaced before the rows are rebuilt from it, which keeps row i matching
    // entries[i].
    entries = allRoutersBox->isChecked() ? store.ListAll() : store.List(routerMac, routerAddress);
    snapshotList->clear();
    for (const SnapshotStore::Entry& entry : entries) {
        auto* item = new QTreeWidgetItem(snapshotList);
        item->setText(TimeColumn, entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // A negative count marks a snapshot whose file could not be read.
        item->setText(PoliciesColumn, entry.policies < 0 ? QStringLiteral("?") : QString::number(entry.policies));
        item->setTextAlignment(PoliciesColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(MacColumn, MacText(entry.mac));
        item->setText(AddressColumn, entry.address);
    }
    // Each column as wide as its widest text, with a gap before the next;
    // the last one takes the rest of the row.
    const int gap = snapshotList->fontMetrics().averageCharWidth() * 2;
    // The loop stops one column short, so AddressColumn keeps the remaining width.
    for (int column = 0; column + 1 < ColumnCount; ++column) {
        snapshotList->resizeColumnToContents(column);
        snapshotList->setColumnWidth(column, snapshotList->columnWidth(column) + gap);
    }
    emptyLabel->setVisible(entries.isEmpty());
    // The first row is preselected so OK works at once. UpdateOk runs afterwards as well, which
    // also disables OK for an empty list.
    if (!entries.isEmpty())
        snapshotList->setCurrentItem(snapshotList->topLevelItem(0));
    UpdateOk();
}

void RestoreDlg::UpdateOk()
{
    okButton->setEnabled(!snapshotList->selectedItems().isEmpty());
}

QString RestoreDlg::MacText(const QString& fileNameMac)
{
    // Only exactly twelve characters are split. For example, "001A2B3C4D5E" yields pairs at
    // offsets 0, 2, …, 10, which are joined as "00:1A:2B:3C:4D:5E"; any other length comes back
    // unchanged.
    if (fileNameMac.size() != 12)
        return fileNameMac;
    QStringList pairs;
    for (qsizetype i = 0; i < fileNameMac.size(); i += 2)
        pairs << fileNameMac.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}

void RestoreDlg::accept()
{
    const QList<QTreeWidgetItem*> selected = snapshotList->selectedItems();
    if (selected.isEmpty())
        return;
    // The row index doubles as the index into `entries`; an out-of-range row leaves the dialog
    // open with nothing chosen.
    const int row = snapshotList->indexOfTopLevelItem(selected.constFirst());
    if (row < 0 || row >= entries.size())
        return;
    // `chosen` is set only here, so it stays empty after Cancel or the close box.
    chosen = entries[row].path;
    QDialog::accept();
}
