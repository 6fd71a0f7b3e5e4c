/*
 * Tests the policy file load dialog with Qt Test. Each slot shows a CSaveLoadDlg, reaches its
 * controls by object name through LoadDialog, and checks the window texts, the enable state of the
 * index controls, what OK accepts or refuses, and what filePath, mode and index report afterward.
 * Browse clicks take their answers from the queue filled with FileDialog::SetNextFileName, and
 * init catches message boxes. cleanup empties that queue and reloads English, because
 * chineseMessages switches the global language.
 */
#include "dialogs/CSaveLoadDlg.h"
#include "dialogs/FileDialog.h"
#include "dialogs/MessageDialog.h"
#include "lang/LanguageTable.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

// English texts of the two refusals; okChecks, fileFieldTakesATypedPath and
// failuresShowTheWarningIcon compare collected messages against them.
const QString kNoFile = QStringLiteral("Please set file to load.");
const QString kBadIndex = QStringLiteral("Please set correct policy index.");

// The dialog's controls, found by name.
struct LoadDialog
{
    // findChild gives null for a name the dialog does not use, so a renamed control shows up as a
    // crash at its first use.
    explicit LoadDialog(CSaveLoadDlg& dialog)
        : fileEdit(dialog.findChild<QLineEdit*>(QStringLiteral("fileEdit"))),
          indexEdit(dialog.findChild<QLineEdit*>(QStringLiteral("indexEdit"))),
          browse(dialog.findChild<QPushButton*>(QStringLiteral("browseButton"))),
          ok(dialog.findChild<QPushButton*>(QStringLiteral("okButton"))),
          cancel(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))),
          loadAll(dialog.findChild<QRadioButton*>(QStringLiteral("loadAllRadio"))),
          insert(dialog.findChild<QRadioButton*>(QStringLiteral("insertRadio"))),
          spinUp(dialog.findChild<QToolButton*>(QStringLiteral("upButton"))),
          spinDown(dialog.findChild<QToolButton*>(QStringLiteral("downButton")))
    {
    }
    QLineEdit* fileEdit;
    QLineEdit* indexEdit;
    QPushButton* browse;
    QPushButton* ok;
    QPushButton* cancel;
    QRadioButton* loadAll;
    QRadioButton* insert;
    QToolButton* spinUp;
    QToolButton* spinDown;
};

} // namespace

class TestLoadDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithLoadAllAndIndexOne();
    void okChecks_data();
    void okChecks();
    void radioButtonsKeepTheIndexText();
    void cancelledPickerKeepsThePath();
    void fileFieldTakesATypedPath_data();
    void fileFieldTakesATypedPath();
    void failuresShowTheWarningIcon();
    void spinStepsTheTypedNumber_data();
    void spinStepsTheTypedNumber();
    void execResults_data();
    void execResults();
    void chineseMessages();

private:
    // Texts of the message boxes raised in the current slot, collected by the handler set in init.
    QStringList messages;
};

void TestLoadDialog::initTestCase()
{
    LanguageTable::Global().LoadLanguage(LanguageTable::English);
}

void TestLoadDialog::init()
{
    messages.clear();
    // Drops picker answers an earlier slot queued but never used, so each slot's browse clicks get
    // only its own answers.
    FileDialog::ClearNextFileNames();
    MessageDialog::SetTestHandler([this](const QString& caption, const QString& text) {
        QCOMPARE(caption, QCoreApplication::applicationName());
        messages << text;
    });
}

void TestLoadDialog::cleanup()
{
    MessageDialog::SetTestHandler(nullptr);
    FileDialog::ClearNextFileNames();
    // Restores English after chineseMessages, since the language table is global and later slots
    // compare English text.
    LanguageTable::Global().LoadLanguage(LanguageTable::English);
}

void TestLoadDialog::opensWithLoadAllAndIndexOne()
{
    CSaveLoadDlg dialog;
    dialog.show();
    const LoadDialog controls(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Load a policy file"));
    QCOMPARE(controls.fileEdit->text(), QString());
    QVERIFY(controls.loadAll->isChecked());
    QCOMPARE(controls.loadAll->text(), QStringLiteral("Load &all"));
    // The index starts at 1, with the field and its spin buttons disabled until Insert is chosen.
    QCOMPARE(controls.indexEdit->text(), QStringLiteral("1"));
    QVERIFY(!controls.indexEdit->isEnabled());
    QVERIFY(!controls.spinUp->isEnabled());
    QCOMPARE(dialog.mode(), 0);
    QVERIFY(controls.ok->isDefault());
}

void TestLoadDialog::okChecks_data()
{
    QTest::addColumn<QString>("file"); // answer of the file picker; "" = none picked
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("index");

    // Without a file, OK is refused before the index is checked, even in insert mode with a good
    // index of 5.
    QTest::newRow("no file, load all") << "" << false << "1" << kNoFile << 0 << 0;
    QTest::newRow("no file, insert") << "" << true << "5" << kNoFile << 0 << 0;
    // In load-all mode the index text is not read: junk still reports index 1.
    QTest::newRow("load all ignores the index") << "/tmp/p.csv" << false << "junk"
                                                << "" << 0 << 1;
    QTest::newRow("insert at 12") << "/tmp/p.csv" << true << "12"
                                  << "" << 1 << 12;
    // The index is read by its leading number after blanks, so " 7th" gives 7; 100000 is accepted,
    // so the test sets no upper bound.
    QTest::newRow("insert with digits then text") << "/tmp/p.csv" << true << " 7th"
                                                  << "" << 1 << 7;
    QTest::newRow("insert far beyond 100") << "/tmp/p.csv" << true << "100000"
                                           << "" << 1 << 100000;
    // Zero, negative, empty and non-numeric index texts are all refused with kBadIndex.
    QTest::newRow("insert at 0") << "/tmp/p.csv" << true << "0" << kBadIndex << 0 << 0;
    QTest::newRow("insert at -3") << "/tmp/p.csv" << true << "-3" << kBadIndex << 0 << 0;
    QTest::newRow("insert with empty index") << "/tmp/p.csv" << true << "" << kBadIndex << 0 << 0;
    QTest::newRow("insert with non-numeric index") << "/tmp/p.csv" << true << "abc" << kBadIndex << 0 << 0;
}

void TestLoadDialog::okChecks()
{
    QFETCH(QString, file);
    QFETCH(bool, insert);
    QFETCH(QString, indexText);
    QFETCH(QString, message);
    QFETCH(int, mode);
    QFETCH(int, index);

    CSaveLoadDlg dialog;
    dialog.show();
    const LoadDialog controls(dialog);
    // A queued answer is used only by a browse click, so rows without a file leave the path empty.
    if (!file.isEmpty()) {
        FileDialog::SetNextFileName(file);
        controls.browse->click();
    }
    if (insert)
        controls.insert->click();
    controls.indexEdit->setText(indexText);
    controls.ok->click();

    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    // A refused OK keeps the dialog visible; the reported values are read only after an accept.
    QCOMPARE(dialog.isVisible(), !message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(dialog.result(), 1);
        QCOMPARE(dialog.filePath(), file);
        QCOMPARE(dialog.mode(), mode);
        QCOMPARE(dialog.index(), index);
    }
}

void TestLoadDialog::radioButtonsKeepTheIndexText()
{
    CSaveLoadDlg dialog;
    dialog.show();
    const LoadDialog controls(dialog);
    FileDialog::SetNextFileName(QStringLiteral("/tmp/p.csv"));
    controls.browse->click();
    controls.insert->click();
    QVERIFY(controls.indexEdit->isEnabled());
    QVERIFY(controls.spinUp->isEnabled());
    QCOMPARE(dialog.mode(), 1);
    controls.indexEdit->setText(QStringLiteral("5"));
    // Going back to Load all disables the field but keeps its text 5, and OK then reports mode 0
    // and index 1, not 5.
    controls.loadAll->click();
    QVERIFY(!controls.indexEdit->isEnabled());
    QVERIFY(!controls.spinDown->isEnabled());
    QCOMPARE(controls.indexEdit->text(), QStringLiteral("5"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(dialog.mode(), 0);
    QCOMPARE(dialog.index(), 1);
}

void TestLoadDialog::cancelledPickerKeepsThePath()
{
    CSaveLoadDlg dialog;
    dialog.show();
    const LoadDialog controls(dialog);
    // Both answers are queued and used in order: the first click picks first.csv, and the second
    // gets an empty answer, which must leave that path in place.
    FileDialog::SetNextFileName(QStringLiteral("/data/first.csv"));
    FileDialog::SetNextFileName(QString());
    controls.browse->click();
    controls.browse->click();
    QCOMPARE(dialog.filePath(), QStringLiteral("/data/first.csv"));
    QCOMPARE(controls.fileEdit->text(), QStringLiteral("/data/first.csv"));
}

void TestLoadDialog::fileFieldTakesATypedPath_data()
{
    QTest::addColumn<QString>("picked"); // the picker's answer first; "" = not used
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path"); // "" = refused with kNoFile

    QTest::newRow("typed path") << ""
                                << "/tmp/typed.csv"
                                << "/tmp/typed.csv";
    QTest::newRow("blanks around it are dropped") << ""
                                                  << "  /tmp/typed.csv \t"
                                                  << "/tmp/typed.csv";
    // A relative path is made absolute against the current folder.
    QTest::newRow("relative to the working folder") << ""
                                                    << "rel.csv" << QDir::current().absoluteFilePath("rel.csv");
    // Blanks alone trim to nothing and are refused as no file.
    QTest::newRow("only blanks is no file") << ""
                                            << "   "
                                            << "";
    QTest::newRow("typing replaces the picked path") << "/data/picked.csv"
                                                     << "/tmp/typed.csv"
                                                     << "/tmp/typed.csv";
}

// The field is a real input: what is typed there is the file OK loads.
void TestLoadDialog::fileFieldTakesATypedPath()
{
    QFETCH(QString, picked);
    QFETCH(QString, typed);
    QFETCH(QString, path);

    CSaveLoadDlg dialog;
    dialog.show();
    const LoadDialog controls(dialog);
    QVERIFY(!controls.fileEdit->isReadOnly());
    if (!picked.isEmpty()) {
        FileDialog::SetNextFileName(picked);
        controls.browse->click();
        QCOMPARE(dialog.filePath(), picked);
        // Selecting all makes the typed text replace the picked path instead of adding to it.
        controls.fileEdit->selectAll();
    }
    QTest::keyClicks(controls.fileEdit, typed);
    int result = 0;
    // finished is caught instead of reading result, so a refused OK, which never closes the
    // dialog, leaves result at 0.
    connect(&dialog, &QDialog::finished, &dialog, [&result](int code) { result = code; });
    controls.ok->click();
    QCOMPARE(dialog.filePath(), path);
    QCOMPARE(result, path.isEmpty() ? 0 : 1);
    QCOMPARE(messages, path.isEmpty() ? QStringList{kNoFile} : QStringList());
}

void TestLoadDialog::failuresShowTheWarningIcon()
{
    CSaveLoadDlg dialog;
    dialog.show();
    // OK with no file picked is refused at once, and the message must use the warning icon.
    LoadDialog(dialog).ok->click();
    QCOMPARE(messages, QStringList{kNoFile});
    QCOMPARE(MessageDialog::LastIcon(), MessageDialog::Warning);
}

void TestLoadDialog::spinStepsTheTypedNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");

    // Stepping stops at 1 going down and at 2147483647 going up; text with no leading number steps
    // up to 1, and 41x steps from 41.
    QTest::newRow("up from 1") << "1" << int(Qt::Key_Up) << "2";
    QTest::newRow("down from 7") << "7" << int(Qt::Key_Down) << "6";
    QTest::newRow("down stops at 1") << "1" << int(Qt::Key_Down) << "1";
    QTest::newRow("up from text") << "abc" << int(Qt::Key_Up) << "1";
    QTest::newRow("up from digits then text") << "41x" << int(Qt::Key_Up) << "42";
    QTest::newRow("up past 100") << "100" << int(Qt::Key_Up) << "101";
    QTest::newRow("up stops at the 32-bit limit") << "2147483647" << int(Qt::Key_Up) << "2147483647";
}

// The arrow keys in the field and the spin's buttons step the same way.
void TestLoadDialog::spinStepsTheTypedNumber()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, shown);

    CSaveLoadDlg dialog;
    dialog.show();
    const LoadDialog controls(dialog);
    // Insert is chosen first because the field and spin buttons are disabled in load-all mode.
    controls.insert->click();
    controls.indexEdit->setText(typed);
    QTest::keyClick(controls.indexEdit, Qt::Key(key));
    QCOMPARE(controls.indexEdit->text(), shown);

    // The text is reset so the button step starts from the same value as the key step.
    controls.indexEdit->setText(typed);
    (key == Qt::Key_Up ? controls.spinUp : controls.spinDown)->click();
    QCOMPARE(controls.indexEdit->text(), shown);
}

void TestLoadDialog::execResults_data()
{
    // way picks the exit (0 OK, 1 Cancel button, 2 Escape, 3 close box); OK returns 1 and the
    // other three return 2.
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << 0 << 1;
    QTest::newRow("Cancel button") << 1 << 2;
    QTest::newRow("Escape") << 2 << 2;
    QTest::newRow("close box") << 3 << 2;
}

void TestLoadDialog::execResults()
{
    QFETCH(int, way);
    QFETCH(int, result);

    CSaveLoadDlg dialog;
    // Queued on a zero timer because exec blocks in its own loop; the file is picked first so that
    // OK passes its file check.
    QTimer::singleShot(0, &dialog, [&dialog, way] {
        const LoadDialog controls(dialog);
        FileDialog::SetNextFileName(QStringLiteral("/tmp/p.csv"));
        controls.browse->click();
        if (way == 0)
            controls.ok->click();
        else if (way == 1)
            controls.cancel->click();
        else if (way == 2)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    QCOMPARE(dialog.exec(), result);
}

void TestLoadDialog::chineseMessages()
{
    // Switches the global table for this slot only; cleanup puts English back.
    LanguageTable::Global().LoadLanguage(LanguageTable::SimplifiedChinese);
    CSaveLoadDlg dialog;
    dialog.show();
    const LoadDialog controls(dialog);
    // The title and the refusal text both come from the loaded language table.
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("读取 Policy 文件"));
    controls.ok->click();
    QCOMPARE(messages, QStringList{QString::fromUtf8("请设置要读取文件名.")});
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed for the
// Q_OBJECT class declared in this .cpp.
QTEST_MAIN(TestLoadDialog)
#include "tst_csaveloaddlg.moc"
