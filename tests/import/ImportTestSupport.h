#pragma once

#include "base/MessageSink.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestEnv.h"

#include <QSqlRecord>
#include <QStringList>
#include <functional>
#include <memory>

// A progress display whose break can be pressed at a chosen step of the record loop.
class ScriptedProgress : public NullProgressSink
{
public:
    void StartProgress(int count, const QString& caption) override
    {
        captions.append(caption);
        if (onStage)
            onStage();
        m_count = count;
        m_steps = 0;
    }
    void StepProgress() override
    {
        ++m_steps;
        ++totalSteps;
        if (breakAtStep > 0 && m_steps == breakAtStep &&
            captions.last().startsWith(QStringLiteral("Start importing")) && --breakInFile == 0 && m_onBreak)
            m_onBreak();
    }
    void HideProgress() override
    {
        if (onStage)
            onStage();
    }
    void SetOnBreak(std::function<void()> handler) override { m_onBreak = std::move(handler); }
    bool HasBreakHandler() const { return bool(m_onBreak); }

    QStringList captions;
    std::function<void()> onStage; // called when the progress starts or is hidden
    int totalSteps = 0;
    int breakAtStep = 0; // press the break at this step of the record loop ...
    int breakInFile = 1; // ... of the n-th file that reaches it

private:
    std::function<void()> m_onBreak;
    int m_count = 0;
    int m_steps = 0;
};

// A fresh repository in a temporary directory with its data module connected.
class TestRepository
{
public:
    TestRepository();
    // The same in the empty schema of a PostgreSQL server a connection URL names.
    explicit TestRepository(const QString& serverUrl);
    ~TestRepository();

    TestEnv env;
    std::unique_ptr<TDM_BDE> dm;

    Engine& db() { return dm->ParadoxDB(); }
    QString dir() const { return env.path(QStringLiteral("repo")); }
    // Writes a relation file (CR LF line ends) into the temporary directory.
    QString writeRelations(const QString& name, const QStringList& lines) const;
    // "type;name;rel;type;name;descr" of every stored row, by short names, sorted.
    QStringList relationRows();
    // One column of a table's rows, as text, sorted.
    QStringList column(const QString& sql);
    int count(const QString& sql);

private:
    QByteArray m_savedTmp;
};
