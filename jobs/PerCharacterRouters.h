#pragma once

#include <QString>

// The routers whose echo failed the check for typing ahead: later jobs type
// to them one character at a time from their first command. A router is
// known by its MAC address; while a job does not know it yet (a load before
// its first read), by its IP address. Where the entries are kept is the
// implementation's business: the user's settings, memory, a test's list.
class PerCharacterRouters
{
public:
    virtual ~PerCharacterRouters() = default;

    // True when the router with MAC address `mac` (empty: not known) at
    // `address` is to be typed to per character.
    bool Contains(const QString& mac, const QString& address) const;
    // Remembers the router under its MAC address, when known, and its address.
    void Remember(const QString& mac, const QString& address);

    // The entry a MAC address or an address is kept under: "MAC 00-11-..."
    // (upper case, dashes) or "IP 192.168.1.1"; empty for an empty value.
    static QString MacKey(const QString& mac);
    static QString AddressKey(const QString& address);

protected:
    virtual bool HasEntry(const QString& key) const = 0;
    virtual void AddEntry(const QString& key) = 0;
};
