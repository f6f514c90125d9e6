#include "import/core/RelationAdder.h"

#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"
#include "import/core/LabelMaintenance.h"
#include "import/core/RelationFile.h"
#include "store/BDE_Data.h"
#include "store/BatchTransaction.h"
#include "store/Engine.h"

RelationAdder::RelationAdder(TDM_BDE& dm, MessageSink* messages) : m_dm(dm), m_messages(messages) {}

void RelationAdder::reloadNames()
{
    // The names cached during the run may name codes that were rolled back.
    m_dm.TypeShortName(-1);
    m_dm.TypeLongName(-1);
    m_dm.RelationShortName(-1);
    m_dm.RelationLongName(-1);
    m_dm.RelationReverseName(-1);
}

RelationAdder::Result RelationAdder::Add(const RelationRecord& words)
{
    RelationRecord r;
    r.baseType = RelationFile::AsciiUpper(TrimSet(words.baseType));
    r.relation = RelationFile::AsciiUpper(TrimSet(words.relation));
    r.targetType = RelationFile::AsciiUpper(TrimSet(words.targetType));
    r.baseName = TrimSet(words.baseName);
    r.targetName = TrimSet(words.targetName);
    r.description = TrimSet(words.description);
    if (r.baseType.isEmpty() || r.relation.isEmpty() || r.targetType.isEmpty())
        throw EQuorvaneError(QStringLiteral("The type and relation words must not be empty"));
    if (r.baseName.isEmpty() || r.targetName.isEmpty())
        return Result::MissingName;
    const std::pair<const char*, const QString*> fields[] = {
        {"source type", &r.baseType},   {"source name", &r.baseName},   {"relation", &r.relation},
        {"target type", &r.targetType}, {"target name", &r.targetName}, {"description", &r.description}};
    for (const auto& [what, text] : fields) {
        const QString refused = RelationFile::UnstorableCharacterMessage(QLatin1String(what), *text);
        if (!refused.isEmpty())
            throw EQuorvaneError(refused);
    }

    // A relation the repository holds leaves the code tables alone, new words included.
    Engine& db = m_dm.ParadoxDB();
    const QString hash =
        RelationInserter::AutoHash(r.baseType, r.baseName, r.relation, r.targetType, r.targetName);
    if (db.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB where AutoHash = :AutoHash"),
                       {{QStringLiteral("AutoHash"), hash}})
            .toInt() > 0)
        return Result::Exists;

    // The codes, the row and the label step commit together: a kill between them would leave
    // new words outside every view and without their labels, and the run again would find the
    // relation and change nothing.
    BatchTransaction write(db);
    try {
        RelationInserter inserter(m_dm);
        inserter.SetMessageSink(m_messages);
        inserter.LoadMaps();
        const int baseType = inserter.TypeCodeOf(r.baseType);
        const int targetType = inserter.TypeCodeOf(r.targetType);
        const int relation = inserter.RelationCodeOf(r.relation, baseType);
        stepDone(Step::Codes);
        // The cached names do not know the codes made just now.
        m_dm.TypeShortName(-1);
        m_dm.TypeLongName(-1);
        m_dm.RelationShortName(-1);
        m_dm.RelationLongName(-1);
        m_dm.RelationReverseName(-1);
        inserter.SeedCounters();
        const bool stored = inserter.InsertRelation(
            baseType, m_dm.TypeLongName(baseType), r.baseName, relation, m_dm.RelationLongName(relation),
            targetType, m_dm.TypeLongName(targetType), r.targetName, r.description);
        if (!stored) {
            // Stored by another writer meanwhile: the words it made are its own.
            write.Rollback();
            reloadNames();
            return Result::Exists;
        }
        stepDone(Step::Row);
        LabelMaintenance labels(m_dm);
        labels.AddMissingLabels(m_messages);
        stepDone(Step::MissingLabels);
        labels.Apply();
        stepDone(Step::Labels);
        write.Commit();
    } catch (...) {
        write.Rollback();
        try {
            reloadNames();
        } catch (...) {
            // The failure that ended the run is the one to report.
        }
        throw;
    }
    return Result::Inserted;
}
