#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

namespace vtserver {

// Slows down password guessing from one address without holding anything up: every refused
// password counts against the address it came from. The first kFreeRefusals cost nothing;
// after the n-th refusal (n >= kFreeRefusals) the address's next password check waits
// base * 2^(n - kFreeRefusals), at most kMaxFactor * base, counted from that refusal. An
// address is forgotten after kForgetAfterMs without a refusal. IPv6 addresses count by their
// /64 network (one host usually holds a whole one). Times are milliseconds of a monotonic
// clock; a base of 0 turns the back-off off.
class BackOff {
public:
    static constexpr int kFreeRefusals = 5;
    static constexpr qint64 kMaxFactor = 16;
    static constexpr qint64 kForgetAfterMs = 15 * 60 * 1000;
    static constexpr qsizetype kMaxAddresses = 4096;

    explicit BackOff(qint64 baseMs)
        : m_baseMs(baseMs)
    {
    }

    // How long a password check from `address` has to wait at `now`; 0: none.
    qint64 wait(const QHostAddress& address, qint64 now) const;
    void refused(const QHostAddress& address, qint64 now);

    // The key an address counts under: IPv4 (also IPv4-mapped IPv6) as it is, IPv6 by /64.
    static QString keyOf(const QHostAddress& address);

private:
    struct Entry {
        int refusals = 0;
        qint64 last = 0;    // time of the last refusal
        qint64 readyAt = 0; // no check before this time
    };
    void forgetOld(qint64 now);

    qint64 m_baseMs;
    QHash<QString, Entry> m_entries;
};

} // namespace vtserver
