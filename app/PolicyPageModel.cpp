#include "app/PolicyPageModel.h"

#include "model/PolicyRecord.h"
#include "model/TextConvert.h"

#include <limits>

namespace {

constexpr int64_t kHighestIndex = std::numeric_limits<int32_t>::max();

QString Dotted(uint32_t addr)
{
    return QString::fromStdString(TextConvert::AddrToDotted(addr));
}

} // namespace

PolicyPageModel::PolicyPageModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void PolicyPageModel::SetHeaders(const QStringList& headers)
{
    headerTexts = headers;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void PolicyPageModel::BeginPage(int64_t first)
{
    beginResetModel();
    firstIndex = first;
    shownRows = kRows;
    for (int row = 0; row < kRows; ++row) {
        cells[row].fill(QString());
        const int64_t index = first + row;
        // The last page of a table that reaches the highest index runs past
        // it; such rows can never hold a policy and get no number.
        if (index <= kHighestIndex)
            cells[row][0] = QString::number(index);
    }
}

void PolicyPageModel::FormatRow(const PolicyRecord& record)
{
    const int64_t offset = int64_t(record.index) - firstIndex;
    if (offset < 0 || offset >= kRows)
        return;
    Row& row = cells[offset];
    row[2] = QString::fromLatin1(PolicyRecord::ProtocolName(record.protocol));
    row[3] = Dotted(record.srcAddr);
    row[4] = Dotted(record.srcMask);
    row[5] = Dotted(record.dstAddr);
    row[6] = Dotted(record.dstMask);
    row[7] = QString::fromStdString(record.StartPortText());
    row[8] = QString::fromStdString(record.EndPortText());
    row[1] = QStringLiteral("WAN %1").arg(record.wan);
}

void PolicyPageModel::MarkPending(int64_t index)
{
    const int64_t offset = index - firstIndex;
    if (offset < 0 || offset >= kRows || cells[offset][0].isEmpty() || cells[offset][0].endsWith(QLatin1Char('*')))
        return;
    cells[offset][0] += QLatin1String(" *");
}

void PolicyPageModel::MarkNotSendable(int64_t index)
{
    const int64_t offset = index - firstIndex;
    if (offset < 0 || offset >= kRows || cells[offset][0].isEmpty() || cells[offset][0].endsWith(QLatin1Char('!')))
        return;
    cells[offset][0] += QLatin1String(" !");
}

void PolicyPageModel::EndPage()
{
    endResetModel();
}

int64_t PolicyPageModel::IndexOfRow(int row) const
{
    if (row < 0 || row >= shownRows)
        return 0;
    const int64_t index = firstIndex + row;
    return index <= kHighestIndex ? index : 0;
}

QString PolicyPageModel::CellText(int row, int column) const
{
    if (row < 0 || row >= shownRows || column < 0 || column >= kColumns)
        return QString();
    return cells[row][column];
}

int PolicyPageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownRows;
}

int PolicyPageModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant PolicyPageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

QVariant PolicyPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section < headerTexts.size() ? headerTexts.at(section) : QString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    return QVariant();
}
