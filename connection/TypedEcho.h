#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What the router's echo shows of a line being typed. Packets are added as
// they arrive; telnet commands (IAC ...), terminal escape sequences (ESC [ ...
// final byte, or ESC and one byte), CR, LF and NUL are removed on the way, and
// a sequence split across packets is still removed whole. What remains is
// the shown text: printable bytes and backspaces, in arrival order.
//
// A long line wraps at 80 columns on the router's terminal; the wrap is only
// CR LF or escape sequences, so it never reaches the shown text.
class TypedEcho
{
public:
    enum class Match { Complete, Partial, Differs };
    // The shown text read as a line being typed and erased.
    struct Line
    {
        int typed = 0;   // printable bytes, other than the blank of an erasure
        int erased = 0;  // erasures "\b \b"
        bool plain = true;  // false: a lone backspace or another control byte
    };

    // Adds the bytes of one received packet.
    void Add(QByteArrayView packet);
    // Every printable byte and backspace shown since the start.
    const QByteArray& Shown() const { return shown; }
    // Complete when the shown text is exactly `typed`; Partial while it is a
    // proper beginning of it (the rest may still come); else Differs.
    Match Compare(QByteArrayView typed) const;
    // Counts the typed characters and the erasures the echo shows.
    Line CountLine() const;
    // True when the text shown after position `mark` (a Shown().size() taken
    // earlier) ends with one erasure "\b \b".
    bool EndsWithErasureAfter(qsizetype mark) const;

private:
    enum class Skip { None, Iac, IacOption, Subnegotiation, SubnegotiationIac, Escape, ControlSequence };

    Skip skip = Skip::None;
    QByteArray shown;
};
