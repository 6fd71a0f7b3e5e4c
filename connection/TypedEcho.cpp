#include "connection/TypedEcho.h"

namespace {

constexpr char kNul = 0;
constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kEscape = 27;
constexpr unsigned char kIac = 255;
constexpr unsigned char kSubnegotiationBegin = 250;
constexpr unsigned char kSubnegotiationEnd = 240;
constexpr unsigned char kFirstOptionVerb = 251;  // WILL, WONT, DO, DONT take an option byte

bool IsErasure(const QByteArray& text, qsizetype at)
{
    return at + 2 < text.size() && text[at] == kBackspace && text[at + 1] == ' ' && text[at + 2] == kBackspace;
}

}  // namespace

void TypedEcho::Add(QByteArrayView packet)
{
    for (const char c : packet) {
        const auto byte = static_cast<unsigned char>(c);
        switch (skip) {
        case Skip::None:
            if (byte == kIac)
                skip = Skip::Iac;
            else if (c == kEscape)
                skip = Skip::Escape;
            else if (c != kCarriageReturn && c != kLineFeed && c != kNul)
                shown += c;
            break;
        case Skip::Iac:
            if (byte == kIac) {
                shown += c;  // IAC IAC: one data byte 255
                skip = Skip::None;
            } else if (byte == kSubnegotiationBegin) {
                skip = Skip::Subnegotiation;
            } else {
                skip = byte >= kFirstOptionVerb && byte != kIac ? Skip::IacOption : Skip::None;
            }
            break;
        case Skip::IacOption:
            skip = Skip::None;
            break;
        case Skip::Subnegotiation:
            if (byte == kIac)
                skip = Skip::SubnegotiationIac;
            break;
        case Skip::SubnegotiationIac:
            skip = byte == kSubnegotiationEnd ? Skip::None : Skip::Subnegotiation;
            break;
        case Skip::Escape:
            skip = c == '[' ? Skip::ControlSequence : Skip::None;
            break;
        case Skip::ControlSequence:
            if (byte >= 0x40 && byte <= 0x7E)
                skip = Skip::None;
            break;
        }
    }
}

TypedEcho::Match TypedEcho::Compare(QByteArrayView typed) const
{
    if (shown == typed)
        return Match::Complete;
    return typed.startsWith(shown) ? Match::Partial : Match::Differs;
}

TypedEcho::Line TypedEcho::CountLine() const
{
    Line line;
    for (qsizetype at = 0; at < shown.size(); ++at) {
        const auto byte = static_cast<unsigned char>(shown[at]);
        if (IsErasure(shown, at)) {
            ++line.erased;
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
    return shown.size() - mark >= 3 && IsErasure(shown, shown.size() - 3);
}
