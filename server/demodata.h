#pragma once

#include "database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vtserver {

struct DemoSeed {
    // Key and value of each "DEMO <key> <value>" line, in print order.
    QList<std::pair<QString, QString>> credentials;
    // A human-readable summary of the same accounts.
    QStringList summary;
};

// Fills an empty database with two demo companies, their branches (one per clock type),
// workers, schedules, records of every worker on `today` (arrivals) and on the three weekdays
// before it (arrivals and departures), a notice and the profiles. The passwords are generated here
// and returned only in the result; the database keeps their hashes.
std::optional<DemoSeed> seedDemo(Database& db, QDate today, QString* error);

} // namespace vtserver
