#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What the router's echo shows of a line being typed. Data is added as it
// arrives, telnet commands already taken out (TelnetDataFilter). Only what a
// terminal adds around the text is removed on the way: line ends (a long line
// wraps at 80 columns with CR LF), the NUL padding after a line end, and the
// cursor moves and line erasures (ESC [ digits ; ... A-H, J, K, f; ESC 7 and
// ESC 8). A sequence split across packets is still removed whole. What remains
// is the shown text: what the router took into the line, in arrival order.
//
// Anything else a terminal would not add (an escape of another kind, a NUL
// inside the text) makes the echo foreign: it never matches a typed line, so
// a line holding such a byte never gets its carriage return.
class TypedEcho
{
public:
    enum class Match { Complete, Partial, Differs };
    // The shown text read as a line being typed and erased.
    struct Line
    {
        int typed = 0;     // printable bytes, other than the blank of an erasure
        int erased = 0;    // erasures "\b \b"
        bool plain = true; // false: a lone backspace, another control byte, a foreign or unended sequence
    };

    // Adds received data (telnet commands already removed).
    void Add(QByteArrayView data);
    // Every byte the echo shows as taken into the line since the start.
    const QByteArray& Shown() const { return shown; }
    // True once the echo held a byte or sequence a terminal does not add.
    bool Foreign() const { return foreign; }
    // Complete when the shown text is exactly `typed` and no escape sequence
    // is left open; Partial while it may still become so; else Differs.
    Match Compare(QByteArrayView typed) const;
    // Counts the typed characters and the erasures the echo shows.
    Line CountLine() const;
    // True when the text shown after position `mark` (a Shown().size() taken
    // earlier) ends with one erasure "\b \b".
    bool EndsWithErasureAfter(qsizetype mark) const;
    // The erasures "\b \b" shown after position `mark`.
    int ErasuresAfter(qsizetype mark) const;

private:
    enum class Skip { None, Escape, ControlSequence };

    Skip skip = Skip::None;
    bool afterLineEnd = false; // a NUL here is padding
    bool oddParameter = false; // the control sequence so far is no cursor move
    bool foreign = false;
    QByteArray shown;
};
