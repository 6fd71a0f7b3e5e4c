/*
 * Shows an ApplyReport in a read-only table with one row per change in report.rows, followed by
 * one row per appeared index and then one per vanished index. The dialog keeps its own copy of the
 * report, so table row i and report.rows[i] describe the same change. OnAccept erases both
 * together to keep them aligned. Accept is enabled only for a selected change row whose canAccept
 * is set, and only when an accept action was given. Close accepts the dialog, and acceptedCount
 * tells the caller how many rows were taken.
 */
#include "dialogs/ApplyReportDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/MnemonicText.h"
#include "lang/UiText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The order matches the header labels; ColumnCount sizes both the table and the width loop.
enum Column { IndexColumn, SentColumn, RouterColumn, WhyColumn, ColumnCount };

} // namespace

// The report is held by value, so accepted rows can be erased from it without touching the
// caller's copy.
ApplyReportDlg::ApplyReportDlg(const ApplyReport& shown, AcceptAction action, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      report(shown),
      acceptAction(std::move(action))
{
    setWindowTitle(UiText::Get("Rpt_Title"));
    setFont(DialogUnits::DialogFont());
    // Built after setFont, so the dialog units follow the dialog font.
    const DialogUnits units(font());

    table = new QTableWidget(0, ColumnCount, this);
    table->setObjectName(QStringLiteral("reportTable"));
    table->setHorizontalHeaderLabels(
        {UiText::Get("Rpt_Index"), UiText::Get("Rpt_Sent"), UiText::Get("Rpt_Router"), UiText::Get("Rpt_Why")});
    table->setAccessibleName(UiText::Get("Rpt_Title"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // The index and the reason keep their whole width; the two policy
    // columns share what is left and elide, so the reason is always in view
    // and the list never scrolls sideways. Each cell's tool tip shows it whole.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setTextElideMode(Qt::ElideMiddle);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(IndexColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(SentColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(RouterColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(WhyColumn, QHeaderView::ResizeToContents);

    acceptButton = new QPushButton(MnemonicText::Add(UiText::Get("Rpt_Accept"), QLatin1Char('A')), this);
    acceptButton->setObjectName(QStringLiteral("acceptButton"));
    closeButton = new QPushButton(MnemonicText::Add(UiText::Get("Rpt_Close"), QLatin1Char('C')), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Close is the default button, so Enter closes the dialog rather than accepting a row.
    closeButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(acceptButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addLayout(buttons);

    connect(table, &QTableWidget::itemSelectionChanged, this, &ApplyReportDlg::UpdateAcceptButton);
    connect(acceptButton, &QPushButton::clicked, this, &ApplyReportDlg::OnAccept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // FillTable must run first: SizeToContents measures every cell and relies on each row having
    // all four items set.
    FillTable();
    SizeToContents(units);
    if (!report.rows.empty())
        table->selectRow(0);
    // Called directly because an empty report selects nothing and so emits no selection signal.
    UpdateAcceptButton();
}

QString ApplyReportDlg::WhyText(ApplyReport::Why why)
{
    switch (why) {
    case ApplyReport::Why::ErrorReply: return UiText::Get("Rpt_ErrorReply");
    case ApplyReport::Why::Cut: return UiText::Get("Rpt_Cut");
    case ApplyReport::Why::NotVerified: return UiText::Get("Rpt_NotVerified");
    case ApplyReport::Why::Differs: return UiText::Get("Rpt_Differs");
    case ApplyReport::Why::StillUsed: return UiText::Get("Rpt_StillUsed");
    case ApplyReport::Why::NotSendable: return UiText::Get("Rpt_NotSendable");
    case ApplyReport::Why::NotSent: return UiText::Get("Ux_RptNotSent");
    }
    // Reached only for a value outside the listed enumerators.
    return QString();
}

QString ApplyReportDlg::SentText(const ApplyReport::Row& row)
{
    // A row with nothing sent stands for a delete.
    return row.sent ? QString::fromStdString(ApplyReport::SentText(row)) : UiText::Get("Rpt_Delete");
}

QString ApplyReportDlg::RouterText(const ApplyReport::Row& row)
{
    if (row.routerShows)
        return QString::fromStdString(ApplyReport::RouterText(row));
    // With nothing shown, a router state that was read says "nothing" and one that was not read
    // says "unknown".
    return UiText::Get(row.routerKnown ? "Rpt_Nothing" : "Rpt_Unknown");
}

void ApplyReportDlg::FillTable()
{
    const int changeRows = static_cast<int>(report.rows.size());
    // For example, 3 changes, 1 appeared and 2 vanished give 6 rows, with the unasked ones at rows
    // 3 to 5.
    table->setRowCount(changeRows + static_cast<int>(report.appeared.size() + report.vanished.size()));
    for (int i = 0; i < changeRows; ++i) {
        const ApplyReport::Row& row = report.rows[static_cast<size_t>(i)];
        table->setItem(i, IndexColumn, new QTableWidgetItem(QString::number(row.index)));
        auto* sent = new QTableWidgetItem(SentText(row));
        sent->setToolTip(sent->text());
        table->setItem(i, SentColumn, sent);
        auto* router = new QTableWidgetItem(RouterText(row));
        router->setToolTip(router->text());
        table->setItem(i, RouterColumn, router);
        table->setItem(i, WhyColumn, new QTableWidgetItem(WhyText(row.why)));
    }
    // After the changes: the indices someone else added or removed while the
    // apply ran, as the read-back's list of used indices shows them. Brisel
    // sent nothing for them and has nothing to accept.
    int next = changeRows;
    // Each call fills the row at `next` and advances it. These rows get no tool tips, and
    // IsChangeRow rejects them.
    const auto addUnasked = [this, &next](int32_t index, const char* routerKey, const char* whyKey) {
        table->setItem(next, IndexColumn, new QTableWidgetItem(QString::number(index)));
        table->setItem(next, SentColumn, new QTableWidgetItem(UiText::Get("Rpt_Nothing")));
        table->setItem(next, RouterColumn, new QTableWidgetItem(UiText::Get(routerKey)));
        table->setItem(next, WhyColumn, new QTableWidgetItem(UiText::Get(whyKey)));
        ++next;
    };
    for (const int32_t index : report.appeared)
        addUnasked(index, "Rpt2_InUse", "Rpt2_Appeared");
    for (const int32_t index : report.vanished)
        addUnasked(index, "Rpt_Nothing", "Rpt2_Vanished");
}

// The table row `row` is a change of the report (not an unasked index).
bool ApplyReportDlg::IsChangeRow(int row) const
{
    // Also rejects the -1 that currentRow returns when no row is current.
    return row >= 0 && static_cast<size_t>(row) < report.rows.size();
}

// Wide enough for every text when the screen allows it, never narrower than
// the report always opened; the stretched columns take any shortfall.
void ApplyReportDlg::SizeToContents(const DialogUnits& units)
{
    const QSize base = units.ToPixels(420, 180);
    // Starts with the frame on both sides plus room for a vertical scroll bar.
    int wanted = table->frameWidth() * 2 + table->verticalScrollBar()->sizeHint().width();
    const QFontMetrics metrics = table->fontMetrics();
    const int padding = metrics.averageCharWidth() * 2;
    for (int column = 0; column < ColumnCount; ++column) {
        int width = table->horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < table->rowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(table->item(row, column)->text()) + padding);
        wanted += width;
    }
    const QMargins margins = layout()->contentsMargins();
    wanted += margins.left() + margins.right();
    int limit = wanted;
    if (const QScreen* shown = screen())
        limit = shown->availableGeometry().width() * 9 / 10;
    // With base 700 and limit 1728, wanted 1000 gives 1000 and wanted 2000 gives 1728. If the
    // limit is below base, the inner max makes the result base. The height is always the base
    // height.
    resize(std::clamp(wanted, base.width(), std::max(base.width(), limit)), base.height());
}

void ApplyReportDlg::UpdateAcceptButton()
{
    const int current = table->currentRow();
    // A current row can outlast a cleared selection, so the row must also be selected.
    const bool selected = IsChangeRow(current) && table->selectionModel()->isRowSelected(current, QModelIndex());
    // An empty acceptAction converts to false and keeps the button disabled.
    acceptButton->setEnabled(selected && acceptAction && report.rows[static_cast<size_t>(current)].canAccept);
}

void ApplyReportDlg::OnAccept()
{
    const int current = table->currentRow();
    if (!IsChangeRow(current) || !report.rows[static_cast<size_t>(current)].canAccept)
        return;
    // When the action returns false, the row and the count stay as they were.
    if (!acceptAction(report.rows[static_cast<size_t>(current)].index))
        return;
    ++accepted;
    // Erasing from the report and the table at the same index keeps them aligned. The unasked rows
    // move up with the table and still lie beyond rows.size().
    report.rows.erase(report.rows.begin() + current);
    table->removeRow(current);
    // Removing a row moves the current row, so the button state is checked again.
    UpdateAcceptButton();
}
