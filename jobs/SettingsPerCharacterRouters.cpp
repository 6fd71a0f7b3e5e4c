#include "jobs/SettingsPerCharacterRouters.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

QSettings OpenStore()
{
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty())
        app = QStringLiteral("Brisel");
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvex"), app);
}

QString SettingKey(const QString& key)
{
    return SettingsPerCharacterRouters::kGroup + QLatin1Char('/') + key;
}

} // namespace

const QString SettingsPerCharacterRouters::kGroup = QStringLiteral("Per Character Routers");

void SettingsPerCharacterRouters::ForgetAll()
{
    QSettings store = OpenStore();
    store.remove(kGroup);
    store.sync();
}

bool SettingsPerCharacterRouters::HasEntry(const QString& key) const
{
    return OpenStore().value(SettingKey(key)).toString() == QLatin1String("1");
}

// A write that fails is no failure of the job: the router is typed to per
// character for the rest of it all the same.
void SettingsPerCharacterRouters::AddEntry(const QString& key)
{
    QSettings store = OpenStore();
    store.setValue(SettingKey(key), QStringLiteral("1"));
    store.sync();
}
