#include "app/Settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

const QString kLoginSection = QStringLiteral("Login");
const QString kRouterIp = QStringLiteral("Router IP");
const QString kUserName = QStringLiteral("User Name");
const QString kPerCharacter = QStringLiteral("Per Character");
const QString kReadBack = QStringLiteral("Read Back");
const QString kRowsPerPage = QStringLiteral("Rows Per Page");

// Organisation "Korvex" and the application name give the registry branch
// software\Korvex\<name> on Windows and ~/.config/Korvex/<name>.conf on Linux.
QSettings OpenStore()
{
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty())
        app = QStringLiteral("Brisel");
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvex"), app);
}

QString KeyOf(const QString& section, const QString& valueName)
{
    return section + QLatin1Char('/') + valueName;
}

} // namespace

QString Settings::ReadSetting(const QString& section, const QString& valueName, const QString& defaultText)
{
    QSettings store = OpenStore();
    const QVariant value = store.value(KeyOf(section, valueName));
    if (!value.isValid() || store.status() != QSettings::NoError)
        return defaultText;
    return value.toString();
}

bool Settings::WriteSetting(const QString& section, const QString& valueName, const QString& text)
{
    QSettings store = OpenStore();
    store.setValue(KeyOf(section, valueName), text);
    store.sync();
    return store.status() == QSettings::NoError;
}

Settings::Login Settings::ReadLogin()
{
    // Only "1" types one character at a time: each command typed ahead is
    // checked by its echo, and a router that fails the check is typed to per
    // character from then on anyway.
    return {ReadSetting(kLoginSection, kRouterIp, QStringLiteral("192.168.1.1")),
            ReadSetting(kLoginSection, kUserName, QStringLiteral("korvex")),
            ReadSetting(kLoginSection, kPerCharacter, QStringLiteral("0")) == QLatin1String("1"),
            // Only "0" turns read-back off: checking what the router kept is the safe default.
            ReadSetting(kLoginSection, kReadBack, QStringLiteral("1")) != QLatin1String("0")};
}

void Settings::WriteLogin(const Login& login)
{
    WriteSetting(kLoginSection, kRouterIp, login.routerAddress);
    WriteSetting(kLoginSection, kUserName, login.userName);
    WriteSetting(kLoginSection, kPerCharacter, login.perCharacter ? QStringLiteral("1") : QStringLiteral("0"));
    WriteSetting(kLoginSection, kReadBack, login.readBack ? QStringLiteral("1") : QStringLiteral("0"));
}

int Settings::ReadRowsPerPage()
{
    const QString text = ReadSetting(kLoginSection, kRowsPerPage, QStringLiteral("10"));
    for (const int rows : kRowsPerPageChoices) {
        if (text == QString::number(rows))
            return rows;
    }
    return kRowsPerPageChoices.front();
}

void Settings::WriteRowsPerPage(int rows)
{
    WriteSetting(kLoginSection, kRowsPerPage, QString::number(rows));
}
