#pragma once

#include "jobs/PerCharacterRouters.h"

#include <QString>

// Per-character routers kept in the user's settings (organisation "Korvex",
// the application's name, "Brisel" when it has none), one value per router in
// the group "Per Character Routers", beside the login's "Router IP". The
// window and brisel-cli share them.
class SettingsPerCharacterRouters : public PerCharacterRouters
{
public:
    static const QString kGroup; // "Per Character Routers"

    // Forgets every router: all are typed ahead again until one fails the check.
    static void ForgetAll();

protected:
    bool HasEntry(const QString& key) const override;
    void AddEntry(const QString& key) override;
};
