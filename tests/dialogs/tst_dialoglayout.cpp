#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/IpAddressEdit.h"
#include "lang/LanguageTable.h"

#include <QApplication>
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

// The width a control needs to show its whole text on one line.
int NeededWidth(const QWidget* control, const QString& text)
{
    const int textWidth = control->fontMetrics().horizontalAdvance(text);
    if (qobject_cast<const QRadioButton*>(control))
        return control->sizeHint().width();
    if (qobject_cast<const QPushButton*>(control))
        return textWidth + 2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin);
    return textWidth;
}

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
        if (text.contains(QStringLiteral("####")) || NeededWidth(control, text) > control->width()
            || control->fontMetrics().height() > control->height())
            clipped << text;
    }
    return clipped;
}

std::unique_ptr<QDialog> MakeDialog(int kind)
{
    if (kind == 0)
        return std::make_unique<CLoginDlg>(RouterLogin{QStringLiteral("192.168.1.1"), QStringLiteral("korvex"), {}});
    if (kind == 1) {
        auto editor = std::make_unique<CPolicySetDlg>();
        editor->Edit(nullptr, 2147483647);
        return editor;
    }
    return std::make_unique<CSaveLoadDlg>();
}

// A short name of the control that has the focus.
QString FocusName()
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("none");
    if (qobject_cast<const IpAddressEdit*>(focus->parentWidget()))
        return QStringLiteral("ip");
    if (qobject_cast<const QComboBox*>(focus))
        return QStringLiteral("list");
    if (qobject_cast<const QLineEdit*>(focus))
        return QStringLiteral("edit");
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus))
        return button->text();
    return QString::fromLatin1(focus->metaObject()->className());
}

} // namespace

class TestDialogLayout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void textsFit_data();
    void textsFit();
    void tabOrder_data();
    void tabOrder();
};

void TestDialogLayout::init()
{
    QVERIFY(LanguageTable::Global().LoadLanguage(LanguageTable::English));
}

void TestDialogLayout::textsFit_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("dialogKind");
    const char* languages[] = {"English", "Simplified Chinese", "Traditional Chinese"};
    const char* dialogs[] = {"login", "policy editor", "load file"};
    for (int language = 0; language < 3; ++language) {
        for (int kind = 0; kind < 3; ++kind)
            QTest::addRow("%s %s", languages[language], dialogs[kind]) << language << kind;
    }
}

// Every label, button and caption shows its whole text, in each language.
void TestDialogLayout::textsFit()
{
    QFETCH(int, language);
    QFETCH(int, dialogKind);

    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    const std::unique_ptr<QDialog> dialog = MakeDialog(dialogKind);
    dialog->show();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QCOMPARE(ClippedTexts(*dialog).join(QStringLiteral(" | ")), QString());
}

void TestDialogLayout::tabOrder_data()
{
    QTest::addColumn<int>("dialogKind");
    QTest::addColumn<QString>("chain");   // focus at opening, then after each Tab

    QTest::newRow("login") << 0 << "ip edit edit OK Cancel ip";
    QTest::newRow("policy editor") << 1 << "list ip ip ip ip edit edit list Clear OK Cancel list";
    QTest::newRow("load file skips radios and the disabled index") << 2 << "edit ... OK Cancel edit";
}

void TestDialogLayout::tabOrder()
{
    QFETCH(int, dialogKind);
    QFETCH(QString, chain);

    const std::unique_ptr<QDialog> dialog = MakeDialog(dialogKind);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QStringList visited{FocusName()};
    for (qsizetype step = 1; step < chain.count(QLatin1Char(' ')) + 1; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << FocusName();
    }
    QCOMPARE(visited.join(QLatin1Char(' ')), chain);
}

QTEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
