/*
 * Sorts a command's arguments, in one pass from left to right, into positionals, flags and option
 * values, checked against the names the command accepts. The first argument that does not fit
 * throws UsageError, so a caller gets a complete result or none.
 */
#include "cli/CommandLine.h"

ParsedCommand ParseCommand(const QStringList& args, const CommandOptions& options)
{
    ParsedCommand parsed;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (optionsEnded || !a.startsWith(QLatin1String("--"))) {
            // A file named "-x" can still be given, after "--".
            if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a != QLatin1String("-"))
                throw UsageError(QStringLiteral("unknown option '%1'").arg(a));
            parsed.positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = a.mid(2);
        QString value;
        bool inlineValue = false;
        // Only the first '=' splits: "--from=a=b" gives name "from" and value "a=b", and "--from="
        // gives an empty value that still counts as given.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        if (options.flagOptions.contains(name)) {
            if (inlineValue)
                throw UsageError(QStringLiteral("option '--%1' takes no value").arg(name));
            parsed.flags << name;
        } else if (options.valueOptions.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw UsageError(QStringLiteral("option '--%1' needs a value").arg(name));
                // The next argument is taken whatever it looks like, even "--x", and stepping i
                // keeps it from being read again.
                value = args.at(++i);
            }
            if (parsed.values.contains(name))
                throw UsageError(QStringLiteral("option '--%1' given twice").arg(name));
            parsed.values.insert(name, value);
        } else {
            throw UsageError(QStringLiteral("unknown option '--%1'").arg(name));
        }
    }
    return parsed;
}
