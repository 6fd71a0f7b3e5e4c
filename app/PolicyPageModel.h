#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

struct PolicyRecord;

// The rows of the page the main window shows (10 to kMaxRows), nine centred
// text columns. It holds only the texts of one page, so the list costs the
// same whatever the size of the policy table. A page is either a run of
// consecutive indices, with or without policies, or the policies a filter
// kept, one row each.
class PolicyPageModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kMaxRows = 100;
    static constexpr int kColumns = 9;

    explicit PolicyPageModel(QObject* parent = nullptr);

    // The header texts, one per column.
    void SetHeaders(const QStringList& headers);
    // Starts a page: `rows` rows numbered from firstIndex, all other cells
    // empty. Numbers above the largest possible policy index stay blank.
    void BeginPage(int64_t firstIndex, int rows);
    // Starts a page of the given indices, one row each, in this order.
    void BeginRows(const std::vector<int32_t>& indices);
    // Writes the record's texts into its row of the current page.
    void FormatRow(const PolicyRecord& record);
    // Marks the row of `index`, when on the page, as changed and not yet
    // applied: "7 *". The mark sits inside the index cell, so the columns stay nine.
    void MarkPending(int64_t index);
    // Marks the row of `index`, when on the page, as holding fields the
    // router cannot take: it differs from the router and is never sent, "7 !".
    void MarkNotSendable(int64_t index);
    // Shows the page built since BeginPage or BeginRows.
    void EndPage();

    // The policy index of `row`, or 0 when the row has none.
    int64_t IndexOfRow(int row) const;
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    using Row = std::array<QString, kColumns>;
    // The row of `index` on this page, or -1.
    int RowOf(int64_t index) const;
    void BeginChange(int rows);

    std::vector<Row> cells;       // no rows until the first page is shown
    std::vector<int64_t> indices; // per row; 0 for a row with no number
    QStringList headerTexts;
    bool consecutive = true;
    bool resetting = false;
};
