#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// The simulated router's policy-route table and its "network policy" commands.
// Changes ("-v", "-d") go to a working table that "-s" and "-used" show at
// once; "-commit" makes them the saved table, unless a commit fault is set.
// Changes not committed when a connection ends are dropped (RevertUncommitted).
class SimPolicyTable
{
public:
    struct Policy
    {
        int protocol = 0;
        QByteArray srcAddr, srcMask;
        int portStart = 0, portEnd = 0, wan = 1;
        QByteArray dstAddr, dstMask;
        // Shown in place of the protocol's word when set: one the program cannot read.
        QByteArray protocolName;
    };

    // A few policies at indices 1, 2 and 5.
    void LoadSample();
    // Lines of eight CSV fields; `indices` ("1,2,12") numbers them, else 1, 2, 3...
    bool LoadCsv(const QString& path, const QString& indices, QString& error);
    // Answers "network policy <args>"; the reply text without the prompt.
    QByteArray Execute(const QList<QByteArray>& args);
    void RevertUncommitted();
    // Commits that kept the working table, since the start.
    int CommitCount() const { return commitCount; }
    // Shows these policies of the table with the protocol "GRE" until "-v" replaces them.
    void MakeUnreadable(const QList<int>& indices);
    // The saved table as "index,protocol,srcAddr,srcMask,portStart,portEnd,wan,dstAddr,dstMask" lines.
    QByteArray CommittedAsText() const;
    // Raw text to print after "Used Index:" instead of the list.
    std::optional<QByteArray> usedReply;
    // "-v" to these indices is answered as usual but changes nothing.
    QList<int> ignoredWrites;
    // "-v" stores the network of each address under its mask, and ports 0 0
    // for the protocols without ports (ALL, ICMP), as some routers do.
    bool normalise = false;
    // "-commit" answers "Error: commit failed" and drops the uncommitted changes.
    bool refuseCommit = false;
    // "-commit" answers this text (CR LF added) and keeps nothing; the changes
    // stay in the working table until the connection ends, as on a router
    // whose flash write failed.
    std::optional<QByteArray> commitFailureText;
    // The used list starts with -1.
    bool badUsedList = false;
    // Always in the used list; "-s" answers "not found" for them.
    QList<int> unshowableIndices;

private:
    QByteArray ShowPolicy(int index) const;
    QByteArray UsedIndices() const;
    QByteArray SetPolicy(const QList<QByteArray>& args);
    QByteArray Commit();

    std::map<int, Policy> working;
    std::map<int, Policy> committed;
    int commitCount = 0;
};
