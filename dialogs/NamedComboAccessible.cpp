/*
 * Gives each non-editable QComboBox an accessibility interface whose Name is the combo's
 * accessible name, or the shown item when that is empty, and whose Value is the shown item.
 * Install registers a factory once. Qt calls the factory with a class name and an object, and it
 * returns this interface only for a non-editable QComboBox; otherwise it returns null, so Qt uses
 * another interface. The popup view is the only child, and Press or ShowMenu toggle it.
 */
#include "dialogs/NamedComboAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace {

QAccessibleInterface* CreateForComboBox(const QString& className, QObject* object)
{
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    auto* combo = qobject_cast<QComboBox*>(object);
    // An editable list is named by its typed text through its line edit;
    // Qt's own interface serves it.
    if (!combo || combo->isEditable())
        return nullptr;
    return new NamedComboAccessible(combo);
}

} // namespace

NamedComboAccessible::NamedComboAccessible(QComboBox* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

void NamedComboAccessible::Install()
{
    // A function-local static is initialised once, even across threads, so repeated Install calls
    // never register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(CreateForComboBox);
        return true;
    }();
    Q_UNUSED(installed);
}

QComboBox* NamedComboAccessible::combo() const
{
    return static_cast<QComboBox*>(widget());
}

QString NamedComboAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return combo()->accessibleName().isEmpty() ? combo()->currentText() : combo()->accessibleName();
    case QAccessible::Value: return combo()->currentText();
    default: return QAccessibleWidget::text(t);
    }
}

QAccessible::State NamedComboAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.expandable = true;
    // The combo counts as expanded exactly while its popup view is on screen.
    st.expanded = combo()->view()->isVisible();
    return st;
}

int NamedComboAccessible::childCount() const
{
    return 1;
}

QAccessibleInterface* NamedComboAccessible::child(int index) const
{
    return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
}

int NamedComboAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child && child->object() == combo()->view() ? 0 : -1;
}

QStringList NamedComboAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void NamedComboAccessible::doAction(const QString& actionName)
{
    // Unknown action names are ignored; both known actions toggle the popup, hiding a visible one
    // and showing a hidden one.
    if (actionName != showMenuAction() && actionName != pressAction())
        return;
    if (combo()->view()->isVisible())
        combo()->hidePopup();
    else
        combo()->showPopup();
}
