/*
 * Caches the table positions a text filter keeps, and searches again only when the text or the
 * table version differs from the previous search.
 */
#include "app/FilterMatches.h"

#include "model/PolicyFilter.h"
#include "model/RouterConfig.h"

bool FilterMatches::Refresh(const RouterConfig& config, const QString& text)
{
    // The first call always searches, because searched starts false.
    if (searched && text == lastText && tableVersion == config.TableVersion())
        return false;
    const QByteArray utf8 = text.toUtf8();
    const PolicyFilter filter(std::string_view(utf8.constData(), size_t(utf8.size())));
    active = !filter.IsEmpty();
    if (active)
        positions = filter.MatchingPositions(config.policies);
    else
        positions.clear();
    lastText = text;
    tableVersion = config.TableVersion();
    searched = true;
    ++searches;
    return true;
}
