#pragma once

#include <QString>
#include <exception>
#include <string>

// Failures are exceptions. EQuorvaneError carries a message for the user; EDatabaseError
// carries the engine's text; ESilentAbort unwinds an operation whose failure was already
// reported, and the action dispatcher swallows it without a further message.

class EQuorvaneError : public std::exception
{
public:
    explicit EQuorvaneError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

class EDatabaseError : public EQuorvaneError
{
public:
    using EQuorvaneError::EQuorvaneError;
};

class ESilentAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "silent abort"; }
};

// A write that found the repository held by another writer for longer than it waits; the
// message says who holds it.
class ERepositoryBusy : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};
