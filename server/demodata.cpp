/*
 * Fills an empty database with two demo companies and hands back the plain passwords that go with
 * them. Everything is inserted in one transaction, parents first: a company's new id goes into its
 * branches, workers, notice and profile, and the workers' ids go into the records. Small tables
 * describe workers and records by index and day offset, and lambdas turn them into rows. A failed
 * insert rolls the whole seed back. The credentials and the Spanish summary are put together only
 * after the commit, so a returned password belongs to stored data.
 */
#include "demodata.h"

#include "passwords.h"

#include <QSet>

namespace vtserver {

namespace {

struct DemoWorker {
    const char* key; // DEMO key prefix, or nullptr
    QString nombre;
    QString entrada;
    QString salida;
};

struct DemoRecord {
    int worker;  // index in the company's worker list
    int dayBack; // 0 = today, 1 = the most recent weekday before today
    int kind;
    const char* time;
    const char* branch; // branch code, "" for none
};

// Draws again until the password is not in `taken`, then adds it there. Database::checkWorker()
// gets only a company account and a password, so within one company the password alone must tell
// the workers apart. The set has to stay far smaller than the range of six-digit values, or the
// loop would slow down and in the end not finish.
QString uniquePassword(QSet<QString>* taken)
{
    QString password;
    do {
        password = passwords::randomDigits(6);
    } while (taken->contains(password));
    taken->insert(password);
    return password;
}

// The `count` most recent weekdays before `today`, most recent first.
QList<QDate> recentWeekdays(QDate today, int count)
{
    QList<QDate> days;
    // Starts at yesterday, so `today` is never in the list. dayOfWeek() runs from 1 for Monday to
    // 7 for Sunday: with a Monday and a count of 3, Sunday and Saturday are skipped and the result
    // is Friday, Thursday, Wednesday.
    for (QDate day = today.addDays(-1); days.size() < count; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5)
            days.append(day);
    }
    return days;
}

} // namespace

// Expects an empty store, which main() checks with isEmpty(). On failure it returns nothing and
// writes the reason to `error`, which must not be null. The date is passed in once, so the records
// and the dates in the summary agree even when seeding runs past midnight.
std::optional<DemoSeed> seedDemo(Database& db, QDate today, QString* error)
{
    DemoSeed seed;
    // For `return failed(...)` after a failed insert: it undoes the open transaction, names the
    // step in `error` and yields the nullopt to return. It is of use only once transaction() has
    // succeeded.
    const auto failed = [&](const QString& what) {
        db.rollback();
        *error = QStringLiteral("%1: %2").arg(what, db.lastError());
        return std::nullopt;
    };
    if (!db.transaction()) {
        *error = QStringLiteral("cannot start a transaction");
        return std::nullopt;
    }

    // Company with branches.
    const QString adminAurora = passwords::randomAdminPassword(8);
    Company aurora;
    aurora.idemp = QStringLiteral("1001");
    aurora.usuario = QStringLiteral("comercialaurora");
    aurora.nombre = QStringLiteral("Comercial Aurora");
    aurora.adminHash = passwords::hash(adminAurora);
    aurora.cfondo = QStringLiteral("#033f75");
    aurora.cboton = QStringLiteral("#18c2b2");
    aurora.ctxtboton = QStringLiteral("#ffffff");
    aurora.ciconos = QStringLiteral("#ffffff");
    aurora.imglogin = QStringLiteral("imagenes/login.png");
    aurora.imglogo = QStringLiteral("");
    aurora.tipo = QStringLiteral("1");
    aurora.direccion = QStringLiteral("Av. Juárez 120, Col. Centro, Ciudad de México");
    const auto auroraId = db.insertCompany(aurora);
    if (!auroraId)
        return failed(QStringLiteral("company 1001"));

    // The leading 0 stands in the row id field and stays 0 here, because the id from
    // insertBranch() is only tested. The codes tie the data together: auroraRecords names them and
    // placeOf() looks them up in this list, so a code changed here must change in the records too.
    const QList<Branch> auroraBranches = {
        {0, *auroraId, QStringLiteral("S101"), QStringLiteral("Sucursal Centro"),
         QStringLiteral("1"), QStringLiteral("Av. Juárez 120, Col. Centro")},
        {0, *auroraId, QStringLiteral("S102"), QStringLiteral("Sucursal Peñón"),
         QStringLiteral("2"), QStringLiteral("Calle Peñón 45, Col. Peñón de los Baños")},
        {0, *auroraId, QStringLiteral("S103"), QStringLiteral("Sucursal Norte"),
         QStringLiteral("3"), QStringLiteral("Calzada Vallejo 980, Col. Industrial")},
        {0, *auroraId, QStringLiteral("S104"), QStringLiteral("Sucursal Sur"), QStringLiteral("4"),
         QStringLiteral("Av. Tlalpan 3020, Col. Santa Úrsula")},
    };
    for (int i = 0; i < auroraBranches.size(); ++i) {
        if (!db.insertBranch(auroraBranches.at(i), i))
            return failed(QStringLiteral("branch"));
    }

    // Company without branches.
    const QString adminSolano = passwords::randomAdminPassword(8);
    Company solano;
    solano.idemp = QStringLiteral("2002");
    solano.usuario = QStringLiteral("tallersolano");
    solano.nombre = QStringLiteral("Taller Solano");
    solano.adminHash = passwords::hash(adminSolano);
    solano.cfondo = QStringLiteral("#5b2c6f");
    solano.cboton = QStringLiteral("#f39c12");
    solano.ctxtboton = QStringLiteral("#000000");
    solano.ciconos = QStringLiteral("#ffffff");
    solano.imglogin = QStringLiteral("imagenes/login.png");
    // Host and port can differ from one start to the next, so the stored text holds the marker
    // instead of an address. The file name must match a key of generateImages().
    solano.imglogo = QLatin1String(kBaseMarker) + QStringLiteral("/imagenes/logo-2002.png");
    solano.tipo = QStringLiteral("1");
    solano.direccion = QStringLiteral("Calle Ramón López Velarde 18, Guadalajara");
    const auto solanoId = db.insertCompany(solano);
    if (!solanoId)
        return failed(QStringLiteral("company 2002"));

    // Workers: the first ones carry DEMO keys.
    const QList<DemoWorker> auroraWorkers = {
        {"worker", QStringLiteral("María López"), QStringLiteral("09:00"), QStringLiteral("18:00")},
        {"worker2", QStringLiteral("José Hernández"), QStringLiteral("08:00"),
         QStringLiteral("17:00")},
        {nullptr, QStringLiteral("Sofía Martínez"), QStringLiteral("10:00"),
         QStringLiteral("19:00")},
        {nullptr, QStringLiteral("Andrés Núñez"), QStringLiteral("07:30"), QStringLiteral("15:30")},
    };
    // Positions matter: DemoRecord::worker counts from 0 in this list, so a worker added at the
    // front would shift the records of those after it.
    const QList<DemoWorker> solanoWorkers = {
        {"soloworker", QStringLiteral("Ramón Gutiérrez"), QStringLiteral("08:30"),
         QStringLiteral("17:30")},
        {nullptr, QStringLiteral("Lucía Peña"), QStringLiteral("09:00"), QStringLiteral("14:00")},
    };

    // Joins the new row id, which the records need, with the plain password, which the summary and
    // credentials need and which reaches the database only as a hash.
    struct SeededWorker {
        qint64 id;
        DemoWorker demo;
        QString password;
    };
    const auto addWorkers = [&](qint64 companyId, const QList<DemoWorker>& list,
                                QList<SeededWorker>* out) {
        // A new set for each call: passwords are unique within a company, while two companies may
        // happen to share one.
        QSet<QString> taken;
        for (const DemoWorker& demo : list) {
            const QString password = uniquePassword(&taken);
            const auto id = db.insertWorker(
                {0, companyId, demo.nombre, passwords::hash(password), demo.entrada, demo.salida});
            if (!id)
                return false;
            // Appended in list order, so an index into the demo list is also valid in `out`.
            out->append({*id, demo, password});
        }
        return true;
    };
    QList<SeededWorker> auroraSeeded, solanoSeeded;
    if (!addWorkers(*auroraId, auroraWorkers, &auroraSeeded) ||
        !addWorkers(*solanoId, solanoWorkers, &solanoSeeded))
        return failed(QStringLiteral("worker"));

    // Records on the three most recent weekdays and today (arrivals only: the departures of
    // the day are for the terminal to add). Day 0 is today, 1 the most recent weekday before.
    const QList<QDate> days = QList<QDate>{today} + recentWeekdays(today, 3);
    // Each row is worker index, day offset, kind, time and branch code. With a Wednesday as today,
    // {0, 1, 2, "18:02:00", "S101"} is María López leaving branch S101 on Tuesday at 18:02.
    // Offsets must stay within 0 to 3, the indexes of `days`. The times fall on both sides of the
    // schedules: on offset 2 she arrives at 09:12 for 09:00 and leaves at 17:40 for 18:00.
    const DemoRecord auroraRecords[] = {
        // María López, 09:00 to 18:00.
        {0, 0, 1, "08:57:00", "S101"},
        {0, 1, 1, "08:55:00", "S101"},
        {0, 1, 2, "18:02:00", "S101"},
        {0, 2, 1, "09:12:00", "S102"},
        {0, 2, 2, "17:40:00", "S102"},
        {0, 3, 1, "09:00:00", "S101"},
        {0, 3, 2, "18:00:00", "S101"},
        // José Hernández, 08:00 to 17:00.
        {1, 0, 1, "08:11:00", "S103"},
        {1, 1, 1, "08:20:00", "S103"},
        {1, 1, 2, "17:00:00", "S103"},
        {1, 2, 1, "07:58:00", "S104"},
        {1, 2, 2, "16:45:00", "S104"},
        {1, 3, 1, "08:00:00", "S103"},
        {1, 3, 2, "17:05:00", "S103"},
        // Sofía Martínez, 10:00 to 19:00.
        {2, 0, 1, "09:58:00", "S102"},
        {2, 1, 1, "10:05:00", "S102"},
        {2, 1, 2, "19:10:00", "S102"},
        {2, 2, 1, "09:55:00", "S102"},
        {2, 2, 2, "18:50:00", "S102"},
        {2, 3, 1, "10:00:00", "S101"},
        {2, 3, 2, "19:00:00", "S101"},
        // Andrés Núñez, 07:30 to 15:30.
        {3, 0, 1, "07:45:00", "S104"},
        {3, 1, 1, "07:25:00", "S104"},
        {3, 1, 2, "15:35:00", "S104"},
        {3, 2, 1, "07:30:00", "S104"},
        {3, 2, 2, "15:30:00", "S104"},
        {3, 3, 1, "07:40:00", "S104"},
        {3, 3, 2, "15:30:00", "S104"},
    };
    const DemoRecord solanoRecords[] = {
        // Ramón Gutiérrez, 08:30 to 17:30.
        {0, 0, 1, "08:28:00", ""},
        {0, 1, 1, "08:28:00", ""},
        {0, 1, 2, "17:45:00", ""},
        {0, 2, 1, "08:41:00", ""},
        {0, 2, 2, "17:30:00", ""},
        {0, 3, 1, "08:30:00", ""},
        {0, 3, 2, "17:31:00", ""},
        // Lucía Peña, 09:00 to 14:00.
        {1, 0, 1, "09:06:00", ""},
        {1, 1, 1, "08:59:00", ""},
        {1, 1, 2, "14:02:00", ""},
        {1, 2, 1, "09:00:00", ""},
        {1, 2, 2, "13:50:00", ""},
        {1, 3, 1, "09:10:00", ""},
        {1, 3, 2, "14:00:00", ""},
    };
    // Where each record was taken, as the clock type of its branch allows (types "3" and "4"
    // send no position).
    struct Place {
        QString clockType;
        std::optional<double> latitude, longitude;
    };
    // An empty code means the company without branches, so it takes Solano's own clock type and
    // position. Otherwise the branch decides: S102 gives type "2" with coordinates, S103 gives
    // type "3" with none. The return type is spelled out because it cannot be deduced from braced
    // returns.
    const auto placeOf = [&](const QString& branchCode) -> Place {
        if (branchCode.isEmpty())
            return {solano.tipo, 20.6736, -103.3440}; // Guadalajara
        for (const Branch& branch : auroraBranches) {
            if (branch.code != branchCode)
                continue;
            if (branch.tipo == QLatin1String("3") || branch.tipo == QLatin1String("4"))
                return {branch.tipo, std::nullopt, std::nullopt};
            return {branch.tipo, 19.4326, -99.1332}; // Ciudad de México
        }
        // The codes in the tables above do not get here; an unknown one would give an empty clock
        // type and no position, without an error.
        return {};
    };
    // `records` is a generic reference so that each array keeps its own length for the loop: 28
    // rows for Aurora, 14 for Solano. The workers must have been inserted before, as their ids are
    // read here.
    const auto addRecords = [&](qint64 companyId, const QList<SeededWorker>& workers,
                                const auto& records) {
        for (const DemoRecord& demo : records) {
            Record record;
            record.companyId = companyId;
            record.workerId = workers.at(demo.worker).id;
            record.kind = demo.kind;
            // The result is in local time. The table's times need two digits in every part: text
            // that does not fit the format gives an invalid QTime, which QDateTime turns into
            // midnight instead of failing.
            record.registeredAt =
                QDateTime(days.at(demo.dayBack),
                          QTime::fromString(QLatin1String(demo.time), QStringLiteral("HH:mm:ss")));
            record.branchCode = QString::fromLatin1(demo.branch);
            const Place place = placeOf(record.branchCode);
            record.clockType = place.clockType;
            record.latitude = place.latitude;
            record.longitude = place.longitude;
            // Marks the row as seeded rather than received. The photo fields and `values` keep
            // their defaults.
            record.bodyKind = QStringLiteral("demo");
            if (!db.insertRecord(record))
                return false;
        }
        return true;
    };
    if (!addRecords(*auroraId, auroraSeeded, auroraRecords) ||
        !addRecords(*solanoId, solanoSeeded, solanoRecords))
        return failed(QStringLiteral("record"));

    // A notice for the company with branches only.
    const Notice notice{
        QString(), QStringLiteral("Aviso importante"), QStringLiteral("#ffffff"),
        QStringLiteral("#033f75"),
        QStringLiteral("<p>Recuerda que el <b>viernes</b> habrá junta general de personal.</p>"
                       "<ul><li>Hora: 9:30 a. m.</li><li>Lugar: Sala de capacitación, "
                       "Sucursal Centro</li><li>Duración: una hora</li></ul>"
                       "<p>¡Gracias por tu puntualidad!</p>")};
    if (!db.insertNotice(*auroraId, notice))
        return failed(QStringLiteral("notice"));

    const QString photo = QLatin1String(kBaseMarker) + QStringLiteral("/imagenes/foto-perfil.png");
    // Eleven strings matched to the fields by position alone: two swapped values would still
    // compile.
    const Profile auroraProfile{
        photo,
        QStringLiteral("Comercial Aurora S.A. de C.V."),
        QStringLiteral("VT-1001"),
        QStringLiteral("Administración general y recursos humanos"),
        QStringLiteral("recursos.humanos@comercialaurora.example"),
        QStringLiteral("+52 55 1234 5678"),
        QStringLiteral("+52 55 8765 4321"),
        QStringLiteral("México"),
        QStringLiteral("Ciudad de México"),
        QStringLiteral("Cuauhtémoc"),
        QStringLiteral("Av. Juárez 120, piso 4, oficina 402, Col. Centro Histórico, Alcaldía "
                       "Cuauhtémoc, C.P. 06000")};
    const Profile solanoProfile{
        photo,
        QStringLiteral("Taller Solano"),
        QStringLiteral("VT-2002"),
        QStringLiteral("Dueño y encargado de taller"),
        QStringLiteral("taller@solano.example"),
        QStringLiteral("+52 33 2468 1357"),
        QStringLiteral("+52 33 3690 1122"),
        QStringLiteral("México"),
        QStringLiteral("Jalisco"),
        QStringLiteral("Guadalajara"),
        QStringLiteral("Calle Ramón López Velarde 18, interior B, entre Av. Chapultepec y "
                       "Calle Marsella, Col. Americana, C.P. 44160")};
    if (!db.insertProfile(*auroraId, auroraProfile) || !db.insertProfile(*solanoId, solanoProfile))
        return failed(QStringLiteral("profile"));

    // A failed commit also returns no seed, so main() prints no password for data that was not
    // stored.
    if (!db.commit()) {
        *error = QStringLiteral("cannot commit the demo data");
        return std::nullopt;
    }

    // What is printed once.
    auto& c = seed.credentials;
    // Keys hold no spaces but values may, as in "DEMO worker.name María López", so a printed line
    // splits at the first space after the key.
    c.append({QStringLiteral("company.id"), aurora.idemp});
    c.append({QStringLiteral("company.admin"), adminAurora});
    c.append({QStringLiteral("company.usuario"), aurora.usuario});
    // Numbered from 1: company.branch1.id is S101 and company.branch4.id is S104.
    for (int i = 0; i < auroraBranches.size(); ++i)
        c.append({QStringLiteral("company.branch%1.id").arg(i + 1), auroraBranches.at(i).code});
    c.append({QStringLiteral("solo.id"), solano.idemp});
    c.append({QStringLiteral("solo.admin"), adminSolano});
    c.append({QStringLiteral("solo.usuario"), solano.usuario});
    for (const auto* list : {&auroraSeeded, &solanoSeeded}) {
        for (const SeededWorker& w : *list) {
            // Workers without a key appear only in the summary; here they would produce a bare
            // ".password" key.
            if (!w.demo.key)
                continue;
            c.append({QLatin1String(w.demo.key) + QStringLiteral(".password"), w.password});
            c.append({QLatin1String(w.demo.key) + QStringLiteral(".name"), w.demo.nombre});
        }
    }

    auto& s = seed.summary;
    const QString rule(64, QLatin1Char('='));
    s << rule << QStringLiteral("Datos de demostración (las contraseñas solo se muestran ahora)");
    const auto companyBlock = [&](const Company& company, const QString& admin,
                                  const QList<Branch>& branches,
                                  const QList<SeededWorker>& workers) {
        s << QStringLiteral("Empresa \"%1\"").arg(company.nombre);
        // One arg() call with both values fills the places in a single pass, so a "%" sequence
        // inside a value is not replaced again.
        s << QStringLiteral("  Id de Empresa: %1   Contraseña de Administrador: %2")
                 .arg(company.idemp, admin);
        s << QStringLiteral("  Cuenta: %1").arg(company.usuario);
        if (branches.isEmpty())
            s << QStringLiteral("  Sin sucursales; tipo de checador %1").arg(company.tipo);
        for (const Branch& branch : branches)
            s << QStringLiteral("  Sucursal: %1 (tipo %2, id %3)")
                     .arg(branch.nombre, branch.tipo, branch.code);
        for (const SeededWorker& w : workers)
            s << QStringLiteral("  Trabajador: %1   contraseña %2   horario %3 a %4")
                     .arg(w.demo.nombre, w.password, w.demo.entrada, w.demo.salida);
    };
    companyBlock(aurora, adminAurora, auroraBranches, auroraSeeded);
    companyBlock(solano, adminSolano, {}, solanoSeeded);
    // mid(1) drops today, which leaves the three earlier weekdays, most recent first.
    QStringList pastDays;
    for (const QDate& day : days.mid(1))
        pastDays << day.toString(QStringLiteral("yyyy-MM-dd"));
    s << QStringLiteral("Registros de ejemplo: hoy %1 (entradas) y %2 (entradas y salidas).")
             .arg(today.toString(QStringLiteral("yyyy-MM-dd")),
                  pastDays.join(QStringLiteral(", ")));
    s << QStringLiteral("La base de datos guarda solo el hash de cada contraseña.") << rule;
    return seed;
}

} // namespace vtserver
