// The sign-in reply: "1##" and nine fields, the last one a "---" list of "**" branch entries;
// anything else is a refusal or a failure.
#include "service/ingresar.h"
#include "replyinput.h"

using namespace vt::service;

namespace {

// Checks one branch entry against its own `text`: parsing that text again must give an equal
// entry, and the fields must match the text's "**" parts.
void checkBranch(const BranchEntry& entry)
{
    FUZZ_CHECK(parseBranchEntry(entry.text) == entry);
    const QStringList parts = entry.text.split(QStringLiteral("**"));
    FUZZ_CHECK(entry.name == parts.first());
    // Three parts make an entry complete: "a**2**7" is, "a**2" is not.
    FUZZ_CHECK(entry.complete == (parts.size() >= 3));
    if (entry.complete) {
        const QString read =
            entry.name + QStringLiteral("**") + entry.clockType + QStringLiteral("**") + entry.id;
        // Parts after the id are allowed but must follow another "**". With id "7", the text
        // "a**2**7**x" passes and "a**2**70" does not.
        FUZZ_CHECK(entry.text == read || entry.text.startsWith(read + QStringLiteral("**")));
    } else {
        // An incomplete entry keeps only its name; for "a**2" the "2" must not turn up as the
        // clock type.
        FUZZ_CHECK(entry.clockType.isEmpty() && entry.id.isEmpty());
    }
}

} // namespace

// Splits the reply itself and uses the fields to judge which of the three results the parser
// should have given: the first field separates a refusal from the rest, the number of fields an
// account from a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const vt::ServiceReply reply = vtfuzz::reply(data, size);
    const IngresarResult result = parseIngresar(reply);
    const QStringList fields = vt::splitFields(reply.text);
    if (const auto* account = std::get_if<Account>(&result)) {
        // This check has to come before fields.first(kIngresarFields) below, which needs at least
        // that many fields.
        FUZZ_CHECK(fields.first() == QLatin1String("1") && fields.size() >= kIngresarFields);
        QStringList entries;
        for (const BranchEntry& entry : account->branches) {
            checkBranch(entry);
            entries << entry.text;
        }
        // The first ten fields rebuilt from the account read the same.
        const QStringList rebuilt = {QStringLiteral("1"), account->usuario,
                                     account->cfondo,     account->cboton,
                                     account->ctxtboton,  account->ciconos,
                                     account->imglogin,   account->imglogo,
                                     account->clockType,  entries.join(QStringLiteral("---"))};
        FUZZ_CHECK(rebuilt == fields.first(kIngresarFields));
        // Fields past the tenth are not in the rebuilt reply, so an equal result also shows that
        // they have no influence on the account.
        FUZZ_CHECK(parseIngresar(vtfuzz::reply(rebuilt.join(QStringLiteral("##")))) == result);
    } else if (const auto* refusal = std::get_if<Refusal>(&result)) {
        // Only the first field is the message: "no##x" is refused with "no".
        FUZZ_CHECK(refusal->message == fields.first() && refusal->message != QLatin1String("1"));
    } else {
        const Failure& failure = std::get<Failure>(result);
        FUZZ_CHECK(fields.first() == QLatin1String("1") && fields.size() < kIngresarFields);
        FUZZ_CHECK(failure.text == vt::kHttpConnectionError && !failure.timedOut);
        FUZZ_CHECK(failure.received == reply.text);
    }
    return 0;
}
