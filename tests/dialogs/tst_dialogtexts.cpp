/*
 * Checks that the login, policy editor and load-file dialogs show every text whole in each of
 * three languages, are fixed in size and keep the window title Dialog. ClippedTexts lists each
 * direct child whose text holds ####, is wider than its control, or needs more height than the
 * control has, and textsFit requires that list to be empty.
 */
#include "dialogs/CLoginDlg.h"
#include "dialogs/CPolicySetDlg.h"
#include "dialogs/CSaveLoadDlg.h"
#include "lang/LanguageTable.h"

#include <QApplication>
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
    // Measures the text as it is stored, so any & in it counts toward the width.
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
    // Every direct child is measured, hidden or not, and a wrapping label gets the same one-line
    // test as any other control.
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

} // namespace

// Every label, button and caption shows its whole text, in each language.
class TestDialogTexts : public QObject
{
    Q_OBJECT
private slots:
    void textsFit_data();
    void textsFit();
};

void TestDialogTexts::textsFit_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("dialogKind");
    // 3 × 3 rows; names such as "English login" assume languages 0, 1 and 2 come in this order.
    const char* languages[] = {"English", "Simplified Chinese", "Traditional Chinese"};
    const char* dialogs[] = {"login", "policy editor", "load file"};
    for (int language = 0; language < 3; ++language) {
        for (int kind = 0; kind < 3; ++kind)
            QTest::addRow("%s %s", languages[language], dialogs[kind]) << language << kind;
    }
}

void TestDialogTexts::textsFit()
{
    QFETCH(int, language);
    QFETCH(int, dialogKind);

    QVERIFY(LanguageTable::Global().LoadLanguage(language));
    std::unique_ptr<QDialog> dialog;
    if (dialogKind == 0) {
        dialog = std::make_unique<CLoginDlg>();
    } else if (dialogKind == 1) {
        auto editor = std::make_unique<CPolicySetDlg>();
        // The index is set directly on the field, to the largest 32-bit int, without calling any
        // edit method.
        editor->index = 2147483647;
        dialog = std::move(editor);
    } else {
        dialog = std::make_unique<CSaveLoadDlg>();
    }
    dialog->show();
    // The title must stay Dialog whatever language is loaded.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // An empty join means nothing is clipped; otherwise the failure message lists each clipped
    // text.
    QCOMPARE(ClippedTexts(*dialog).join(QStringLiteral(" | ")), QString());
}

QTEST_MAIN(TestDialogTexts)
#include "tst_dialogtexts.moc"
