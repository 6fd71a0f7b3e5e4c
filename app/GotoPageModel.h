#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

// The entries of the main window's Goto list, one "Page %d" text per entry,
// computed when the list asks for it.
//
// A table has lastIndex / 10 + 1 pages, up to 214,748,365. Up to kFullListPages
// pages the list offers every page, entry position = page. Beyond that a list
// of every page would make the drop-down slow to open (its view lays out
// every entry: some 65 ms for 10,000) and, at the top, cost gigabytes, so it
// offers a window instead: the first and the last page, the 100 pages either side of
// the current one, and the pages m * 10^k (m = 1..9, k = 2..8) before and
// after it. Any page is then reachable with one Goto choice per decimal digit
// of the distance, and Prev and Next still step through every page.
class GotoPageModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int64_t kFullListPages = 1000;
    static constexpr int32_t kNearPages = 100;

    explicit GotoPageModel(QObject* parent = nullptr);

    // Rebuilds the entries for a table of `pageCount` pages seen from `currentPage`.
    void Rebuild(int64_t pageCount, int32_t currentPage);
    // Empties the list.
    void Clear();

    // The page (from 0) of entry `row`, or -1 for no such entry.
    int32_t PageAt(int row) const;
    // The entry of `page`, or -1 when the list does not offer it.
    int RowOf(int32_t page) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int64_t pages = 0;
    std::vector<int32_t> windowPages; // ascending; used only beyond kFullListPages
};
