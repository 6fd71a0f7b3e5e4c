/*
 * Strips telnet commands from router data with a byte-by-byte state machine whose state lives in
 * the object, so a command cut between two packets is still removed whole; Clean is Append into a
 * fresh array.
 */
#include "connection/TelnetDataFilter.h"

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSubnegotiationBegin = 250;
constexpr unsigned char kSubnegotiationEnd = 240;
constexpr unsigned char kFirstOptionVerb = 251; // WILL, WONT, DO, DONT take an option byte

} // namespace

void TelnetDataFilter::Append(QByteArrayView packet, QByteArray& data)
{
    // Most packets hold no command at all: copied in one go.
    if (state == State::Data && !packet.contains(char(kIac))) {
        data += packet;
        return;
    }
    for (const char c : packet) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state) {
        case State::Data:
            if (byte == kIac)
                state = State::Iac;
            else
                data += c;
            break;
        case State::Iac:
            if (byte == kIac) {
                data += c;
                state = State::Data;
            } else if (byte == kSubnegotiationBegin) {
                state = State::Subnegotiation;
            } else {
                // A verb byte of 251 or above goes to Option, so the following option byte is
                // dropped too; any other byte, such as 241, returns to Data, dropping only those
                // two bytes.
                state = byte >= kFirstOptionVerb ? State::Option : State::Data;
            }
            break;
        case State::Option: state = State::Data; break;
        case State::Subnegotiation:
            if (byte == kIac)
                state = State::SubnegotiationIac;
            break;
        // Only IAC SE ends a subnegotiation; IAC followed by any other byte goes back to skipping.
        case State::SubnegotiationIac: state = byte == kSubnegotiationEnd ? State::Data : State::Subnegotiation; break;
        }
    }
}

QByteArray TelnetDataFilter::Clean(QByteArrayView packet)
{
    // The filter's state is shared with Append, so a command begun in an earlier packet is still
    // skipped here.
    QByteArray data;
    Append(packet, data);
    return data;
}
