/*
 * Looks up a version value by exact, case-sensitive name in a short list made from the macros of
 * VersionInfo.h.
 */
#include "base/VersionRecord.h"

#include "base/VersionInfo.h"

#include <QList>
#include <QPair>

QString VersionInfoValue(const QString& name)
{
    // Built once, on the first call. QStringLiteral requires each macro to expand to a string
    // literal.
    static const QList<QPair<QString, QString>> record = {
        {QStringLiteral("FileVersion"), QStringLiteral(QUORVANE_FILE_VERSION)},
        {QStringLiteral("ProductVersion"), QStringLiteral(QUORVANE_PRODUCT_VERSION)},
        {QStringLiteral("ProductName"), QStringLiteral(QUORVANE_PRODUCT_NAME)},
        {QStringLiteral("FileDescription"), QStringLiteral(QUORVANE_FILE_DESCRIPTION)},
        {QStringLiteral("LegalCopyright"), QStringLiteral(QUORVANE_LEGAL_COPYRIGHT)},
        {QStringLiteral("CompanyName"), QStringLiteral(QUORVANE_COMPANY_NAME)},
    };
    for (const auto& [key, value] : record)
        if (key == name)
            return value;
    return {};
}
