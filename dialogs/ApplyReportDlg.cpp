#include "dialogs/ApplyReportDlg.h"

#include "dialogs/DialogUnits.h"
#include "dialogs/MnemonicText.h"
#include "lang/UiText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

enum Column { IndexColumn, SentColumn, RouterColumn, WhyColumn, ColumnCount };

} // namespace

ApplyReportDlg::ApplyReportDlg(const ApplyReport& shown, AcceptAction action, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      report(shown), acceptAction(std::move(action))
{
    setWindowTitle(UiText::Get("Rpt_Title"));
    setFont(DialogUnits::DialogFont());
    const DialogUnits units(font());

    table = new QTableWidget(0, ColumnCount, this);
    table->setObjectName(QStringLiteral("reportTable"));
    table->setHorizontalHeaderLabels({UiText::Get("Rpt_Index"), UiText::Get("Rpt_Sent"), UiText::Get("Rpt_Router"),
                                      UiText::Get("Rpt_Why")});
    table->setAccessibleName(UiText::Get("Rpt_Title"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);

    acceptButton = new QPushButton(MnemonicText::Add(UiText::Get("Rpt_Accept"), QLatin1Char('A')), this);
    acceptButton->setObjectName(QStringLiteral("acceptButton"));
    closeButton = new QPushButton(MnemonicText::Add(UiText::Get("Rpt_Close"), QLatin1Char('C')), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(acceptButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addLayout(buttons);
    resize(units.ToPixels(420, 180));

    connect(table, &QTableWidget::itemSelectionChanged, this, &ApplyReportDlg::UpdateAcceptButton);
    connect(acceptButton, &QPushButton::clicked, this, &ApplyReportDlg::OnAccept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    FillTable();
    table->resizeColumnsToContents();
    if (!report.rows.empty())
        table->selectRow(0);
    UpdateAcceptButton();
}

QString ApplyReportDlg::WhyText(ApplyReport::Why why)
{
    switch (why) {
    case ApplyReport::Why::ErrorReply:
        return UiText::Get("Rpt_ErrorReply");
    case ApplyReport::Why::Cut:
        return UiText::Get("Rpt_Cut");
    case ApplyReport::Why::NotVerified:
        return UiText::Get("Rpt_NotVerified");
    case ApplyReport::Why::Differs:
        return UiText::Get("Rpt_Differs");
    case ApplyReport::Why::StillUsed:
        return UiText::Get("Rpt_StillUsed");
    case ApplyReport::Why::NotSendable:
        return UiText::Get("Rpt_NotSendable");
    }
    return QString();
}

QString ApplyReportDlg::SentText(const ApplyReport::Row& row)
{
    return row.sent ? QString::fromStdString(ApplyReport::SentText(row)) : UiText::Get("Rpt_Delete");
}

QString ApplyReportDlg::RouterText(const ApplyReport::Row& row)
{
    if (row.routerShows)
        return QString::fromStdString(ApplyReport::RouterText(row));
    return UiText::Get(row.routerKnown ? "Rpt_Nothing" : "Rpt_Unknown");
}

void ApplyReportDlg::FillTable()
{
    table->setRowCount(static_cast<int>(report.rows.size()));
    for (int i = 0; i < table->rowCount(); ++i) {
        const ApplyReport::Row& row = report.rows[static_cast<size_t>(i)];
        table->setItem(i, IndexColumn, new QTableWidgetItem(QString::number(row.index)));
        table->setItem(i, SentColumn, new QTableWidgetItem(SentText(row)));
        table->setItem(i, RouterColumn, new QTableWidgetItem(RouterText(row)));
        table->setItem(i, WhyColumn, new QTableWidgetItem(WhyText(row.why)));
    }
}

void ApplyReportDlg::UpdateAcceptButton()
{
    const int current = table->currentRow();
    const bool selected = current >= 0 && table->selectionModel()->isRowSelected(current, QModelIndex());
    acceptButton->setEnabled(selected && acceptAction && report.rows[static_cast<size_t>(current)].canAccept);
}

void ApplyReportDlg::OnAccept()
{
    const int current = table->currentRow();
    if (current < 0 || !report.rows[static_cast<size_t>(current)].canAccept)
        return;
    if (!acceptAction(report.rows[static_cast<size_t>(current)].index))
        return;
    ++accepted;
    report.rows.erase(report.rows.begin() + current);
    table->removeRow(current);
    UpdateAcceptButton();
}
