#include "platform/translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vt {

QTranslator* installQtTranslations()
{
    const QStringList folders{QCoreApplication::applicationDirPath() + QLatin1String("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        // "qt_es" gathers every module's catalogue (Debian's lists the module catalogues beside
        // it; windeployqt writes one file with all of them).
        if (translator->load(spanish, QStringLiteral("qt"), QStringLiteral("_"), folder) ||
            translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator;
        }
    }
    qDebug().noquote() << "No Spanish translation of Qt's own texts was found.";
    delete translator;
    return nullptr;
}

} // namespace vt
