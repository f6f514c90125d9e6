#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Options of one quorvane-cli command: "--name value", "--name=value" and flags.
struct ParsedCommand
{
    QStringList positional;
    QMap<QString, QString> values; // option name without dashes -> value
    QStringList flags;             // flags given, without dashes
    bool has(const QString& flag) const { return flags.contains(flag) || values.contains(flag); }
    QString value(const QString& name, const QString& fallback = QString()) const
    {
        return values.value(name, fallback);
    }
};

struct CommandOptions
{
    QStringList valueOptions; // take a value
    QStringList flagOptions;  // take none
};

class UsageError
{
public:
    explicit UsageError(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Raises UsageError naming the unknown option or the missing value. "-" alone is a value.
ParsedCommand ParseCommand(const QStringList& args, const CommandOptions& options);
