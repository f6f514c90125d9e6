/*
 * Looks up switches and option values in an argument list and turns boolean words into bool. The
 * names parameter is split at colons, its first two parts become lower-case dashed candidates, and
 * the arguments are scanned from the left until one decides the result. The overloads without args
 * use the arguments of the running process, so they belong after the creation of the
 * QCoreApplication.
 */
#include "base/CommandLineSwitches.h"

#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"

#include <QCoreApplication>

namespace {
QStringList processArguments()
{
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

QString dashed(const QString& name)
{
    // A name already written with a dash keeps it: "DB" and "-db" both give "-db".
    const QString n = name.trimmed().toLower();
    return n.startsWith(QLatin1Char('-')) ? n : QLatin1Char('-') + n;
}
} // namespace

bool SwitchGiven(const QString& names, bool defaultValue, const QStringList& args)
{
    QStringList candidates;
    const QStringList parts = names.split(QLatin1Char(':'));
    for (int i = 0; i < qMin<qsizetype>(2, parts.size()); ++i)
        if (!parts.at(i).trimmed().isEmpty())
            candidates << dashed(parts.at(i));
    for (const QString& arg : args) {
        const QString a = TextBeforeFirst(arg, QStringLiteral("=")).toLower();
        for (const QString& n : candidates) {
            // For the name "log", "-log" and "-log+" give true and "-log-" gives false; the first
            // argument that matches wins over later ones.
            if (a == n || a == n + QLatin1Char('+'))
                return true;
            if (a == n + QLatin1Char('-'))
                return false;
        }
    }
    return defaultValue;
}

bool SwitchGiven(const QString& names, bool defaultValue)
{
    return SwitchGiven(names, defaultValue, processArguments());
}

bool OptionValue(const QString& names, QString& value, const QStringList& args)
{
    const QStringList parts = names.split(QLatin1Char(':'));
    QStringList candidates;
    for (int i = 0; i < qMin<qsizetype>(2, parts.size()); ++i)
        if (!parts.at(i).trimmed().isEmpty())
            candidates << dashed(parts.at(i));
    const bool withDefault =
        parts.size() >= 3 && parts.last().compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;

    if (withDefault && args.size() == 1 && !args.first().contains(QLatin1Char('='))) {
        value = args.first();
        return true;
    }
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (candidates.contains(arg.toLower())) {
            // A following argument that starts with a dash counts as the next option, so such a
            // value has to be written as "-Name=-5". The scan then goes on, and value stays
            // untouched if nothing matches.
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-'))) {
                value = args.at(i + 1);
                return true;
            }
            continue;
        }
        if (arg.contains(QLatin1Char('=')) &&
            candidates.contains(TextBeforeFirst(arg, QStringLiteral("=")).toLower())) {
            value = TextAfterFirst(arg, QStringLiteral("="));
            return true;
        }
    }
    return false;
}

bool OptionValue(const QString& names, QString& value)
{
    return OptionValue(names, value, processArguments());
}

bool ParseBool(const QString& s)
{
    // Empty text reads as false, so a missing configuration key passes through here without an
    // error.
    const QString l = s.toLower();
    if (l == QLatin1String("false") || l == QLatin1String("n") || l.isEmpty())
        return false;
    if (l == QLatin1String("true") || l == QLatin1String("i") || l == QLatin1String("j") ||
        l == QLatin1String("y"))
        return true;
    throw EQuorvaneError(QStringLiteral("%1 is not valid boolean value (Y,J,I,N,True,False)").arg(s));
}
