#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Everything the simulator's command line sets.
struct SimOptions
{
    quint16 port = 2323;
    QByteArray user = "korvex";
    QByteArray password = "r5500";
    QString policiesFile;
    QString indices;
    bool empty = false;
    std::optional<QByteArray> usedReply;
    QByteArray model = "R5500";
    QByteArray firmware = "2.14.3";
    QByteArray lanIp = "192.168.1.1";
    QByteArray mac = "00:1A:2B:3C:4D:5E";
    QByteArray subnet = "255.255.255.0";
    QString logFile;
    QString commitFile;
    int echoDelayMs = 0;
    int replyDelayMs = 0;
    int split = 1;
    bool refuseLogin = false;
    int noEchoAfter = -1;    // -1: always echo
    int closeAfter = -1;     // -1: never close
    int noPromptAfter = -1;  // -1: always prompt
    int oversizedReply = -1; // -1: normal "system status" reply
    bool iac = false;
    bool once = false;
    bool noLogin = false;
    int rttUs = 0; // each received packet is held this long before it is handled
    bool dropTypeAhead = false;
    bool wrapEcho = false;
    bool echoPerByte = false; // each echoed character in its own packet
    bool ignoreBackspace = false;
    QList<int> ignoredWrites; // "-v" to these indices is answered, then dropped
    bool normalise = false;
    bool refuseCommit = false;                   // "-commit" answers "Error: ..." and keeps nothing
    std::optional<QByteArray> commitFailureText; // "-commit" answers this and keeps nothing
    bool volatileUncommitted = false;            // explicit form of the default: see Usage()
    bool iacInReplies = false;                   // IAC NOP inside the values of table replies
    bool badUsedList = false;                    // the used list starts with -1
    QList<int> unshowableIndices;                // listed as used, "-s" answers an error
    QList<int> unreadablePolicies;               // shown with the protocol "GRE"

    // Parses the arguments (without the program name); nullopt and `error`
    // set when one is unknown or malformed.
    static std::optional<SimOptions> Parse(const QStringList& arguments, QString& error);
    static QString Usage();
};
