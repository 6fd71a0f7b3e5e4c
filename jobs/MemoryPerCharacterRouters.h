#pragma once

#include "jobs/PerCharacterRouters.h"

#include <QSet>

// Per-character routers kept in memory only: for a job whose caller keeps
// none, and for tests.
class MemoryPerCharacterRouters : public PerCharacterRouters
{
public:
    void Clear() { entries.clear(); }
    const QSet<QString>& Entries() const { return entries; }

protected:
    bool HasEntry(const QString& key) const override { return entries.contains(key); }
    void AddEntry(const QString& key) override { entries.insert(key); }

private:
    QSet<QString> entries;
};
