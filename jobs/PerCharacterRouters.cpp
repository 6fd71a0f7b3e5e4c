#include "jobs/PerCharacterRouters.h"

// A known MAC address decides alone: another router may have taken the
// address since, and a router that moved keeps its MAC address.
bool PerCharacterRouters::Contains(const QString& mac, const QString& address) const
{
    const QString macKey = MacKey(mac);
    if (!macKey.isEmpty())
        return HasEntry(macKey);
    const QString addressKey = AddressKey(address);
    return !addressKey.isEmpty() && HasEntry(addressKey);
}

void PerCharacterRouters::Remember(const QString& mac, const QString& address)
{
    if (const QString key = MacKey(mac); !key.isEmpty())
        AddEntry(key);
    if (const QString key = AddressKey(address); !key.isEmpty())
        AddEntry(key);
}

// Colons would read as separators in some settings formats; dashes never do.
QString PerCharacterRouters::MacKey(const QString& mac)
{
    const QString normal = mac.trimmed().toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
    return normal.isEmpty() ? QString() : QStringLiteral("MAC ") + normal;
}

QString PerCharacterRouters::AddressKey(const QString& address)
{
    const QString normal = address.trimmed();
    return normal.isEmpty() ? QString() : QStringLiteral("IP ") + normal;
}
