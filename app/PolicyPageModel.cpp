/*
 * Holds the cell texts of one page of the policy list. BeginPage or BeginRows sets the rows and
 * their index numbers; FormatRow and the Mark calls fill and annotate them; EndPage tells the
 * view. BeginChange opens a model reset when the row count changes and EndPage closes it, so each
 * Begin call must be followed by EndPage. Rows are found by index, either by offset on consecutive
 * pages or by a linear search over the at most kMaxRows rows of a filtered page.
 */
#include "app/PolicyPageModel.h"

#include "model/PolicyRecord.h"
#include "model/TextConvert.h"

#include <algorithm>
#include <limits>

namespace {

// Policy indices are int32_t, so no number above this can belong to a policy.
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

void PolicyPageModel::BeginPage(int64_t first, int rows)
{
    // A count outside 0..kMaxRows is clamped; 150 gives a page of 100 rows.
    rows = std::clamp(rows, 0, kMaxRows);
    BeginChange(rows);
    consecutive = true;
    cells.assign(size_t(rows), Row());
    indices.assign(size_t(rows), 0);
    for (int row = 0; row < rows; ++row) {
        const int64_t index = first + row;
        // The last page of a table that reaches the highest index runs past
        // it; such rows can never hold a policy and get no number.
        if (index <= kHighestIndex) {
            indices[row] = index;
            cells[row][0] = QString::number(index);
        }
    }
}

void PolicyPageModel::BeginRows(const std::vector<int32_t>& rowIndices)
{
    const size_t rows = std::min(rowIndices.size(), size_t(kMaxRows));
    BeginChange(int(rows));
    consecutive = false;
    cells.assign(rows, Row());
    indices.assign(rows, 0);
    for (size_t row = 0; row < rows; ++row) {
        indices[row] = rowIndices[row];
        cells[row][0] = QString::number(rowIndices[row]);
    }
}

int PolicyPageModel::RowOf(int64_t index) const
{
    // Index 0 is what a blank row stores, and no index below 1 is looked up, so blank rows never
    // match.
    if (indices.empty() || index < 1)
        return -1;
    if (consecutive) {
        // A page from 41 with 10 rows finds index 47 at offset 6. The indices[offset] == index
        // test rejects rows left blank past kHighestIndex, whose stored index is 0.
        const int64_t offset = index - indices.front();
        return offset >= 0 && offset < int64_t(indices.size()) && indices[offset] == index ? int(offset) : -1;
    }
    const auto it = std::find(indices.begin(), indices.end(), index);
    return it == indices.end() ? -1 : int(it - indices.begin());
}

void PolicyPageModel::FormatRow(const PolicyRecord& record)
{
    const int at = RowOf(record.index);
    if (at < 0)
        return;
    Row& row = cells[at];
    row[2] = QString::fromLatin1(PolicyRecord::ProtocolName(record.protocol));
    row[3] = Dotted(record.srcAddr);
    row[4] = Dotted(record.srcMask);
    row[5] = Dotted(record.dstAddr);
    row[6] = Dotted(record.dstMask);
    row[7] = QString::fromStdString(record.StartPortText());
    row[8] = QString::fromStdString(record.EndPortText());
    // Column 0 keeps the index number and any mark. Columns 1 to 8 are replaced outright, so
    // formatting the same record twice gives the same texts.
    row[1] = QStringLiteral("WAN %1").arg(record.wan);
}

void PolicyPageModel::MarkPending(int64_t index)
{
    const int at = RowOf(index);
    // Right after a first MarkPending the cell ends in '*', so a second call adds nothing.
    if (at < 0 || cells[at][0].endsWith(QLatin1Char('*')))
        return;
    cells[at][0] += QLatin1String(" *");
}

// A page of as many rows as the last one only changes the texts, so the view
// keeps its layout and header; a different count resets the view.
void PolicyPageModel::BeginChange(int rows)
{
    // EndPage reads resetting to close the reset opened here.
    resetting = rows != int(cells.size());
    if (resetting)
        beginResetModel();
}

void PolicyPageModel::MarkNotSendable(int64_t index)
{
    const int at = RowOf(index);
    if (at < 0 || cells[at][0].isEmpty() || cells[at][0].endsWith(QLatin1Char('!')))
        return;
    cells[at][0] += QLatin1String(" !");
}

void PolicyPageModel::EndPage()
{
    if (resetting)
        endResetModel();
    else if (!cells.empty())
        emit dataChanged(index(0, 0), index(int(cells.size()) - 1, kColumns - 1), {Qt::DisplayRole});
}

int64_t PolicyPageModel::IndexOfRow(int row) const
{
    // Rows out of range answer 0, as blank rows do.
    if (row < 0 || row >= int(indices.size()))
        return 0;
    return indices[row];
}

QString PolicyPageModel::CellText(int row, int column) const
{
    if (row < 0 || row >= int(cells.size()) || column < 0 || column >= kColumns)
        return QString();
    return cells[row][column];
}

int PolicyPageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cells.size());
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
    // Sections without a header text show empty.
    if (role == Qt::DisplayRole)
        return section < headerTexts.size() ? headerTexts.at(section) : QString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    return QVariant();
}
