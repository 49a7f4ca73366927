// The local service's form bodies (application/x-www-form-urlencoded).
#include "fuzzcheck.h"
#include "requestbody.h"

#include <QUrl>

using namespace vtserver;

namespace {

bool sameFields(const FormFields& a, const FormFields& b)
{
    if (a.names() != b.names())
        return false;
    for (const QString& name : a.names()) {
        if (a.value(name) != b.value(name))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FormParseResult result = parseFormBody(vtfuzz::bytes(data, size));
    if (!result.ok()) {
        FUZZ_CHECK(result.fields.size() == 0);
        return 0;
    }
    FUZZ_CHECK(result.fields.size() <= kMaxFields);
    // Within the limits, and the fields encoded as a client encodes them read the same.
    QByteArray encoded;
    for (const QString& name : result.fields.names()) {
        const QString value = result.fields.valueOr(name);
        FUZZ_CHECK(!name.isNull() && name.toUtf8().size() <= kMaxNameBytes);
        FUZZ_CHECK(value.toUtf8().size() <= kMaxValueBytes);
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    const FormParseResult again = parseFormBody(encoded);
    FUZZ_CHECK(again.ok());
    // A name given twice keeps its first value, so only the names and first values compare.
    FUZZ_CHECK(sameFields(again.fields, result.fields));
    return 0;
}
