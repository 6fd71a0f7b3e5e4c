/*
 * Turns a router's echo, fed in byte by byte, into the text the router took into the line. It
 * drops line ends, NUL padding after line ends, ESC 7 and ESC 8, and CSI cursor moves and
 * erasures. Any other escape, or a NUL inside the text, marks the echo foreign, and that flag
 * never clears. Add keeps its parser state (skip, afterLineEnd, oddParameter) between calls, so a
 * sequence split across packets is still handled. The other methods only read shown and those
 * flags.
 */
#include "connection/TypedEcho.h"

#include <algorithm>

namespace {

constexpr char kNul = 0;
constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEscape = 27;

bool IsErasure(const QByteArray& text, qsizetype at)
{
    // Needs all three bytes from `at`: in "ab\b \b" (size 5), at 2 gives 4 < 5, so it is an
    // erasure.
    return at + 2 < text.size() && text[at] == kBackspace && text[at + 1] == ' ' && text[at + 2] == kBackspace;
}

// The last byte of a cursor move or an erasure of the line or screen.
bool IsCursorFinal(char c)
{
    return (c >= 'A' && c <= 'H') || c == 'J' || c == 'K' || c == 'f';
}

} // namespace

void TypedEcho::Add(QByteArrayView data)
{
    for (const char c : data) {
        switch (skip) {
        case Skip::None:
            if (c == kEscape) {
                skip = Skip::Escape;
                afterLineEnd = false;
            } else if (c == kCarriageReturn || c == kLineFeed) {
                afterLineEnd = true;
            } else if (c == kNul) {
                // afterLineEnd stays set through a run of NULs, so "\r\n\0\0" is all padding,
                // while "a\0" makes the echo foreign.
                foreign = foreign || !afterLineEnd;
            } else {
                shown += c;
                afterLineEnd = false;
            }
            break;
        case Skip::Escape:
            // ESC 7 and ESC 8 save and restore the cursor.
            if (c == '[')
                skip = Skip::ControlSequence;
            else
                foreign = foreign || (c != '7' && c != '8');
            // Any byte after ESC other than '[' ends the escape, whether it was 7, 8 or foreign.
            if (c != '[')
                skip = Skip::None;
            break;
        case Skip::ControlSequence:
            // Parameter and intermediate bytes, then the final byte.
            if (c >= 0x20 && c <= 0x3F) {
                // A byte such as '?' or a space is remembered and only judged when the final byte
                // arrives.
                oddParameter = oddParameter || !((c >= '0' && c <= '9') || c == ';');
                break;
            }
            // ESC [ 2 J passes; ESC [ ? 2 5 h fails on both the '?' and the final 'h'.
            foreign = foreign || oddParameter || !IsCursorFinal(c);
            oddParameter = false;
            skip = Skip::None;
            break;
        }
    }
}

TypedEcho::Match TypedEcho::Compare(QByteArrayView typed) const
{
    if (foreign)
        return Match::Differs;
    // An escape sequence not ended yet may still take in what follows it.
    if (shown == typed && skip == Skip::None)
        return Match::Complete;
    // With shown "ab", typed "abc" gives Partial and "abx" gives Differs. Equal text with an
    // escape still open also gives Partial.
    return typed.startsWith(shown) ? Match::Partial : Match::Differs;
}

TypedEcho::Line TypedEcho::CountLine() const
{
    Line line;
    line.plain = !foreign && skip == Skip::None;
    for (qsizetype at = 0; at < shown.size(); ++at) {
        const auto byte = static_cast<unsigned char>(shown[at]);
        if (IsErasure(shown, at)) {
            ++line.erased;
            // Skips the blank and the second backspace, so "a\b \b" counts typed 1, erased 1.
            at += 2;
        } else if (byte >= 0x20 && byte != 0x7F) {
            ++line.typed;
        } else {
            line.plain = false;
        }
    }
    return line;
}

bool TypedEcho::EndsWithErasureAfter(qsizetype mark) const
{
    // Only the last three bytes are tested; the size check keeps them all at or after `mark`.
    return shown.size() - mark >= 3 && IsErasure(shown, shown.size() - 3);
}

int TypedEcho::ErasuresAfter(qsizetype mark) const
{
    int erasures = 0;
    for (qsizetype at = std::max<qsizetype>(mark, 0); at < shown.size(); ++at) {
        if (IsErasure(shown, at)) {
            ++erasures;
            at += 2;
        }
    }
    return erasures;
}
