// Colour texts: "0x" (optional) and hexadecimal digits, of which the last eight count; a stored
// colour is "0xff" and the text without "#".
#include "fuzzcheck.h"
#include "settings/diseno.h"

#include <optional>

namespace {

// The colour's 32 bits, read digit by digit; nothing when the text is not hexadecimal.
std::optional<quint32> expected(QStringView text)
{
    if (text.startsWith(u"0x") || text.startsWith(u"0X"))
        text = text.mid(2);
    if (text.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : text) {
        const int digit =
            c.unicode() < 128
                ? QByteArrayView("0123456789abcdef").indexOf(char(QChar::toLower(c.unicode())))
                : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit); // wraps: the low 32 bits stay
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QColor color = vt::Diseno::color(text, QColor());
    const std::optional<quint32> argb = expected(text);
    FUZZ_CHECK(color.isValid() == argb.has_value());
    if (argb)
        FUZZ_CHECK(color.rgba() == *argb);

    const QColor stored = vt::Diseno::storedColor(text, QColor());
    FUZZ_CHECK(stored ==
               vt::Diseno::color(QStringLiteral("0xff") + QString(text).remove(u'#'), QColor()));
    return 0;
}
