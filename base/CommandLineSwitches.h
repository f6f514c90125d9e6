#pragma once

#include <QString>
#include <QStringList>

// Command-line switches ("-Name+", "-Name-"), options with values ("-Name=value", "-Name
// value") and the boolean values they take.

// names "long:short"; args without the program name (the process's own when omitted).
bool SwitchGiven(const QString& names, bool defaultValue, const QStringList& args);
bool SwitchGiven(const QString& names, bool defaultValue);
// names "long:short" or "long:short:default".
bool OptionValue(const QString& names, QString& value, const QStringList& args);
bool OptionValue(const QString& names, QString& value);
// "true"/"false", single "i", "j", "y", "n", empty; anything else raises EQuorvaneError.
bool ParseBool(const QString& s);
