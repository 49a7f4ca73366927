/*
 * Keeps one entry per address key and turns repeated refusals into a waiting time. refused()
 * prunes the table, then counts the refusal and sets the entry's ready time; wait() only reads, so
 * the caller has to report each refused password itself.
 */
#include "backoff.h"

#include <algorithm>

namespace vtserver {

QString BackOff::keyOf(const QHostAddress& address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4).toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    std::fill(bytes.c + 8, bytes.c + 16, quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

qint64 BackOff::wait(const QHostAddress& address, qint64 now) const
{
    if (m_baseMs <= 0)
        return 0;
    const auto entry = m_entries.constFind(keyOf(address));
    if (entry == m_entries.cend() || now - entry->last >= kForgetAfterMs)
        return 0;
    return std::max<qint64>(0, entry->readyAt - now);
}

void BackOff::refused(const QHostAddress& address, qint64 now)
{
    if (m_baseMs <= 0)
        return;
    forgetOld(now);
    Entry& entry = m_entries[keyOf(address)];
    ++entry.refusals;
    entry.last = now;
    if (entry.refusals >= kFreeRefusals) {
        // With a base of 1000 ms the 5th refusal gives 2^0, so 1 s, and the 8th gives 2^3, so 8 s;
        // from the 9th on the factor stays at 16. The cap of 30 keeps the shift well inside a
        // qint64.
        const int doublings = std::min(entry.refusals - kFreeRefusals, 30);
        const qint64 factor = std::min<qint64>(qint64(1) << doublings, kMaxFactor);
        entry.readyAt = now + factor * m_baseMs;
    }
}

void BackOff::forgetOld(qint64 now)
{
    m_entries.removeIf(
        [now](const auto& item) { return now - item.value().last >= kForgetAfterMs; });
    // Still too many addresses: the least recent ones go first.
    while (m_entries.size() >= kMaxAddresses) {
        auto oldest =
            std::min_element(m_entries.begin(), m_entries.end(),
                             [](const Entry& a, const Entry& b) { return a.last < b.last; });
        m_entries.erase(oldest);
    }
}

} // namespace vtserver
