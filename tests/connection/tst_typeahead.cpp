// Type-ahead typing and the safe erase of a line whose echo failed, against
// the scripted router CLI with echo faults; and the reading of the echo
// itself. Whatever the fault, no carriage return may end a line other than
// the command or an empty one.
#include "connection/TelnetDataFilter.h"
#include "connection/TelnetSession.h"
#include "connection/TypedEcho.h"
#include "tests/support/ScriptedCli.h"

#include <QTest>

#include <algorithm>

using Packets = QList<QByteArray>;
using Result = TelnetSession::CommandResult;

Q_DECLARE_METATYPE(TelnetSession::CommandResult)

namespace {

const QByteArray kWrite = "network policy -v 7 0 192.168.1.0 255.255.255.0 1 65535 2 10.0.0.0 255.0.0.0";

// What goes wrong in the router's line editor. Positions count the line
// characters typed since the login, from 0.
struct EchoFaults
{
    bool dropTypeAhead = false;   // of a send of several bytes only the first is kept
    int lateFrom = -1;            // the echo from this position on comes only with the next send
    int silentFrom = -1;          // characters from this position on are kept but never echoed
    int wrongAt = -1;             // the echo of this position is 'X'
    bool doubled = false;         // every character is echoed twice
    bool wrapAt80 = false;        // CR LF after column 80, the prompt included
    bool telnetInEcho = false;    // telnet commands and an escape sequence inside the echo, cut across packets
    bool ignoreBackspace = false; // backspaces neither erase nor echo
    bool erasureDoubled = false;  // each erasure is echoed twice
    int closeAfter = -1;          // the connection closes once this many characters came
    char wrongChar = 0;           // every echo of this character is 'X'
    int injectAt = -1;            // `injected` follows the echo of this position
    QByteArray injected;
};

} // namespace

Q_DECLARE_METATYPE(EchoFaults)

namespace {

// The echo of one send as the faulty line editor shows it. The echo of a
// backspace passes unchanged.
ScriptedCli::EchoPolicy FaultyEcho(const EchoFaults& faults)
{
    return [faults](const QByteArray& echo, int typedBefore) {
        if (echo == "\b \b")
            return Packets{faults.erasureDoubled ? echo + echo : echo};
        QByteArray shown;
        for (qsizetype i = 0; i < echo.size(); ++i) {
            const int position = typedBefore + int(i);
            if (faults.silentFrom >= 0 && position >= faults.silentFrom)
                break;
            const bool wrong = position == faults.wrongAt || (faults.wrongChar && echo[i] == faults.wrongChar);
            shown += QByteArray(faults.doubled ? 2 : 1, wrong ? 'X' : echo[i]);
            if (position == faults.injectAt)
                shown += faults.injected;
            if (faults.wrapAt80 && (ScriptedCli::kPrompt.size() + position + 1) % 80 == 0)
                shown += "\r\n";
        }
        if (faults.telnetInEcho && shown.size() > 4) {
            // IAC WILL ECHO, a subnegotiation and an erase-to-end sequence,
            // the packet cut inside the subnegotiation.
            shown.insert(3, QByteArray::fromHex("fffb01fffa1801fff0") + "\x1b[K");
            return Packets{shown.left(8), shown.mid(8)};
        }
        return shown.isEmpty() ? Packets{} : Packets{shown};
    };
}

// A logged-in session over the scripted CLI with the given faults.
struct Fixture
{
    explicit Fixture(const EchoFaults& faults, TelnetSession::Typing typing = TelnetSession::Typing::TypeAhead)
        : session(cli)
    {
        cli.echo = FaultyEcho(faults);
        cli.dropTypeAhead = faults.dropTypeAhead;
        cli.ignoreBackspace = faults.ignoreBackspace;
        cli.echoLateFrom = faults.lateFrom < 0 ? ScriptedCli::kNever : faults.lateFrom + 1;
        cli.closeAfterTyped = faults.closeAfter < 0 ? ScriptedCli::kNever : faults.closeAfter;
        loggedIn = session.Login("r5500", "korvex", 2000) == TelnetSession::LoginOk;
        sendsAtLogin = cli.sends.size();
        session.SetTyping(typing);
    }
    // The sends of the commands, without the login's.
    QByteArrayList CommandSends() const { return cli.sends.mid(sendsAtLogin); }
    int Backspaces() const { return int(CommandSends().join().count('\b')); }
    // True when every line run was empty or exactly `command`.
    bool RanOnly(const QByteArray& command) const
    {
        return std::all_of(cli.lines.begin(), cli.lines.end(),
                           [&](const QByteArray& ran) { return ran.isEmpty() || ran == command; });
    }

    ScriptedCli cli;
    TelnetSession session;
    bool loggedIn = false;
    qsizetype sendsAtLogin = 0;
};

} // namespace

class TestTypeAhead : public QObject
{
    Q_OBJECT
private slots:
    void readsEcho_data();
    void readsEcho();
    void typeAhead_data();
    void typeAhead();
    void brokenPerCharacterTyping_data();
    void brokenPerCharacterTyping();
    void perCharacterEchoCompared_data();
    void perCharacterEchoCompared();
    void failedEchoFallsBackToPerCharacter();
    void unerasedLineEndsTheSession();
    void perCharacterStaysTheDefault();
};

void TestTypeAhead::readsEcho_data()
{
    QTest::addColumn<Packets>("packets");
    QTest::addColumn<int>("match");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("erased");
    QTest::addColumn<bool>("plain");

    const int complete = int(TypedEcho::Match::Complete);
    const int partial = int(TypedEcho::Match::Partial);
    const int differs = int(TypedEcho::Match::Differs);
    QTest::newRow("exact") << Packets{"abc"} << complete << 3 << 0 << true;
    QTest::newRow("split over packets") << Packets{"a", "", "bc"} << complete << 3 << 0 << true;
    QTest::newRow("wrapped line, NUL padding") << Packets{"ab\r\n", QByteArray("\0c", 2)} << complete << 3 << 0 << true;
    QTest::newRow("telnet option inside, cut across packets") << Packets{"a\xff", "\xfb",
                                                                         "\x01"
                                                                         "bc"}
                                                              << complete << 3 << 0 << true;
    QTest::newRow("subnegotiation with an escaped IAC") << Packets{"a"
                                                                   "\xff\xfa\x18\xff\xff"
                                                                   "x\xff",
                                                                   "\xf0"
                                                                   "bc"}
                                                        << complete << 3 << 0 << true;
    QTest::newRow("two-byte telnet command") << Packets{"a\xff\xf1"
                                                        "bc"}
                                             << complete << 3 << 0 << true;
    QTest::newRow("IAC IAC is a data byte") << Packets{"a\xff\xff"
                                                       "bc"}
                                            << differs << 4 << 0 << true;
    QTest::newRow("escape sequences") << Packets{"\x1b[2K\x1b"
                                                 "7a",
                                                 "b\x1b[", "1;80Hc"}
                                      << complete << 3 << 0 << true;
    QTest::newRow("beginning only") << Packets{"ab"} << partial << 2 << 0 << true;
    QTest::newRow("escape sequence not ended") << Packets{"abc\x1b["} << partial << 3 << 0 << false;
    QTest::newRow("different byte") << Packets{"aXc"} << differs << 3 << 0 << true;
    QTest::newRow("more than typed") << Packets{"abcc"} << differs << 4 << 0 << true;
    QTest::newRow("erasures") << Packets{"ab\b \b", "c\b", " \b"} << differs << 3 << 2 << true;
    QTest::newRow("lone backspace") << Packets{"ab\b"} << differs << 2 << 0 << false;
    QTest::newRow("bell") << Packets{"a\a"} << differs << 1 << 0 << false;
    // Taken into the line, not added by the terminal: never a match.
    QTest::newRow("NUL inside the text") << Packets{QByteArray("a\0bc", 4)} << differs << 3 << 0 << false;
    QTest::newRow("injected escape") << Packets{"a\x1b", "Xbc"} << differs << 3 << 0 << false;
    QTest::newRow("colour sequence") << Packets{"a\x1b[1mbc"} << differs << 3 << 0 << false;
    QTest::newRow("cursor hidden") << Packets{"a\x1b[?25lbc"} << differs << 3 << 0 << false;
}

void TestTypeAhead::readsEcho()
{
    QFETCH(Packets, packets);
    QFETCH(int, match);
    QFETCH(int, typed);
    QFETCH(int, erased);
    QFETCH(bool, plain);

    // As the session reads it: telnet commands out first.
    TelnetDataFilter filter;
    TypedEcho echo;
    for (const QByteArray& packet : packets)
        echo.Add(filter.Clean(packet));
    QCOMPARE(int(echo.Compare("abc")), match);
    const TypedEcho::Line line = echo.CountLine();
    QCOMPARE(line.typed, typed);
    QCOMPARE(line.erased, erased);
    QCOMPARE(line.plain, plain);
}

void TestTypeAhead::typeAhead_data()
{
    QTest::addColumn<EchoFaults>("faults");
    QTest::addColumn<Result>("result");
    QTest::addColumn<int>("backspaces");

    const int all = int(kWrite.size());
    QTest::newRow("echo matches") << EchoFaults{} << Result::Ok << 0;
    QTest::newRow("echo wraps at 80 columns") << EchoFaults{.wrapAt80 = true} << Result::Ok << 0;
    QTest::newRow("telnet commands inside the echo") << EchoFaults{.telnetInEcho = true} << Result::Ok << 0;
    // The one kept character is erased; a further backspace brings no echo,
    // so nothing is left.
    QTest::newRow("type-ahead dropped") << EchoFaults{.dropTypeAhead = true} << Result::EchoFailedLineErased << 2;
    QTest::newRow("different byte") << EchoFaults{.wrongAt = 20} << Result::EchoFailedLineErased << all;
    QTest::newRow("second half late") << EchoFaults{.lateFrom = 38} << Result::EchoFailedLineErased << all;
    // Nothing shown after the prompt: a probe character typed alone, then
    // every character sent erased.
    QTest::newRow("no echo of characters") << EchoFaults{.silentFrom = 0} << Result::EchoFailedLineErased << all + 1;
    QTest::newRow("echo doubled") << EchoFaults{.doubled = true} << Result::LineNotErased << 0;
    QTest::newRow("dropped, backspace ignored")
        << EchoFaults{.dropTypeAhead = true, .ignoreBackspace = true} << Result::LineNotErased << 1;
    QTest::newRow("late, backspace ignored")
        << EchoFaults{.lateFrom = 38, .ignoreBackspace = true} << Result::LineNotErased << 1;
    QTest::newRow("closed mid-echo") << EchoFaults{.closeAfter = 30} << Result::LineNotErased << 0;
    // Counted as two, the erasures would show the line empty half-way.
    QTest::newRow("erasure echoed twice")
        << EchoFaults{.wrongAt = 20, .erasureDoubled = true} << Result::LineNotErased << 1;
    QTest::newRow("NUL taken into the line")
        << EchoFaults{.injectAt = 30, .injected = QByteArray(1, '\0')} << Result::LineNotErased << 0;
    QTest::newRow("escape taken into the line") << EchoFaults{.injectAt = 30,
                                                              .injected = "\x1b"
                                                                          "q"}
                                                << Result::LineNotErased << 0;
}

void TestTypeAhead::typeAhead()
{
    QFETCH(EchoFaults, faults);
    QFETCH(Result, result);
    QFETCH(int, backspaces);

    Fixture f(faults);
    QVERIFY(f.loggedIn);
    const bool ok = f.session.RunCommandNoReply(kWrite);

    QCOMPARE(ok, result == Result::Ok);
    QCOMPARE(f.session.LastResult(), result);
    QCOMPARE(f.Backspaces(), backspaces);
    QVERIFY2(f.RanOnly(kWrite), f.cli.lines.join('|').constData());
    if (ok) {
        // The fresh prompt's carriage return and the whole command in one
        // write, its own carriage return after the echo.
        QCOMPARE(f.CommandSends(), (QByteArrayList{"\r" + kWrite, "\r"}));
        QCOMPARE(f.cli.lines, (QByteArrayList{"", kWrite}));
        return;
    }
    QCOMPARE(f.CommandSends().join().count('\r'), 1); // the fresh prompt's only
    QCOMPARE(f.session.CurrentTyping(), TelnetSession::Typing::PerCharacter);
    QVERIFY(f.session.EchoCheckFailed());
    if (result == Result::EchoFailedLineErased)
        QCOMPARE(f.cli.UnfinishedLine(), QByteArray());
    QCOMPARE(f.cli.closed, result == Result::LineNotErased);
}

void TestTypeAhead::brokenPerCharacterTyping_data()
{
    QTest::addColumn<EchoFaults>("faults");
    QTest::addColumn<Result>("result");

    QTest::newRow("echo late, character kept") << EchoFaults{.lateFrom = 10} << Result::Failed;
    QTest::newRow("echo lost, character kept") << EchoFaults{.silentFrom = 10} << Result::Failed;
    QTest::newRow("first echo lost") << EchoFaults{.silentFrom = 0} << Result::Failed;
    QTest::newRow("echo lost, backspace ignored")
        << EchoFaults{.silentFrom = 10, .ignoreBackspace = true} << Result::LineNotErased;
    QTest::newRow("closed mid-command") << EchoFaults{.closeAfter = 10} << Result::LineNotErased;
}

// A per-character command cut short: what was typed is erased and checked,
// and the next command runs on a clean line, or the session ends.
void TestTypeAhead::brokenPerCharacterTyping()
{
    QFETCH(EchoFaults, faults);
    QFETCH(Result, result);

    Fixture f(faults, TelnetSession::Typing::PerCharacter);
    QVERIFY(f.loggedIn);
    QVERIFY(!f.session.RunCommandNoReply(kWrite));
    QCOMPARE(f.session.LastResult(), result);
    QVERIFY(!f.session.EchoCheckFailed());
    if (result == Result::Failed)
        QCOMPARE(f.cli.UnfinishedLine(), QByteArray());
    QCOMPARE(f.cli.closed, result == Result::LineNotErased);

    f.session.RunCommandNoReply("ab");
    QVERIFY2(f.RanOnly("ab"), f.cli.lines.join('|').constData());
}

void TestTypeAhead::perCharacterEchoCompared_data()
{
    QTest::addColumn<EchoFaults>("faults");
    QTest::addColumn<Result>("result");
    QTest::addColumn<int>("lines"); // lines run: the fresh prompt's, and the write's when it ran

    QTest::newRow("echo right") << EchoFaults{} << Result::Ok << 2;
    // Positions count from the login: the retyped line's are later ones.
    QTest::newRow("one wrong echo: erased, typed again") << EchoFaults{.wrongAt = 20} << Result::Ok << 2;
    QTest::newRow("wrong every time") << EchoFaults{.wrongChar = '7'} << Result::EchoMismatch << 1;
    QTest::newRow("NUL taken into the line")
        << EchoFaults{.injectAt = 30, .injected = QByteArray(1, '\0')} << Result::LineNotErased << 1;
    QTest::newRow("escape taken into the line") << EchoFaults{.injectAt = 30,
                                                              .injected = "\x1b"
                                                                          "q"}
                                                << Result::LineNotErased << 1;
    // An erasure no backspace of ours asked for: the line is no longer known.
    QTest::newRow("erasure in the echo of a character")
        << EchoFaults{.injectAt = 30, .injected = "\b \b"} << Result::LineNotErased << 1;
    // A subnegotiation never ended swallows every later echo: the erasures
    // come, unseen, and are no silence.
    QTest::newRow("echo swallowed by a telnet command")
        << EchoFaults{.injectAt = 30, .injected = "\xff\xfa\x01"} << Result::LineNotErased << 1;
    QTest::newRow("cursor move around the text")
        << EchoFaults{.injectAt = 30, .injected = "\x1b[1D\x1b[1C"} << Result::Ok << 2;
}

// One character at a time, each echo must be the character typed. A line the
// echo shows different is erased and typed once more; a second difference,
// or a line holding something else than typed text, ends the session without
// its carriage return.
void TestTypeAhead::perCharacterEchoCompared()
{
    QFETCH(EchoFaults, faults);
    QFETCH(Result, result);
    QFETCH(int, lines);

    Fixture f(faults, TelnetSession::Typing::PerCharacter);
    QVERIFY(f.loggedIn);
    QCOMPARE(f.session.RunCommandNoReply(kWrite), result == Result::Ok);
    QCOMPARE(f.session.LastResult(), result);
    QCOMPARE(f.cli.lines.size(), lines);
    QVERIFY2(f.RanOnly(kWrite), f.cli.lines.join('|').constData());
    QCOMPARE(f.session.Ended(), result != Result::Ok);
    QCOMPARE(f.cli.closed, result != Result::Ok);
    if (result == Result::EchoMismatch) {
        // Typed twice, erased twice, never ended.
        QCOMPARE(f.Backspaces(), 2 * int(kWrite.indexOf('7') + 1));
        QCOMPARE(f.CommandSends().join().count('\r'), 1);
    }
}

void TestTypeAhead::failedEchoFallsBackToPerCharacter()
{
    Fixture f(EchoFaults{.dropTypeAhead = true});
    QVERIFY(f.loggedIn);
    QVERIFY(!f.session.RunCommandNoReply(kWrite));
    QCOMPARE(f.session.LastResult(), Result::EchoFailedLineErased);

    const qsizetype sendsBefore = f.cli.sends.size();
    QVERIFY(f.session.RunCommandNoReply(kWrite));
    QCOMPARE(f.session.LastResult(), Result::Ok);
    // A fresh prompt, one byte per send, the carriage return.
    QCOMPARE(f.cli.sends.size() - sendsBefore, kWrite.size() + 2);
    QCOMPARE(f.cli.lines, (QByteArrayList{"", "", kWrite}));
}

void TestTypeAhead::unerasedLineEndsTheSession()
{
    Fixture f(EchoFaults{.dropTypeAhead = true, .ignoreBackspace = true});
    QVERIFY(f.loggedIn);
    QVERIFY(!f.session.RunCommandNoReply(kWrite));
    const QByteArrayList sends = f.cli.sends;

    QByteArray reply;
    QVERIFY(!f.session.RunCommand(reply, "system status"));
    QVERIFY(!f.session.RunCommandNoReply("network policy -commit"));
    QCOMPARE(f.session.LastResult(), Result::LineNotErased);
    QCOMPARE(f.cli.sends, sends);
}

void TestTypeAhead::perCharacterStaysTheDefault()
{
    Fixture f(EchoFaults{}, TelnetSession::Typing::PerCharacter);
    QCOMPARE(TelnetSession(f.cli).CurrentTyping(), TelnetSession::Typing::PerCharacter);
    QVERIFY(f.session.RunCommandNoReply("ab"));
    QCOMPARE(f.CommandSends(), (QByteArrayList{"\r", "a", "b", "\r"}));
}

QTEST_GUILESS_MAIN(TestTypeAhead)
#include "tst_typeahead.moc"
