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
        if (onStep)
            onStep();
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
    std::function<void()> onStep;  // called at each step
    int totalSteps = 0;
    int breakAtStep = 0; // press the break at this step of the record loop ...
    int breakInFile = 1; // ... of the n-th file that reaches it

private:
    std::function<void()> m_onBreak;
    int m_count = 0;
    int m_steps = 0;
};

// A fresh repository with its data module connected: in the directory "repo" of a temporary
// directory, or on the test server (TestServer).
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
    // The repository's directory, or its connection URL on the server.
    QString dir() const { return m_dir; }
    // Writes a relation file (CR LF line ends) into the temporary directory.
    QString writeRelations(const QString& name, const QStringList& lines) const;
    // "type;name;rel;type;name;descr" of every stored row, by short names, sorted.
    QStringList relationRows();
    // One column of a table's rows, as text, sorted.
    QStringList column(const QString& sql);
    int count(const QString& sql);
    // Makes every insert into the relation table fail with the message, as a failing disk
    // does; only the rows of that source name when one is given.
    void refuseInserts(const QString& message, const QString& sourceName = QString());

private:
    QByteArray m_savedTmp;
    QString m_dir;
};
