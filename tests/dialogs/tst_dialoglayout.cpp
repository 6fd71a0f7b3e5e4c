/*
 * Checks the layout of five dialogs: each text fits, the window title matches the loaded language,
 * Tab and the arrow keys visit controls in a set order, Alt keys are unique and move the focus,
 * and each reachable control has an accessible name. MakeDialog builds a dialog from a kind number
 * 0 to 4, and AddLanguageDialogRows crosses those kinds with three language numbers, so a test
 * using it runs 15 rows. Tests that depend on a language load it through the shared
 * LanguageTable::Global() before building the dialog, and init puts English back before each test
 * function.
 */
#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/IpAddressEdit.h"
#include "dialogs/RestoreDlg.h"
#include "dialogs/ReviewDlg.h"
#include "jobs/SnapshotStore.h"
#include "lang/LanguageTable.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>

#include <memory>

namespace {

// The text a control shows: a mnemonic mark is drawn as an underline.
QString ShownText(QString text)
{
    // A doubled && is a literal ampersand, so it is parked as \x01 while single marks are removed,
    // then put back as one &. Example: "Save && e&xit" becomes "Save \x01 e&xit", then "Save \x01
    // exit", then "Save & exit".
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The width a control needs to show its whole text on one line.
int NeededWidth(const QWidget* control, const QString& text)
{
    // Measures the shown text, so a mnemonic & adds no width. A radio button uses its whole size
    // hint instead, which also covers the indicator, and a push button adds the style's button
    // margin on both sides.
    const int textWidth = control->fontMetrics().horizontalAdvance(ShownText(text));
    if (qobject_cast<const QRadioButton*>(control))
        return control->sizeHint().width();
    if (qobject_cast<const QPushButton*>(control))
        return textWidth + 2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin);
    return textWidth;
}

// Lists the texts of the dialog's direct children that do not fit: a text containing ####, one
// wider than its control, or a control shorter than one line of its font. Controls inside a group
// box are not visited, only the box's title. A child that is not a label, button or group box has
// an empty text, so only the height test can report it, as an empty entry.
QStringList ClippedTexts(const QDialog& dialog)
{
    QStringList clipped;
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(control))
            text = group->title();
        if (control->isHidden())
            continue;
        // A wrapping label must have the height its lines take.
        if (const auto* label = qobject_cast<const QLabel*>(control); label && label->wordWrap()) {
            // Width is not checked for a wrapping label, since it may break its text; it fails
            // only when heightForWidth at its current width asks for more height than it has.
            if (text.contains(QStringLiteral("####")) || label->heightForWidth(label->width()) > label->height())
                clipped << text;
            continue;
        }
        if (text.contains(QStringLiteral("####")) || NeededWidth(control, text) > control->width()
            || control->fontMetrics().height() > control->height())
            clipped << text;
    }
    return clipped;
}

// Kind 0 is login, 1 the policy editor, 3 ReviewDlg and 4 the restore dialog; 2 and any other
// value give the load-file dialog. The caller owns the result.
std::unique_ptr<QDialog> MakeDialog(int kind)
{
    if (kind == 0)
        return std::make_unique<CLoginDlg>(RouterLogin{QStringLiteral("192.168.1.1"), QStringLiteral("korvex"), {}});
    if (kind == 1) {
        auto editor = std::make_unique<CPolicySetDlg>();
        // 2147483647 is the largest 32-bit int, and ExpectedTitle puts the same number into the
        // policy title, so the title carries the longest positive index text.
        editor->Edit(nullptr, 2147483647);
        return editor;
    }
    if (kind == 3)
        return std::make_unique<ReviewDlg>(QStringLiteral("network policy -commit\n"));
    if (kind == 4) {
        // No folder: the list is empty and its note shows.
        static const SnapshotStore noSnapshots{QString()};
        return std::make_unique<RestoreDlg>(noSnapshots, QStringLiteral("00:1A:2B:3C:4D:5E"),
                                            QStringLiteral("192.168.1.1"));
    }
    return std::make_unique<CSaveLoadDlg>();
}

// A short name of the control that has the focus.
QString FocusName()
{
    // Returns the tokens the tab chains use: ip, list, edit, a button's shown text, or else the
    // class name. With no focus widget the answer is none.
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("none");
    // Checked first and by the parent, so a part of an IpAddressEdit reads as ip whatever its own
    // type, rather than as edit.
    if (qobject_cast<const IpAddressEdit*>(focus->parentWidget()))
        return QStringLiteral("ip");
    if (qobject_cast<const QComboBox*>(focus))
        return QStringLiteral("list");
    if (qobject_cast<const QLineEdit*>(focus))
        return QStringLiteral("edit");
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus))
        return ShownText(button->text());
    return QString::fromLatin1(focus->metaObject()->className());
}

// The window title each dialog must show in the loaded language.
QString ExpectedTitle(int kind)
{
    // Reads the same keys from whichever language is loaded at the time, so the comparison holds
    // in each language. Kinds follow MakeDialog, with 2 and any other value taking the load-file
    // title.
    const LanguageTable& language = LanguageTable::Global();
    if (kind == 0)
        return language.GetUiText("Title_Login");
    if (kind == 1)
        return language.GetUiText("Title_Policy").replace(QLatin1String("%d"), QLatin1String("2147483647"));
    if (kind == 3)
        return language.GetUiText("Title_Review");
    if (kind == 4)
        return language.GetUiText("Title_Restore");
    return language.GetUiText("Title_LoadFile");
}

// What a screen reader announces for the control.
QString AccessibleName(QWidget* control)
{
    // A control with no accessible interface gets an empty name, which everyControlHasAName
    // reports as unnamed.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every control the user can reach by keyboard or click, and each part of an
// address field.
QList<QWidget*> Controls(const QDialog& dialog)
{
    QList<QWidget*> controls;
    // Searches all descendants, so controls inside group boxes count. Labels are left out even
    // when they take focus, and an address field is added only once, on its first visible
    // focusable part, so its other parts do not add it again.
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (child->isHidden() || child->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel*>(child))
            continue;
        controls << child;
        if (auto* field = qobject_cast<IpAddressEdit*>(child->parentWidget()); field && !controls.contains(field))
            controls << field;
    }
    return controls;
}

// Indexed by the language and kind numbers the rows carry. Row names such as "English login"
// assume languages 0, 1 and 2 are English, Simplified and Traditional Chinese, and DialogNames
// follows MakeDialog's kinds.
const char* const LanguageNames[] = {"English", "Simplified Chinese", "Traditional Chinese"};
const char* const DialogNames[] = {"login", "policy editor", "load file", "review", "restore"};

// Adds 3 × 5 = 15 rows, one for each language and dialog kind, for the tests that run over every
// dialog in every language.
void AddLanguageDialogRows()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("dialogKind");
    for (int language = 0; language < 3; ++language) {
        for (int kind = 0; kind < 5; ++kind)
            QTest::addRow("%s %s", LanguageNames[language], DialogNames[kind]) << language << kind;
    }
}

} // namespace

// Each private slot is one QtTest case; a _data slot fills the rows that its namesake runs one by
// one, reading the columns with QFETCH.
class TestDialogLayout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void textsFit_data();
    void textsFit();
    void tabOrder_data();
    void tabOrder();
    void radioGroupIsOneTabStop();
    void mnemonicsAreUniqueAndComplete_data();
    void mnemonicsAreUniqueAndComplete();
    void mnemonicMovesTheFocus_data();
    void mnemonicMovesTheFocus();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void addressPartsAreNamedByPosition();
};

// QtTest calls init before each test function, so a language a previous test loaded
// (addressPartsAreNamedByPosition ends in Simplified Chinese) does not carry over.
void TestDialogLayout::init()
{
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

void TestDialogLayout::textsFit_data()
{
    AddLanguageDialogRows();
}

// Every label, button and caption shows its whole text, in each language, and
// the window says what it is.
void TestDialogLayout::textsFit()
{
    QFETCH(int, language);
    QFETCH(int, dialogKind);

    // The language is loaded before the dialog is built, and the dialog is shown so that its
    // layout gives every control its real size before anything is measured.
    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    const std::unique_ptr<QDialog> dialog = MakeDialog(dialogKind);
    dialog->show();
    QCOMPARE(dialog->windowTitle(), ExpectedTitle(dialogKind));
    QVERIFY(!dialog->windowTitle().contains(QStringLiteral("####")));
    // Equal minimum and maximum sizes mean the dialog cannot be resized, so fitting at this one
    // size is the only case to check.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // Joined into one string so that a failure prints every clipped text, separated by " | ",
    // rather than only a count.
    QCOMPARE(ClippedTexts(*dialog).join(QStringLiteral(" | ")), QString());
}

void TestDialogLayout::tabOrder_data()
{
    QTest::addColumn<int>("dialogKind");
    QTest::addColumn<QString>("chain"); // focus at opening, then after each Tab, comma-separated

    // Each entry is a FocusName token, and a button appears by its shown text. In every row the
    // last entry repeats the first, which shows that Tab wraps around.
    QTest::newRow("login") << 0 << "ip,edit,edit,Type one character at a time,Read back after Apply,OK,Cancel,ip";
    QTest::newRow("policy editor") << 1 << "list,ip,ip,ip,ip,edit,edit,list,Clear,OK,Cancel,list";
    QTest::newRow("load file: one radio stop, disabled index skipped") << 2 << "edit,...,Load all,OK,Cancel,edit";
    QTest::newRow("review: Tab leaves the text") << 3 << "QPlainTextEdit,Copy,Save,Close,QPlainTextEdit";
    QTest::newRow("restore: OK skipped while nothing is chosen")
        << 4 << "QTreeWidget,Show all routers,Cancel,QTreeWidget";
}

void TestDialogLayout::tabOrder()
{
    QFETCH(int, dialogKind);
    QFETCH(QString, chain);

    const std::unique_ptr<QDialog> dialog = MakeDialog(dialogKind);
    dialog->show();
    // Waits for activation so that focusWidget is the dialog's first control and key clicks reach
    // it.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QStringList visited{FocusName()};
    // Presses Tab once per comma, which is the entry count minus one: the login row has 8 entries,
    // so the first name is read before any Tab and 7 presses follow.
    for (qsizetype step = 1; step < chain.count(QLatin1Char(',')) + 1; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << FocusName();
    }
    QCOMPARE(visited.join(QLatin1Char(',')), chain);
}

// Tab reaches the mode group at its checked button; the arrow keys move
// within the group and choose as they go.
void TestDialogLayout::radioGroupIsOneTabStop()
{
    // Tab from the browse button must land on the checked Load all button, the group's single
    // stop.
    CSaveLoadDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* loadAll = dialog.findChild<QRadioButton*>(QStringLiteral("loadAllRadio"));
    auto* insert = dialog.findChild<QRadioButton*>(QStringLiteral("insertRadio"));
    auto* indexEdit = dialog.findChild<QLineEdit*>(QStringLiteral("indexEdit"));
    dialog.findChild<QPushButton*>(QStringLiteral("browseButton"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), loadAll);

    // Down moves the focus and checks the next button at once, which switches mode() to 1 and
    // enables the index field that the following Tab reaches.
    QTest::keyClick(loadAll, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), insert);
    QVERIFY(insert->isChecked());
    QCOMPARE(dialog.mode(), 1);
    QTest::keyClick(insert, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), indexEdit);
    // Backtab from the index field returns to the checked Insert button, and one more leaves the
    // group for the button shown as ..., so the group is a single stop in both directions.
    QTest::keyClick(indexEdit, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), insert);
    QTest::keyClick(insert, Qt::Key_Backtab);
    QCOMPARE(FocusName(), QStringLiteral("..."));

    insert->setFocus();
    // Up goes back to Load all and mode 0, which disables the index field again.
    QTest::keyClick(insert, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), loadAll);
    QCOMPARE(dialog.mode(), 0);
    QVERIFY(!indexEdit->isEnabled());
}

void TestDialogLayout::mnemonicsAreUniqueAndComplete_data()
{
    AddLanguageDialogRows();
}

// Every button and every labelled field has its own Alt key in each
// language; "..." has no room for a letter and takes Alt+B as a shortcut.
void TestDialogLayout::mnemonicsAreUniqueAndComplete()
{
    QFETCH(int, language);
    QFETCH(int, dialogKind);

    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    const std::unique_ptr<QDialog> dialog = MakeDialog(dialogKind);
    dialog->show();
    QStringList keys;
    QStringList missing;
    // Searches all descendants. Only labels with a buddy and focusable buttons are counted; other
    // fields are reached through their label's key.
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (child->isHidden())
            continue;
        QKeySequence key;
        if (auto* label = qobject_cast<QLabel*>(child)) {
            if (!label->buddy())
                continue;
            key = QKeySequence::mnemonic(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            if (button->focusPolicy() == Qt::NoFocus)
                continue; // the spin arrows belong to the index field
            // The ... button has no letter in its text, so its separate shortcut is read; every
            // other button's key comes from its & mark.
            key = button->text() == QLatin1String("...") ? button->shortcut() : QKeySequence::mnemonic(button->text());
        } else {
            continue;
        }
        // An empty key adds the object name to the list, so a failure names each control that has
        // no key.
        if (key.isEmpty())
            missing << child->objectName();
        else
            keys << key.toString();
    }
    QCOMPARE(missing, QStringList());
    // Keys are compared as strings such as Alt+P, and any repeat makes the deduplicated list
    // shorter.
    QStringList unique = keys;
    unique.removeDuplicates();
    QCOMPARE(keys.size(), unique.size());
    // Key counts by kind: login 7, policy editor 8, load file 6, ReviewDlg 3, restore 3. A control
    // that loses or gains a key changes the count even when no key repeats.
    const int expected[] = {7, 8, 6, 3, 3};
    QCOMPARE(keys.size(), expected[dialogKind]);
}

void TestDialogLayout::mnemonicMovesTheFocus_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("dialogKind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused"); // object name of the focus or its field

    // The Chinese rows check the same kind of jump with Traditional Chinese texts loaded.
    const int tc = LanguageTable::TraditionalChinese;
    QTest::newRow("login: Alt+P, password") << 0 << 0 << int(Qt::Key_P) << "passwordEdit";
    QTest::newRow("login, Chinese: Alt+U, user name") << tc << 0 << int(Qt::Key_U) << "userNameEdit";
    QTest::newRow("login: Alt+I, address") << 0 << 0 << int(Qt::Key_I) << "addressEdit";
    QTest::newRow("editor: Alt+D, destination") << 0 << 1 << int(Qt::Key_D) << "destinationAddress";
    QTest::newRow("editor, Chinese: Alt+R, start port") << tc << 1 << int(Qt::Key_R) << "startPort";
    QTest::newRow("editor: Alt+N, network list") << 0 << 1 << int(Qt::Key_N) << "wanList";
    QTest::newRow("load: Alt+F, file") << 0 << 2 << int(Qt::Key_F) << "fileEdit";
    QTest::newRow("load, Chinese: Alt+I, insert") << tc << 2 << int(Qt::Key_I) << "insertRadio";
}

void TestDialogLayout::mnemonicMovesTheFocus()
{
    QFETCH(int, language);
    QFETCH(int, dialogKind);
    QFETCH(int, key);
    QFETCH(QString, focused);

    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    const std::unique_ptr<QDialog> dialog = MakeDialog(dialogKind);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // Alt plus the letter is sent to whichever widget has the focus, so the dialog's mnemonic
    // handling must move the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // A mnemonic for an address field lands on one of its parts, so the field's object name is
    // compared instead.
    if (qobject_cast<IpAddressEdit*>(focus->parentWidget()))
        focus = focus->parentWidget();
    QCOMPARE(focus->objectName(), focused);
}

void TestDialogLayout::everyControlHasAName_data()
{
    AddLanguageDialogRows();
}

// Screen readers and tools that drive the window find each control by name.
void TestDialogLayout::everyControlHasAName()
{
    QFETCH(int, language);
    QFETCH(int, dialogKind);

    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    const std::unique_ptr<QDialog> dialog = MakeDialog(dialogKind);
    dialog->show();
    QStringList unnamed;
    for (QWidget* control : Controls(*dialog)) {
        const QString name = AccessibleName(control);
        // A name is rejected when it is blank, when it holds ####, or when it still holds an &
        // from a mnemonic mark; each failure shows as objectName "name".
        if (name.trimmed().isEmpty() || name.contains(QStringLiteral("####")) || name.contains(QLatin1Char('&')))
            unnamed << QStringLiteral("%1 \"%2\"").arg(control->objectName(), name);
    }
    QCOMPARE(unnamed, QStringList());
}

// Part names join the field's name and a 1-based position, so Part(0) is part 1 and Part(3) is
// part 4. The field itself and a plain line edit keep the label's text.
void TestDialogLayout::addressPartsAreNamedByPosition()
{
    CPolicySetDlg editor;
    editor.Edit(nullptr, 7);
    editor.show();
    auto* source = editor.findChild<IpAddressEdit*>(QStringLiteral("sourceAddress"));
    auto* mask = editor.findChild<IpAddressEdit*>(QStringLiteral("destinationMask"));
    QCOMPARE(AccessibleName(source), QStringLiteral("Source IP"));
    QCOMPARE(AccessibleName(source->Part(0)), QStringLiteral("Source IP, part 1"));
    QCOMPARE(AccessibleName(mask->Part(3)), QStringLiteral("Dest Mask, part 4"));
    QCOMPARE(AccessibleName(editor.findChild<QLineEdit*>(QStringLiteral("endPort"))), QStringLiteral("Dest End Port"));

    // Simplified Chinese has its own wording for the position. It stays loaded until init resets
    // English for the next test function.
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::SimplifiedChinese));
    // An empty RouterLogin is enough here, since only the address field's part names are read.
    CLoginDlg login(RouterLogin{});
    login.show();
    auto* address = login.findChild<IpAddressEdit*>(QStringLiteral("addressEdit"));
    QCOMPARE(AccessibleName(address->Part(1)), QString::fromUtf8("IP 地址，第 2 段"));
}

// QTEST_MAIN creates the application object and runs the private slots in declaration order; the
// .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
