/*
 * Loads the stored look once and turns its texts into colours and image sources. The constructor
 * only queues ver_diseno(), which leaves the caller time to connect to loaded(); esperar_diseno
 * depends on that. Colours stay texts in the record and are parsed at each use.
 */
#include "settings/diseno.h"

#include "settings/store.h"

#include <QTimer>
#include <QUrl>

namespace vt {

Diseno::Diseno(SettingsStore* store, QObject* parent)
    : QObject(parent)
    , store_(store)
{
    QTimer::singleShot(0, this, &Diseno::ver_diseno);
}

void Diseno::ver_diseno()
{
    // If someone calls this before the queued run, the queued run ends here and loaded() is not
    // emitted twice.
    if (loaded_)
        return;
    struct Field {
        const QString& key;
        QString& value;
        bool colour;
    };
    const Field fields[] = {
        {keys::cfondo, cfondo, true},       {keys::cboton, cboton, true},
        {keys::ctxtboton, ctxtboton, true}, {keys::ciconos, ciconos, true},
        {keys::imglogin, imglogin, false},  {keys::imglogo, imglogo, false},
    };
    for (const Field& field : fields) {
        // A null store reads like an empty one, and an empty text leaves the field's default in
        // place.
        const QString stored = store_ ? store_->text(field.key) : QString();
        if (stored.isEmpty())
            continue;
        // "#18c2b2" becomes "0xff18c2b2", an opaque colour; image references are kept as stored.
        field.value = field.colour ? QStringLiteral("0xff") + QString(stored).remove(u'#') : stored;
    }
    // Set before the signal, so a slot that calls ver_diseno() again returns at once.
    loaded_ = true;
    emit loaded();
}

QColor Diseno::color(const QString& text, const QColor& fallback)
{
    QStringView digits(text);
    if (digits.startsWith(u"0x") || digits.startsWith(u"0X"))
        digits = digits.mid(2);
    if (digits.isEmpty())
        return fallback;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const bool hex =
            (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hex)
            return fallback;
    }
    // Only the low 32 bits count: the last eight digits.
    const QStringView low = digits.size() > 8 ? digits.right(8) : digits;
    // A stored "#80112233" arrives here as "0xff80112233": its ten digits were cut to "80112233",
    // so the text's own alpha replaces the added ff.
    bool ok = false;
    const uint argb = low.toUInt(&ok, 16);
    if (!ok)
        return fallback;
    return QColor::fromRgba(argb);
}

QColor Diseno::storedColor(const QString& stored, const QColor& fallback)
{
    return color(QStringLiteral("0xff") + QString(stored).remove(u'#'), fallback);
}

bool Diseno::isNetworkAddress(const QString& text)
{
    const QUrl url(text);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QString Diseno::logoSource(const QString& imglogo)
{
    if (imglogo.isEmpty() || imglogo == QLatin1String("imagenes/logo.png"))
        return packagedLogo;
    return isNetworkAddress(imglogo) ? imglogo : QString();
}

QString Diseno::loginSource(const QString& imglogin)
{
    if (imglogin.isEmpty() || imglogin == QLatin1String("imagenes/login.png"))
        return packagedLogin;
    return isNetworkAddress(imglogin) ? imglogin : QString();
}

void esperar_diseno(SettingsStore* store, QObject* owner,
                    std::function<void(const Diseno& design)> apply)
{
    auto* design = new Diseno(store, owner);
    // With `owner` as context and parent, both the connection and the record end with it. The
    // record is still emitting when the lambda runs, hence deleteLater() instead of delete.
    QObject::connect(design, &Diseno::loaded, owner, [design, apply = std::move(apply)] {
        apply(*design);
        design->deleteLater();
    });
}

} // namespace vt
