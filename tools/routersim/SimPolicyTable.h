#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// The simulated router's policy-route table and its "network policy" commands.
// Changes ("-v", "-d") go to a working table that "-s" and "-used" show at
// once; "-commit" makes them the saved table. Changes not committed when a
// connection ends are dropped (RevertUncommitted).
class SimPolicyTable
{
public:
    struct Policy
    {
        int protocol = 0;
        QByteArray srcAddr, srcMask;
        int portStart = 0, portEnd = 0, wan = 1;
        QByteArray dstAddr, dstMask;
    };

    // A few policies at indices 1, 2 and 5.
    void LoadSample();
    // Lines of eight CSV fields; `indices` ("1,2,12") numbers them, else 1, 2, 3...
    bool LoadCsv(const QString& path, const QString& indices, QString& error);
    // Answers "network policy <args>"; the reply text without the prompt.
    QByteArray Execute(const QList<QByteArray>& args);
    void RevertUncommitted();
    // The saved table as "index,protocol,srcAddr,srcMask,portStart,portEnd,wan,dstAddr,dstMask" lines.
    QByteArray CommittedAsText() const;
    // Raw text to print after "Used Index:" instead of the list.
    std::optional<QByteArray> usedReply;
    // "-v" to these indices is answered as usual but changes nothing.
    QList<int> ignoredWrites;
    // "-v" stores the network of each address under its mask, and ports 0 0
    // for the protocols without ports (ALL, ICMP), as some routers do.
    bool normalise = false;

private:
    QByteArray ShowPolicy(int index) const;
    QByteArray UsedIndices() const;
    QByteArray SetPolicy(const QList<QByteArray>& args);

    std::map<int, Policy> working;
    std::map<int, Policy> committed;
};
