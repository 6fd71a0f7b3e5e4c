/*
 * Keeps at most one Qt translator installed in the running application, owned by a function-local
 * static. Install first removes and frees any earlier translator, then loads the embedded file
 * that ResourceFor picks. So after an English or failed call, no translator is installed.
 * Installed reports the current one.
 */
#include "lang/QtTranslation.h"

#include "lang/LanguageTable.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& InstalledTranslator()
{
    // This owner keeps the translator alive for as long as it stays installed, because
    // QCoreApplication holds only a pointer to it.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QString QtTranslation::ResourceFor(int language)
{
    switch (language) {
    case LanguageTable::SimplifiedChinese: return QStringLiteral(":/qt-translations/qtbase_zh_CN.qm");
    case LanguageTable::TraditionalChinese: return QStringLiteral(":/qt-translations/qtbase_zh_TW.qm");
    default: return QString();
    }
}

bool QtTranslation::Install(int language)
{
    std::unique_ptr<QTranslator>& installed = InstalledTranslator();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString resource = ResourceFor(language);
    if (resource.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    // On a failed load or install, the local unique_ptr frees the translator and `installed` stays
    // empty.
    if (!translator->load(resource) || !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = std::move(translator);
    return true;
}

const QTranslator* QtTranslation::Installed()
{
    return InstalledTranslator().get();
}
