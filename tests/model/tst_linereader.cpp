/*
 * Checks LineReader's two jobs: reading a whole file into a string within a byte limit, and
 * splitting text into lines before trimming blank lines at the end. Read reports Read, TooLarge or
 * CannotOpen. The first table shows that a file of exactly the limit still reads and one byte more
 * does not. On any status but Read, the output string comes back empty. The second table shows
 * that lines of nothing but spaces or tabs, with \n or \r\n endings, count as blank, and only the
 * run at the end is dropped.
 */
#include "model/LineReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLineReader : public QObject
{
    Q_OBJECT
private slots:
    void readStopsAtTheLimit_data();
    void readStopsAtTheLimit();
    void dropTrailingBlankLines_data();
    void dropTrailingBlankLines();
};

void TestLineReader::readStopsAtTheLimit_data()
{
    QTest::addColumn<QString>("file"); // "" for a generated file of `bytes`
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("status");

    using Status = LineReader::Status;
    QTest::newRow("below the limit") << QString() << 99 << 100 << int(Status::Read);
    QTest::newRow("exactly the limit") << QString() << 100 << 100 << int(Status::Read);
    QTest::newRow("one byte over") << QString() << 101 << 100 << int(Status::TooLarge);
    QTest::newRow("several blocks over") << QString() << 300000 << 100000 << int(Status::TooLarge);
    // An empty file under limit 0 reads, so the limit is inclusive.
    QTest::newRow("empty, limit 0") << QString() << 0 << 0 << int(Status::Read);
#ifdef Q_OS_UNIX
    // /dev/zero never ends, so TooLarge shows that Read stops once past the limit instead of
    // reading forever.
    QTest::newRow("a device that never ends") << QStringLiteral("/dev/zero") << 0 << (1 << 20) << int(Status::TooLarge);
#endif
    QTest::newRow("missing") << QStringLiteral("/nonexistent/x.csv") << 0 << 100 << int(Status::CannotOpen);
}

void TestLineReader::readStopsAtTheLimit()
{
    QFETCH(QString, file);
    QFETCH(int, bytes);
    QFETCH(int, limit);
    QFETCH(int, status);

    QTemporaryDir dir;
    if (file.isEmpty()) {
        file = dir.filePath("big.csv");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(QByteArray(bytes, '7')), qint64(bytes));
    }
    // The string starts non-empty. On Read its size must equal the file's, so Read replaces the
    // content rather than appending, and on failure it must be emptied.
    std::string content = "left over";
    QCOMPARE(int(LineReader::Read(file.toStdString(), content, uint64_t(limit))), status);
    QCOMPARE(content.size(), size_t(status == int(LineReader::Status::Read) ? bytes : 0));
}

void TestLineReader::dropTrailingBlankLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("none") << QByteArray("a\nb") << 2;
    QTest::newRow("one empty line") << QByteArray("a\r\n\r\n") << 1;
    QTest::newRow("blanks and tabs") << QByteArray("a\n \t\n\n") << 1;
    // "a\n\nb\n\n" keeps a, the empty line and b, which is 3. Only the blank lines after b are
    // dropped.
    QTest::newRow("a blank line inside stays") << QByteArray("a\n\nb\n\n") << 3;
    QTest::newRow("only blank lines") << QByteArray("\n\n \n") << 0;
    // The explicit length keeps the NUL byte, which a char* constructor would stop at. A NUL is
    // not whitespace, so its line stays.
    QTest::newRow("a NUL is no blank") << QByteArray("a\n\0\n", 4) << 2;
}

void TestLineReader::dropTrailingBlankLines()
{
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    // The views point into text's bytes, which stay alive until the test ends.
    std::vector<std::string_view> split = LineReader::SplitLines(std::string_view(text.constData(), text.size()));
    LineReader::DropTrailingBlankLines(split);
    QCOMPARE(int(split.size()), lines);
}

QTEST_APPLESS_MAIN(TestLineReader)
#include "tst_linereader.moc"
