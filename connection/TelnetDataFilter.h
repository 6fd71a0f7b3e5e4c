#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Takes the telnet commands out of what the router sends, so that the
// parsers and the prompt search see only its data. IAC IAC stands for one
// data byte 255; option negotiations (IAC WILL/WONT/DO/DONT and the option),
// subnegotiations (IAC SB ... IAC SE) and the two-byte commands (IAC NOP,
// IAC GA, ...) are removed. A command cut between two packets is removed
// whole: the state carries over from one Append to the next.
class TelnetDataFilter
{
public:
    // Appends the data bytes of `packet` to `data`.
    void Append(QByteArrayView packet, QByteArray& data);
    // The data bytes of `packet`.
    QByteArray Clean(QByteArrayView packet);

private:
    enum class State { Data, Iac, Option, Subnegotiation, SubnegotiationIac };

    State state = State::Data;
};
