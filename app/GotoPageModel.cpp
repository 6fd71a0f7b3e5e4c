/*
 * Builds the Goto list's entries from a page count and a current page. Small tables map each row
 * straight to its page. Larger ones keep a sorted window of pages, and PageAt and RowOf translate
 * through it. The window is centred on the page given to the last Rebuild, so Rebuild must run
 * again whenever the current page or the page count changes.
 */
#include "app/GotoPageModel.h"

#include "lang/UiText.h"

#include <algorithm>

GotoPageModel::GotoPageModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void GotoPageModel::Rebuild(int64_t pageCount, int32_t currentPage)
{
    beginResetModel();
    pages = std::max<int64_t>(pageCount, 0);
    windowPages.clear();
    // At exactly kFullListPages pages, windowPages stays empty and rows equal pages. Above that,
    // add drops pages outside 0..last, so near either end the window is simply shorter.
    if (pages > kFullListPages) {
        const int64_t last = pages - 1;
        auto add = [&](int64_t page) {
            if (page >= 0 && page <= last)
                windowPages.push_back(static_cast<int32_t>(page));
        };
        add(0);
        add(last);
        for (int64_t d = -kNearPages; d <= kNearPages; ++d)
            add(currentPage + d);
        for (int64_t step = 100; step <= 100000000; step *= 10) {
            for (int64_t m = 1; m <= 9; ++m) {
                add(currentPage - m * step);
                add(currentPage + m * step);
            }
        }
        // Sort and unique keep windowPages ascending with no repeats, which RowOf's binary search
        // needs. The near and step pages overlap: currentPage+100 is added both by the near loop
        // and by m = 1, step = 100.
        std::sort(windowPages.begin(), windowPages.end());
        windowPages.erase(std::unique(windowPages.begin(), windowPages.end()), windowPages.end());
    }
    endResetModel();
}

void GotoPageModel::Clear()
{
    Rebuild(0, 0);
}

int32_t GotoPageModel::PageAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return windowPages.empty() ? row : windowPages[row];
}

int GotoPageModel::RowOf(int32_t page) const
{
    if (page < 0 || page >= pages)
        return -1;
    if (windowPages.empty())
        return page;
    const auto it = std::lower_bound(windowPages.begin(), windowPages.end(), page);
    if (it == windowPages.end() || *it != page)
        return -1;
    return static_cast<int>(it - windowPages.begin());
}

int GotoPageModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return windowPages.empty() ? static_cast<int>(pages) : static_cast<int>(windowPages.size());
}

QVariant GotoPageModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int32_t page = PageAt(index.row());
    if (page < 0)
        return QVariant();
    // Entries count pages from 1.
    return UiText::Format("Page", int64_t(page) + 1);
}
