#include "impact/core/ImpactEngine.h"

#include "base/Configuration.h"
#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Ends a sub-progress level on every exit path of a step.
class SubProgressScope
{
public:
    SubProgressScope(ProgressSink& sink, int count, const QString& caption) : m_sink(sink)
    {
        m_sink.BeginSubProgress(count, caption);
    }
    ~SubProgressScope() { m_sink.EndSubProgress(); }
    SubProgressScope(const SubProgressScope&) = delete;
    SubProgressScope& operator=(const SubProgressScope&) = delete;

private:
    ProgressSink& m_sink;
};

QString fileSafe(const QString& startName)
{
    QString s = startName;
    s.replace(QLatin1Char('<'), QLatin1Char('('));
    s.replace(QLatin1Char('>'), QLatin1Char(')'));
    return s;
}

} // namespace

// ---- Engine --------------------------------------------------------------------------------

TImpactEngine::TImpactEngine(TImpactRowSource& rows, TImpactNames& names, ProgressSink& progress,
                             MessageSink& messages)
    : MaxImpactSize(Configuration::Current().MaxImpactSize), m_rows(rows), m_names(names),
      m_progress(progress), m_messages(messages)
{
}

TImpactEngine::~TImpactEngine() = default;

void TImpactEngine::SetView(TImpactRunView* view)
{
    m_view = view ? view : &m_defaultView;
}

QString TImpactEngine::BuildFilter(const QList<TCheckItem>& items, const QString& column)
{
    int checked = 0;
    for (const TCheckItem& item : items)
        checked += item.Checked ? 1 : 0;
    if (checked == 0 || checked == items.size())
        return QString();
    QString accumulator;
    for (const TCheckItem& item : items) {
        if (!item.Checked)
            continue;
        // The code goes into the statement as a number that was parsed here, never as the
        // item's text.
        bool ok = false;
        const int code = TextAfterLast(item.Text, QStringLiteral("=")).trimmed().toInt(&ok);
        if (!ok)
            throw EQuorvaneError(QStringLiteral("No code in the filter item \"%1\"").arg(item.Text));
        accumulator = QStringLiteral("%1 or %2 = %3 ").arg(accumulator, column, QString::number(code));
    }
    return QStringLiteral(" and (%1)").arg(TextAfterFirst(accumulator, QStringLiteral(" or ")));
}

QString TImpactEngine::Statement(TImpactDirection direction, bool ordered) const
{
    const QString relations = BuildFilter(RelationItems, QStringLiteral("Relation"));
    if (direction == TImpactDirection::Backward)
        return QStringLiteral("select AutoKey,Source_Type,Source_Name,Relation   from quorvanebasedb  where "
                              "Target_Name=:Target_Name  and Target_Type = :Target_Type ") +
               relations + (ordered ? QStringLiteral(" order by 4,2,3") : QString());
    return QStringLiteral("select AutoKey,Target_name,Target_type,Relation   from quorvanebasedb  where "
                          "Source_Name = :Source_Name  and Source_Type = :Source_Type ") +
           BuildFilter(TypeItems, QStringLiteral("Source_Type")) + relations +
           (ordered ? QStringLiteral(" order by 4,3,2") : QString());
}

QString TImpactEngine::EntityKey(int relation, int type, const QString& name)
{
    // "%6.6d": at least six digits, zero-padded after a sign.
    char digits[2][24];
    int lengths[2];
    const int values[2] = {relation, type};
    for (int k = 0; k < 2; ++k) {
        qint64 v = values[k];
        const bool negative = v < 0;
        if (negative)
            v = -v;
        char reversed[24];
        int n = 0;
        do {
            reversed[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n < 6)
            reversed[n++] = '0';
        int length = 0;
        if (negative)
            digits[k][length++] = '-';
        while (n > 0)
            digits[k][length++] = reversed[--n];
        lengths[k] = length;
    }
    QString key;
    key.reserve(lengths[0] + lengths[1] + 2 + name.size());
    key += QLatin1String(digits[0], lengths[0]);
    key += QLatin1Char(';');
    key += QLatin1String(digits[1], lengths[1]);
    key += QLatin1Char(';');
    key += name;
    return key;
}

QString TImpactEngine::EscapeName(const QString& name)
{
    if (!name.contains(QLatin1Char('<')) && !name.contains(QLatin1Char('>')))
        return name;
    QString s = name;
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

TRelationObj TImpactEngine::StartRecord() const
{
    TRelationObj start;
    start.AutoKey = 0;
    start.EntityType = StartType;
    start.Relation = 0;
    start.EntityName = StartName;
    start.Distance = 0;
    start.UseCount = 1;
    return start;
}

QString TImpactEngine::relationElementName(int relation) const
{
    QString name = m_direction == TImpactDirection::Backward ? m_names.RelationReverseName(relation)
                                                             : m_names.RelationLongName(relation);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

const QString& TImpactEngine::relationElement(int relation)
{
    auto it = m_relationNames.find(relation);
    if (it == m_relationNames.end())
        it = m_relationNames.insert(relation,
                                    QLatin1Char('<') + relationElementName(relation) + QLatin1Char('>'));
    return it.value();
}

const QString& TImpactEngine::typeLongName(int code)
{
    auto it = m_typeNames.find(code);
    if (it == m_typeNames.end())
        it = m_typeNames.insert(code, m_names.TypeLongName(code));
    return it.value();
}

QString TImpactEngine::RelationName(int relation) const
{
    return m_direction == TImpactDirection::Backward ? m_names.RelationReverseName(relation)
                                                     : m_names.RelationLongName(relation);
}

void TImpactEngine::resetState()
{
    Results.clear();
    SeenKeys.Clear();
    ImpactDoc.Clear();
    NodeKeys.clear();
    m_elementCount = 0;
    m_typeNames.clear();
    m_relationNames.clear();
}

void TImpactEngine::prepareRun(TImpactDirection direction)
{
    m_direction = direction;
    if (direction == TImpactDirection::Backward)
        m_rows.SetStatement(Statement(direction), QStringLiteral("Target_Type"),
                            QStringLiteral("Target_Name"), 1, 2);
    else
        m_rows.SetStatement(Statement(direction), QStringLiteral("Source_Type"),
                            QStringLiteral("Source_Name"), 2, 1);
    m_rows.SetUnorderedStatement(Statement(direction, false));
    m_rows.SetReach(MaxLevel, MaxImpactSize);
}

void TImpactEngine::beginDocument()
{
    const QString direction =
        m_direction == TImpactDirection::Backward ? QStringLiteral("Backwards") : QStringLiteral("Forwards");
    ImpactDoc.Parse(QStringLiteral("<Impact_tree Direction=\"%1\" Depth=\"%2\"></Impact_tree>")
                        .arg(direction, QString::number(MaxLevel)),
                    true);
    ImpactDoc.AddNode(QStringLiteral("<%1 Name=\"%2\" Count=\"1\">")
                          .arg(m_names.TypeLongName(StartType), EscapeName(StartName)),
                      1, TNodePlacement::ChildOfPrevious);
    m_stepCaption =
        QStringLiteral("Impact analysis of ") + StartName + QStringLiteral(" ...Press Esc to stop!");
}

const QString& TImpactEngine::elementText(const QString& type, int id, const QString& name, int count,
                                          int distance)
{
    QString& text = m_text; // its room kept from token to token
    text.resize(0);
    text += QLatin1Char('<');
    text += type;
    text += QLatin1String(" Id=\"");
    text += QString::number(id);
    text += QLatin1String("\" Name=\"");
    text += name;
    text += QLatin1String("\" Count=\"");
    text += QString::number(count);
    text += QLatin1String("\" Distance=\"");
    text += QString::number(distance);
    text += QLatin1String("\">");
    return text;
}

void TImpactEngine::settleCounts(bool cleaningUp)
{
    for (size_t i = 0; i < NodeKeys.size(); ++i) {
        TImpactElement& element = NodeKeys[i];
        if (element.Plain && element.Count > 1) {
            // What SetAttribute makes of the text: its first Count is the element's own.
            const TRelationObj& r = Results[i];
            ImpactDoc.Item(element.Token)
                .SetText(elementText(typeLongName(r.EntityType), element.Id, EscapeName(r.EntityName),
                                     element.Count, r.Distance));
        } else if (element.Plain && cleaningUp) {
            // What cleanUpAttributes makes of the text, made at once: without Count and Id,
            // the spaces outside the quotes collapsed, of which a type name without blanks or
            // control characters has none.
            const TRelationObj& r = Results[i];
            const QString& type = typeLongName(r.EntityType);
            bool plainType = !type.isEmpty();
            for (const QChar c : type)
                plainType = plainType && c.unicode() > 32;
            if (plainType) {
                const QString name = EscapeName(r.EntityName);
                const QString distance = QString::number(r.Distance);
                QString text;
                text.reserve(type.size() + name.size() + distance.size() + 22);
                text += QLatin1Char('<');
                text += type;
                text += QLatin1String(" Name=\"");
                text += name;
                text += QLatin1String("\" Distance=\"");
                text += distance;
                text += QLatin1String("\">");
                ImpactDoc.Item(element.Token).SetText(text);
            }
        }
        element.Plain = false; // the text holds the count from here on
    }
    if (!cleaningUp)
        ImpactDoc.Squeeze(); // the texts that grew a count left their first room
}

void TImpactEngine::cleanUpAttributes()
{
    const QString count = QStringLiteral("Count");
    for (int i = 0; i < ImpactDoc.Count(); ++i) {
        const TMyXMLToken token = ImpactDoc.Item(i);
        // Only a text holding ` Count="` can have the attribute.
        if (!token.TextContains(QLatin1String(" Count=\"")))
            continue;
        if (token->GetAttribute(count) == QLatin1String("1")) {
            token->RemoveAttribute(QStringLiteral("Count"));
            token->RemoveAttribute(QStringLiteral("Id"));
        }
    }
    ImpactDoc.Squeeze();
}

void TImpactEngine::walkStep(const TRelationObj& entity)
{
    if (entity.Distance >= MaxLevel)
        return; // listed, not expanded
    if (StopRequested) {
        const QString text = QStringLiteral("Forced to stop at %1 records!").arg(Results.size());
        if (m_direction == TImpactDirection::Backward)
            m_messages.ShowError(text, false);
        else
            m_messages.AddError(text, false);
        throw ESilentAbort();
    }
    if (static_cast<qint64>(Results.size()) >= MaxImpactSize) {
        m_messages.ShowError(QStringLiteral("More than %1 result records(%2)!")
                                 .arg(QString::number(MaxImpactSize), QString::number(Results.size())),
                             false);
        throw ESilentAbort();
    }

    std::vector<size_t> newChildren;            // indexes into Results
    std::vector<TMyStringList::Entry> revisits; // entity key, index into Results
    const int groupLevel = 2 * entity.Distance + 2;

    // All rows are read before any child runs the statement again.
    std::vector<TImpactRow> rows;
    m_rows.Fetch(entity.EntityType, entity.EntityName, rows);
    for (TImpactRow& row : rows) {
        const int seen = SeenKeys.Find(row.Relation, row.EntityType, row.EntityName);
        if (seen < 0) {
            TRelationObj r;
            r.AutoKey = row.AutoKey;
            r.EntityType = row.EntityType;
            r.Relation = row.Relation;
            r.EntityName = std::move(row.EntityName);
            r.Distance = entity.Distance + 1;
            r.UseCount = 1;
            m_progress.StepProgress();
            Results.push_back(std::move(r));
            NodeKeys.emplace_back();
            const TRelationObj& added = Results.back();
            SeenKeys.Add(added.Relation, added.EntityType, added.EntityName,
                         static_cast<int>(Results.size() - 1));
            newChildren.push_back(Results.size() - 1);
        } else {
            ++Results[static_cast<size_t>(seen)].UseCount;
            revisits.push_back(
                TMyStringList::Entry{EntityKey(row.Relation, row.EntityType, row.EntityName), seen});
        }
    }
    rows.clear();
    // In the order of the sorted key list, each key once.
    if (revisits.size() > 1) {
        std::sort(revisits.begin(), revisits.end(),
                  [this](const TMyStringList::Entry& a, const TMyStringList::Entry& b) {
                      return m_keyOrder.Less(a.text, b.text);
                  });
        revisits.erase(std::unique(revisits.begin(), revisits.end(),
                                   [](const TMyStringList::Entry& a, const TMyStringList::Entry& b) {
                                       return a.text == b.text;
                                   }),
                       revisits.end());
    }

    const int total = static_cast<int>(newChildren.size()) + static_cast<int>(revisits.size());
    std::optional<SubProgressScope> subProgress;
    if (total > 0)
        subProgress.emplace(m_progress, 2 * total, m_stepCaption);

    std::exception_ptr failure;
    for (size_t i = 0; i < newChildren.size(); ++i) {
        try {
            m_progress.StepSubProgress();
            const TRelationObj child = Results[newChildren[i]]; // a copy: Results grows below
            if (NodeKeys[newChildren[i]].Token < 0) {
                if (i == 0 || Results[newChildren[i - 1]].Relation != child.Relation)
                    ImpactDoc.AddNode(relationElement(child.Relation), groupLevel, TNodePlacement::AsGiven);
                const int id = ++m_elementCount;
                const QString& type = typeLongName(child.EntityType);
                const QString name = EscapeName(child.EntityName);
                TImpactElement& element = NodeKeys[newChildren[i]];
                element.Token = ImpactDoc.AddNode(elementText(type, id, name, 1, child.Distance),
                                                  groupLevel + 1, TNodePlacement::AsGiven);
                element.Id = id;
                element.Plain = !type.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('"'));
            }
            walkStep(child);
            m_progress.StepSubProgress();
        } catch (...) {
            // The remaining children get no element and no walk; the references below are
            // still made before the failure goes up.
            failure = std::current_exception();
            break;
        }
    }

    // References to entities that already have an element, grouped by relation.
    bool grouped = false;
    int relationOfLastGroup = 0;
    const QString distance = QString::number(entity.Distance + 1);
    for (const TMyStringList::Entry& entry : revisits) {
        m_progress.StepSubProgress();
        TImpactElement& element = NodeKeys[static_cast<size_t>(entry.object)];
        if (element.Token >= 0) {
            const TRelationObj& met = Results[static_cast<size_t>(entry.object)];
            // A group begins at the first reference made for its relation, so a reference
            // never lands under the relation element of another group.
            if (!grouped || relationOfLastGroup != met.Relation) {
                ImpactDoc.AddNode(relationElement(met.Relation), groupLevel, TNodePlacement::AsGiven);
                relationOfLastGroup = met.Relation;
                grouped = true;
            }
            QString ref;
            if (element.Plain) {
                ++element.Count;
                ref = QString::number(element.Id);
            } else {
                const TMyXMLToken target = ImpactDoc.Item(element.Token);
                target->SetAttribute(
                    QStringLiteral("Count"),
                    QString::number(target->GetAttribute(QStringLiteral("Count")).toInt() + 1));
                ref = target->GetAttribute(QStringLiteral("Id"));
            }
            const QString& type = typeLongName(met.EntityType);
            const QString name = EscapeName(met.EntityName);
            QString& text = m_text; // its room kept from token to token
            text.resize(0);
            text += QLatin1Char('<');
            text += type;
            text += QLatin1String(" Name=\"");
            text += name;
            text += QLatin1String("\" Ref=\"");
            text += ref;
            text += QLatin1String("\" Distance=\"");
            text += distance;
            text += QLatin1String("\">");
            ImpactDoc.AddNode(text, groupLevel + 1, TNodePlacement::AsGiven);
        }
        m_progress.StepSubProgress();
    }

    subProgress.reset();
    if (failure)
        std::rethrow_exception(failure);
}

void TImpactEngine::RequestStop()
{
    if (m_view->ConfirmStop(*this))
        StopRequested = true;
}

void TImpactEngine::finishRun(std::optional<BreakGuard>& breakGuard, std::exception_ptr failure)
{
    m_rows.Release();
    m_progress.HideProgress();
    breakGuard.reset();
    m_view->EndRun(*this);
    if (failure)
        std::rethrow_exception(failure);
}

void TImpactEngine::RunBackward()
{
    singleRun(TImpactDirection::Backward);
}

void TImpactEngine::RunForward()
{
    singleRun(TImpactDirection::Forward);
}

void TImpactEngine::singleRun(TImpactDirection direction)
{
    m_messages.ClearMessages();
    std::optional<BreakGuard> breakGuard(std::in_place, m_progress, [this] { RequestStop(); });
    resetState();
    prepareRun(direction);
    const TRelationObj start = StartRecord();
    beginDocument();
    m_view->BeginRun(*this);
    StopRequested = false;
    m_view->PlaceProgress(*this);

    std::exception_ptr failure;
    try {
        walkStep(start);
        settleCounts(true);
        cleanUpAttributes(); // a stopped or limited walk keeps every Count and Id
    } catch (...) {
        failure = std::current_exception();
        settleCounts();
    }
    // The outputs are made whatever happened; the failure goes on afterwards.
    try {
        m_view->ShowResults(*this);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    finishRun(breakGuard, failure);
}

void TImpactEngine::RunForwardMany(QList<TSelectedEntity>& entities)
{
    m_messages.ClearMessages();
    m_view->BeginManyRun(*this);
    const QString folder = m_view->AskManyOutputFolder(*this);
    if (folder.isEmpty()) {
        MainMessages().ShowError(QStringLiteral("Save cancelled!"), false);
        throw ESilentAbort();
    }

    std::optional<BreakGuard> breakGuard(std::in_place, m_progress, [this] { RequestStop(); });
    prepareRun(TImpactDirection::Forward);
    m_view->BeginRun(*this);

    std::exception_ptr failure;
    try {
        for (int item = 0; item < entities.size(); ++item) {
            if (!entities[item].Checked)
                continue;
            StartType = entities[item].Type;
            StartName = TextAfterFirst(entities[item].Text, QStringLiteral("="));
            resetState();
            const TRelationObj start = StartRecord();
            beginDocument();
            StopRequested = false;
            m_view->PlaceProgress(*this);
            try {
                walkStep(start); // a stop or a limit ends the whole run; the item stays checked
            } catch (...) {
                settleCounts();
                throw;
            }
            settleCounts(true);
            cleanUpAttributes();
            entities[item].Checked = false;
            m_view->ItemAnalysed(*this, item);
            m_progress.HideProgress();
            if (StopRequested) {
                m_messages.AddError(QStringLiteral("Main loop forced to stop at %1!").arg(StartName), false);
                throw ESilentAbort();
            }
            SaveManyItem(folder);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    finishRun(breakGuard, failure);
}

// ---- Results -------------------------------------------------------------------------------

QStringList TImpactEngine::CsvLines(TCsvForm form) const
{
    const QString end = form == TCsvForm::View ? QStringLiteral(";") : QString();
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(Results.size()) + 2);
    lines << QStringLiteral("Distance;Relation;EntityType;EntityName;UseCount");
    lines << QStringLiteral("0;;%1;%2;1").arg(m_names.TypeLongName(StartType), StartName) + end;
    for (const TRelationObj& r : Results)
        lines << QStringLiteral("%1;%2;%3;%4;%5")
                         .arg(QString::number(r.Distance), RelationName(r.Relation),
                              m_names.TypeLongName(r.EntityType), r.EntityName, QString::number(r.UseCount)) +
                     end;
    return lines;
}

QString TImpactEngine::CsvText(TCsvForm form) const
{
    const QStringList lines = CsvLines(form);
    QString out;
    for (const QString& line : lines) {
        out += line;
        out += CrLf;
    }
    return out;
}

QString TImpactEngine::DirectionSuffix() const
{
    return m_direction == TImpactDirection::Forward ? QStringLiteral("_FWD") : QStringLiteral("_BWD");
}

QString TImpactEngine::ResultFileName(const QString& suffix) const
{
    return fileSafe(StartName) + QStringLiteral("_Impact") + suffix;
}

QString TImpactEngine::ReplaceExtension(const QString& path, const QString& ext)
{
    int from = path.size();
    for (int i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QDir::separator())
            break;
        if (c == QLatin1Char('.')) {
            from = i;
            break;
        }
    }
    return path.left(from) + ext;
}

void TImpactEngine::SaveCsvFile(const QString& path) const
{
    WriteTextFile(path, CsvText(TCsvForm::File));
}

void TImpactEngine::RememberSavedFile(const QString& path)
{
    WriteSetting(QString::fromLatin1(Setting::LastSavedImpactFile), ReplaceExtension(path, QString()));
}

QString TImpactEngine::SavedResultsFolder()
{
    const QString last = ReadSettingDefault(QString::fromLatin1(Setting::LastSavedImpactFile),
                                            DocumentsFolder() + QDir::separator() + QStringLiteral("Impact"));
    return QFileInfo(last).path();
}

void TImpactEngine::SaveResult(const QString& path, bool xml) const
{
    RememberSavedFile(path);
    if (xml)
        ImpactDoc.SaveToFile(ReplaceExtension(path, QStringLiteral(".xml")));
    else
        SaveCsvFile(ReplaceExtension(path, QStringLiteral(".csv")));
}

QString TImpactEngine::ClipboardText(int maxRows) const
{
    if (static_cast<qint64>(Results.size()) > maxRows) {
        m_messages.ShowError(QStringLiteral("Result too big for clibboard"), false);
        throw ESilentAbort();
    }
    return CsvText(TCsvForm::File);
}

void TImpactEngine::SaveManyItem(const QString& folder) const
{
    // The entity's name becomes one file name: path separators in it are made "_" so that
    // a name cannot lead the files out of the folder, and the name is kept whole (a "." in
    // it is not taken for an extension, which would let two entities share their files).
    QString name = fileSafe(StartName);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString base = QDir(folder).filePath(name + QStringLiteral("_Impact_FWD"));
    WriteSetting(QString::fromLatin1(Setting::LastSavedImpactFile), base);
    ImpactDoc.SaveToFile(base + QStringLiteral(".xml"));
    SaveCsvFile(base + QStringLiteral(".csv"));
}
