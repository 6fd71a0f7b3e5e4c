#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What screen readers and UI tools see of a drop-down list that cannot be
// typed into. Qt's own interface on Linux names such a list by the item it
// shows, ignoring its accessible name: the list of the CNC interface would
// be announced and found as "WAN 1". This one takes the accessible name when
// the list has one (the item shown otherwise) and keeps the item as the
// value; the opened list stays its child, and Press or ShowMenu opens it.
class NamedComboAccessible : public QAccessibleWidget
{
public:
    explicit NamedComboAccessible(QComboBox* combo);

    // Makes Qt use this interface for every non-editable drop-down list
    // created from now on. Calling it again does nothing.
    static void Install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QComboBox* combo() const;
};
