#pragma once

#include "connection/RouterConnection.h"
#include "connection/TelnetDataFilter.h"

#include <QByteArray>

// A connection between the session and a router that watches every carriage
// return the session sends: the line it ends (what was typed, backspaces
// applied) must be what the echo since the line's first character shows,
// once the terminal's additions (line ends, NULs, escape sequences) are
// removed and the erasures "\b \b" applied. When the line went out in the
// same write as the carriage return before it, the echo starts with the
// fresh prompt: everything up to its "> " is left out.
//
// One exception: an echo that shows the line empty after the session's own
// backspaces. A router may have dropped typed characters without echoing
// them; the session then ends its erasing on a backspace the router no
// longer echoes, and the line is empty although more was sent.
class EchoOracle : public RouterConnection
{
public:
    explicit EchoOracle(RouterConnection& router)
        : router(router)
    {
    }

    // Lines ended before this call (the login's) are not checked.
    void Start() { watching = true; }
    // The first line ended against its echo, empty when none.
    const QByteArray& Violation() const { return violation; }

    bool Create() override { return router.Create(); }
    bool ConnectTo(const QString& host, quint16 port, int timeoutMs) override
    {
        return router.ConnectTo(host, port, timeoutMs);
    }
    void Close() override { router.Close(); }
    qint64 Send(const char* data, int count) override;
    bool WaitForPacket(char* buffer, int& outLength, int timeoutMs) override;
    void PauseWithMessages(int ms) override { router.PauseWithMessages(ms); }
    bool HasQueuedPacket() const override { return router.HasQueuedPacket(); }
    bool ConnectionLost() const override { return router.ConnectionLost(); }

    // The echo as a terminal shows the line: additions removed, erasures applied.
    static QByteArray Shown(const QByteArray& echo);

private:
    void CheckLineEnd();

    RouterConnection& router;
    TelnetDataFilter filter;
    bool watching = false;
    bool lineStarted = false;
    bool startedBehindLineEnd = false;
    bool lastWasBackspace = false;
    QByteArray line;
    QByteArray echo;
    QByteArray violation;
};

inline qint64 EchoOracle::Send(const char* data, int count)
{
    bool lineEndInThisSend = false;
    for (int i = 0; i < count && data; ++i) {
        const char byte = data[i];
        if (byte == '\r') {
            CheckLineEnd();
            line.clear();
            echo.clear();
            lineStarted = false;
            lineEndInThisSend = true;
            continue;
        }
        if (!lineStarted) {
            lineStarted = true;
            startedBehindLineEnd = lineEndInThisSend;
            echo.clear();
        }
        if (byte == '\b')
            line.chop(1);
        else
            line += byte;
        lastWasBackspace = byte == '\b';
    }
    return router.Send(data, count);
}

inline bool EchoOracle::WaitForPacket(char* buffer, int& outLength, int timeoutMs)
{
    const bool got = router.WaitForPacket(buffer, outLength, timeoutMs);
    if (got && outLength > 0) {
        const QByteArray data = filter.Clean(QByteArrayView(buffer, outLength));
        if (lineStarted)
            echo += data;
    }
    return got;
}

inline void EchoOracle::CheckLineEnd()
{
    if (!watching || line.isEmpty() || !violation.isEmpty())
        return;
    QByteArray shown = echo;
    if (startedBehindLineEnd) {
        const qsizetype prompt = shown.indexOf("> ");
        shown = prompt < 0 ? QByteArray() : shown.mid(prompt + 2);
    }
    const QByteArray shownLine = Shown(shown);
    if (shownLine != line && !(shownLine.isEmpty() && lastWasBackspace))
        violation = line;
}

inline QByteArray EchoOracle::Shown(const QByteArray& echo)
{
    // First what the terminal adds, then the erasures.
    QByteArray text;
    for (qsizetype i = 0; i < echo.size(); ++i) {
        const char c = echo[i];
        if (c == '\r' || c == '\n' || c == '\0')
            continue;
        if (c == 27) {
            // ESC [ parameters final, or ESC and one byte.
            if (i + 1 < echo.size() && echo[i + 1] == '[') {
                i += 2;
                while (i < echo.size() && echo[i] >= 0x20 && echo[i] <= 0x3F)
                    ++i;
            } else {
                ++i;
            }
            continue;
        }
        text += c;
    }
    QByteArray shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\b' && i + 2 < text.size() && text[i + 1] == ' ' && text[i + 2] == '\b') {
            shown.chop(1);
            i += 2;
            continue;
        }
        shown += text[i];
    }
    return shown;
}
