/*
 * Signs in with a password and a company id and reads the "##"-separated reply. ingresar() posts
 * both values; parseIngresar checks the code and the field count, copies the fields into an
 * Account and passes each piece of the last one to parseBranchEntry.
 */
#include "service/ingresar.h"

namespace vt::service {

const Script kScript{"ingresar.php", TimeLimit::Client};

BranchEntry parseBranchEntry(const QString& text)
{
    // Empty parts are kept so that positions hold: "Centro****7" gives "Centro", "" and "7", a
    // complete entry with an empty clock type.
    const QStringList parts = text.split(QStringLiteral("**"), Qt::KeepEmptyParts);
    BranchEntry entry;
    entry.text = text;
    entry.name = parts.first();
    if (parts.size() >= 3) {
        entry.clockType = parts.at(1);
        entry.id = parts.at(2);
        entry.complete = true;
    }
    return entry;
}

IngresarResult parseIngresar(const ServiceReply& reply)
{
    if (!reply.ok())
        return exchangeFailure(reply);
    const QStringList fields = splitFields(reply.text);
    if (fields.first() != QLatin1String("1"))
        return Refusal{fields.first()};
    // Must come before the at() calls below, which reach index 9.
    if (fields.size() < kIngresarFields) {
        return unusableReply(reply, QStringLiteral("a success reply with %1 fields instead of %2")
                                        .arg(fields.size())
                                        .arg(kIngresarFields));
    }
    // The values are matched to the members by position, so the order of declaration in Account
    // must stay that of the reply.
    Account account{fields.at(1), fields.at(2), fields.at(3),
                    fields.at(4), fields.at(5), fields.at(6),
                    fields.at(7), fields.at(8), {}};
    const QString branchList = fields.at(9);
    // Splitting an empty text would still give one empty piece, and so a nameless branch.
    if (!branchList.isEmpty()) {
        // "A**1**5---" gives two entries, the second empty and not complete.
        for (const QString& piece : branchList.split(QStringLiteral("---"), Qt::KeepEmptyParts))
            account.branches.append(parseBranchEntry(piece));
    }
    return account;
}

void ingresar(ServiceClient& client, const IngresarInput& input, QObject* context,
              std::function<void(const IngresarResult&)> done)
{
    const FormFields fields = {{QStringLiteral("pass"), input.password},
                               {QStringLiteral("idemp"), input.companyId}};
    post(client, kScript, fields, context, &parseIngresar, std::move(done));
}

} // namespace vt::service
