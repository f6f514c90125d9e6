/*
 * An editable combo box that searches its items while the user types, either by their beginning
 * or, after a leading "*", anywhere in them. Four containers hold the items, their upper-case
 * forms, their codes and an index by text; they share one numbering, the position, and must grow
 * and be cleared together. The model turns positions into rows, which differ only while the
 * drop-down is filtered. Keys pass through keyPressEvent and HandleKey, and the resulting text or
 * search change ends in RunTextChange, which finds the match, selects it and marks part of the
 * edit.
 */
#include "widgets/IncCombo.h"

#include "base/QuorvaneErrors.h"
#include "widgets/DroppedFiles.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

const char* const TIncCombo::DefaultHint = "Use *<search text> \rto search within the strings";

// The rows the drop-down shows: all items, or in anywhere mode only the positions that
// contain the last match. Item data lives in the combo; the model only maps rows.
class TIncComboModel : public QAbstractListModel
{
public:
    TIncComboModel(const QStringList& items, QObject* parent) : QAbstractListModel(parent), m_items(items) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (parent.isValid())
            return 0;
        return m_filtered ? int(m_shown.size()) : int(m_items.size());
    }

    // The user role gives the item's position, which stays the same whether or not the list is
    // filtered.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const int position = PositionOfRow(index.row());
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_items.at(position);
        if (role == Qt::UserRole)
            return position;
        return {};
    }

    // Gives -1 for a row outside the list, so a combo with no current row maps to no position.
    int PositionOfRow(int row) const
    {
        if (row < 0 || row >= rowCount())
            return -1;
        return m_filtered ? m_shown.at(row) : row;
    }

    int RowOfPosition(int position) const
    {
        if (!m_filtered)
            return position < m_items.size() ? position : -1;
        // The binary search needs m_shown in ascending order, as showPopup builds it. With 2, 5
        // and 9 shown, position 5 is row 1 and position 6 gives -1.
        const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), position);
        return it != m_shown.end() && *it == position ? int(it - m_shown.begin()) : -1;
    }

    bool Filtered() const { return m_filtered; }

    // Must be called before the item is appended, as the new row number is the old size. It
    // assumes an unfiltered list, where rows equal positions.
    void BeginAppend()
    {
        const int row = int(m_items.size());
        beginInsertRows(QModelIndex(), row, row);
    }
    void EndAppend() { endInsertRows(); }
    void BeginClear() { beginResetModel(); }
    void EndClear()
    {
        m_filtered = false;
        m_shown.clear();
        endResetModel();
    }

    // A model reset disturbs the combo's current row and edit text, so callers of this and of
    // ClearFilter put them back afterwards.
    void SetFilter(QList<int> shown)
    {
        beginResetModel();
        m_shown = std::move(shown);
        m_filtered = true;
        endResetModel();
    }
    void ClearFilter()
    {
        if (!m_filtered)
            return;
        beginResetModel();
        m_filtered = false;
        m_shown.clear();
        endResetModel();
    }

private:
    // The combo's own list, held by reference: each change to it has to be enclosed in a Begin and
    // End pair, or the views would show stale rows.
    const QStringList& m_items;
    QList<int> m_shown;
    bool m_filtered = false;
};

namespace {

// Cuts spaces as well as tabs, line ends and other control characters, at the end only.
QString CutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= 32)
        --n;
    return s.left(n);
}

} // namespace

TIncCombo::TIncCombo(QWidget* parent) : QComboBox(parent), m_model(new TIncComboModel(m_items, this))
{
    // Has to come first: there is no line edit, and nothing to filter or connect, until the combo
    // is editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setModel(m_model);
    // Completion is ours; Qt's completer would fight the search.
    setCompleter(nullptr);
    setToolTip(QString::fromLatin1(DefaultHint));
    setAcceptDrops(true);
    lineEdit()->installEventFilter(this);
    // textEdited reports only the user's edits. RunTextChange sets the text itself, and with
    // textChanged it would call itself again.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { RunTextChange(); });
    // An item chosen from the list (a click on it) ends an anywhere search.
    connect(this, &QComboBox::activated, this, [this] {
        if (m_allowSearch)
            SetPrefixMode(true);
    });
}

TIncCombo::~TIncCombo() = default;

// Switching this on also empties the list at once, not only at the next fill.
void TIncCombo::SetClearBeforeFill(bool on)
{
    m_clearBeforeFill = on;
    if (on)
        ClearItems();
}

QString TIncCombo::SearchText() const
{
    return m_prefixMode ? m_search : QLatin1Char('*') + m_search;
}

QString TIncCombo::CodeAt(int position) const
{
    if (position < 0 || position >= m_codes.size())
        return {};
    // An entry is "position=code". Cutting after the first "=" keeps a code that has one itself:
    // "3=a=b" gives "a=b".
    const QString& entry = m_codes.at(position);
    return entry.mid(entry.indexOf(QLatin1Char('=')) + 1);
}

int TIncCombo::SelectedPosition() const
{
    return m_model->PositionOfRow(currentIndex());
}

QString TIncCombo::SecondInd() const
{
    return CodeAt(SelectedPosition());
}

// Selects the first item with the code; when none has it the selection stays as it was.
void TIncCombo::SetSecondInd(const QString& code)
{
    for (int p = 0; p < m_codes.size(); ++p) {
        if (CodeAt(p) == code) {
            SelectPosition(p);
            return;
        }
    }
}

void TIncCombo::AddItem(const QString& text, const QString& code)
{
    const QString item = m_trim ? CutTrailingBlanks(text) : text;
    const QString upper = item.toUpper();
    // A text that differs from an existing one only in case is ignored together with its code, so
    // the first code stays valid.
    if (m_positions.contains(upper))
        return;
    // A new item is shown at once, so an anywhere-mode drop-down gives way to the full list.
    RestoreFullList();
    const int position = int(m_items.size());
    const bool wasEmpty = position == 0;
    // Kept because selecting the first row would overwrite what the user has typed.
    const QString editText = currentText();
    m_model->BeginAppend();
    m_items.append(item);
    m_upperItems.append(upper);
    m_codes.append(QString::number(position) + QLatin1Char('=') + code);
    m_positions.insert(upper, position);
    m_model->EndAppend();
    // QComboBox selects the first row put into an empty list; adding an item selects nothing.
    if (wasEmpty && currentIndex() == 0) {
        setCurrentIndex(-1);
        if (lineEdit())
            lineEdit()->setText(editText);
    }
}

// An inactive query must already be prepared; it is executed here and finished again. An active
// one is read from its first row and left open for the caller. When clearing is on, the list is
// emptied before anything can fail, so it is empty after an exception.
void TIncCombo::FillFromDataSet(QSqlQuery& dataSet, const QString& textField, const QString& codeField)
{
    if (m_clearBeforeFill)
        ClearItems();
    const bool opened = !dataSet.isActive();
    if (opened && !dataSet.exec())
        throw EDatabaseError(dataSet.lastError().text());
    const QSqlRecord record = dataSet.record();
    const int textIndex = record.indexOf(textField);
    const int codeIndex = record.indexOf(codeField);
    if (textIndex < 0 || codeIndex < 0) {
        if (opened)
            dataSet.finish();
        throw EDatabaseError(
            QStringLiteral("Field '%1' not found").arg(textIndex < 0 ? textField : codeField));
    }
    // A forward-only query cannot go back to its first row, so a query not yet stepped is advanced
    // with next; only one already moved is rewound.
    bool ok = dataSet.at() == QSql::BeforeFirstRow ? dataSet.next() : dataSet.first();
    while (ok) {
        AddItem(dataSet.value(textIndex).toString(), dataSet.value(codeIndex).toString());
        ok = dataSet.next();
    }
    if (opened)
        dataSet.finish();
    if (count() > 0)
        SelectRow(0);
}

void TIncCombo::FillFromDataSet(const QList<std::pair<QString, QString>>& rows)
{
    if (m_clearBeforeFill)
        ClearItems();
    for (const auto& [text, code] : rows)
        AddItem(text, code);
    if (count() > 0)
        SelectRow(0);
}

// Ignores case and gives -1 for an unknown text, which CodeOf turns into an empty code.
int TIncCombo::PositionOf(const QString& text) const
{
    return m_positions.value(text.toUpper(), -1);
}

QString TIncCombo::CodeOf(const QString& text) const
{
    return CodeAt(PositionOf(text));
}

// Returns the raw "position=code" entry and raises on a bad index, where CodeAt returns only the
// code and answers a bad position with an empty string.
QString TIncCombo::CodeEntryAt(int i) const
{
    if (i < 0 || i >= m_codes.size())
        throw EQuorvaneError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return m_codes.at(i);
}

QString TIncCombo::ItemAt(int position) const
{
    if (position < 0 || position >= m_items.size())
        throw EQuorvaneError(QStringLiteral("List index out of bounds (%1)").arg(position));
    return m_items.at(position);
}

void TIncCombo::ClearItems()
{
    m_model->BeginClear();
    m_items.clear();
    m_upperItems.clear();
    m_codes.clear();
    m_positions.clear();
    m_model->EndClear();
    m_lastMatch.clear();
    // The last match is a position in the emptied list and would point at a wrong item, or at
    // none, after the next fill.
    m_lastMatchIndex = -1;
}

void TIncCombo::ClearAll()
{
    if (lineEdit())
        lineEdit()->clear();
    ClearItems();
    setCurrentIndex(-1);
}

// The signal goes out only when the text as SearchText gives it has really changed.
void TIncCombo::SetSearch(const QString& text)
{
    const QString before = SearchText();
    m_search = text;
    if (SearchText() != before)
        emit OnChangeSearchText(SearchText());
}

void TIncCombo::SetPrefixMode(bool on)
{
    if (on == m_prefixMode)
        return;
    const QString before = SearchText();
    m_prefixMode = on;
    // A match of the other mode means nothing in this one.
    m_lastMatch.clear();
    m_lastMatchIndex = -1;
    RestoreFullList();
    if (SearchText() != before)
        emit OnChangeSearchText(SearchText());
}

// Drops the filter without the user noticing. The selection is carried over as a position because
// its row changes: with 2, 5 and 9 shown, row 1 becomes row 5.
void TIncCombo::RestoreFullList()
{
    if (!m_model->Filtered())
        return;
    const int position = SelectedPosition();
    if (!lineEdit()) {
        m_model->ClearFilter();
        setCurrentIndex(position);
        return;
    }
    const QString text = lineEdit()->text();
    const int selStart = lineEdit()->selectionStart();
    const int selLength = lineEdit()->selectedText().size();
    m_model->ClearFilter();
    setCurrentIndex(position);
    // The order matters: selecting the row replaces the text, and setting the text drops the
    // marked part, so the marking comes last.
    lineEdit()->setText(text);
    if (selStart >= 0)
        lineEdit()->setSelection(selStart, selLength);
}

void TIncCombo::SelectRow(int row)
{
    setCurrentIndex(row);
    const QString text = row >= 0 ? itemText(row) : QString();
    // Makes sure the edit shows the row's text whatever was typed before, or nothing for row -1.
    if (lineEdit() && lineEdit()->text() != text)
        lineEdit()->setText(text);
}

void TIncCombo::SelectPosition(int position)
{
    int row = m_model->RowOfPosition(position);
    // The item exists but the filter hides it, so the full list has to come back before it can be
    // selected. A position outside the list still ends as -1 and clears the selection.
    if (row < 0 && position >= 0) {
        RestoreFullList();
        row = m_model->RowOfPosition(position);
    }
    SelectRow(row);
}

void TIncCombo::Beep()
{
    QApplication::beep();
    emit Beeped();
}

void TIncCombo::RunTextChange()
{
    // Tells keyPressEvent that this key has already been searched for.
    m_changeRan = true;
    if (!m_allowSearch || !lineEdit()) {
        emit OnChange();
        return;
    }
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    if (text.isEmpty()) {
        SetPrefixMode(true);
        SetSearch(QString());
    } else if (m_allowExtendedSearch && text.startsWith(QLatin1Char('*'))) {
        // Typing "*lin" switches to the anywhere search with "lin" as its text, and the star
        // disappears from the edit.
        SetPrefixMode(false);
        SetSearch(text.mid(1));
        edit->setText(m_search);
    } else if (m_prefixMode) {
        // Only the prefix search takes its text from the edit. In anywhere mode the edit shows the
        // whole matched item, so HandleKey keeps the search text itself.
        SetSearch(text);
    }

    int found = -1;
    int at = -1;
    if (!m_search.isEmpty()) {
        const QString upper = m_search.toUpper();
        // The first match in list order wins. With "Berlin" and "Linz", "lin" finds "Linz" at 0 by
        // prefix but "Berlin" at 3 anywhere.
        for (int p = 0; p < m_upperItems.size(); ++p) {
            at = m_prefixMode ? (m_upperItems.at(p).startsWith(upper) ? 0 : -1)
                              : int(m_upperItems.at(p).indexOf(upper));
            if (at >= 0) {
                found = p;
                break;
            }
        }
    }

    const bool deleting = m_lastKey == Qt::Key_Backspace || m_lastKey == Qt::Key_Delete;
    if (found >= 0) {
        m_lastMatch = m_search;
        m_lastMatchIndex = found;
        m_matchPos = at;
        hidePopup();
        const QString& item = m_items.at(found);
        if (m_prefixMode && deleting) {
            // The user took the completion away: keep the typed text, do not complete again.
            const QString typed = edit->text();
            const int cursor = edit->cursorPosition();
            SelectPosition(found);
            edit->setText(typed);
            edit->setCursorPosition(cursor);
        } else {
            SelectPosition(found);
            // After "Ber" the edit shows "Berlin" with "lin" marked, so the next key replaces the
            // completion. In anywhere mode the found part is marked instead.
            if (m_prefixMode)
                edit->setSelection(int(m_search.size()), int(item.size() - m_search.size()));
            else
                edit->setSelection(at, int(m_search.size()));
        }
        // The match itself ignores case; a full value is the item exactly as typed.
        if (item == m_search)
            emit OnFullValue(item);
    } else {
        if (!deleting && !m_search.isEmpty() && !m_allowTextEntry)
            Beep();
        if (!m_prefixMode && m_lastMatchIndex >= 0) {
            // An extension that matches nothing is taken back: after "lin" found "Berlin", typing
            // "x" returns to "lin" with the same item and marking.
            SetSearch(m_lastMatch);
            SelectPosition(m_lastMatchIndex);
            edit->setSelection(m_matchPos, int(m_lastMatch.size()));
        } else if (m_prefixMode && !m_allowTextEntry && m_lastMatchIndex >= 0) {
            // Where only items may be entered, "Berx" becomes "Ber" again and the edit shows
            // "Berlin" with "lin" marked; selecting the item removes the rejected letter.
            SetSearch(m_lastMatch);
            SelectPosition(m_lastMatchIndex);
            const int len = int(m_items.at(m_lastMatchIndex).size());
            edit->setSelection(int(m_lastMatch.size()), len - int(m_lastMatch.size()));
        } else if (currentIndex() >= 0) {
            // The text names no item: nothing is selected, and SecondInd says so.
            const QString typed = edit->text();
            const int cursor = edit->cursorPosition();
            setCurrentIndex(-1);
            edit->setText(typed);
            edit->setCursorPosition(cursor);
        }
    }
    // Sent last, so a listener sees the selection and the search text already settled.
    emit OnChange();
}

// Returns true when the key is used up, in which case the combo's normal handling is skipped.
bool TIncCombo::HandleKey(QKeyEvent* e)
{
    // Recorded even with searching off; RunTextChange uses it to tell a deletion from typing.
    m_lastKey = e->key();
    if (!m_allowSearch || !lineEdit())
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit OnEnterKey();
        // Takes the whole edit text, completion included, so "Ber" completed to "Berlin" is
        // searched as "Berlin" and reported as a full value.
        SetSearch(lineEdit()->text());
        RunTextChange();
        return false;
    case Qt::Key_Escape:
        emit OnEscKey();
        SetPrefixMode(true);
        lineEdit()->clear();
        setCurrentIndex(-1);
        SetSearch(QString());
        hidePopup();
        return true;
    case Qt::Key_Backspace:
        // In prefix mode the edit deletes the character itself and its textEdited signal starts
        // the search. In anywhere mode the search text is shortened instead, "lin" to "li", and
        // once it is empty the prefix search returns.
        if (m_prefixMode)
            return false;
        if (m_search.isEmpty()) {
            SetPrefixMode(true);
            Beep();
        } else {
            RestoreFullList();
            SetSearch(m_search.chopped(1));
            if (m_search.isEmpty())
                SetPrefixMode(true);
            RunTextChange();
        }
        RestoreFullList();
        return true;
    // Home and End choose the first and last row shown instead of moving the cursor.
    case Qt::Key_Home:
        if (count() > 0) {
            SelectRow(0);
            lineEdit()->selectAll();
        }
        return true;
    case Qt::Key_End:
        if (count() > 0) {
            SelectRow(count() - 1);
            lineEdit()->selectAll();
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // In anywhere mode the marked part shows the match, so the cursor keys are swallowed
        // rather than allowed to remove it.
        return !m_prefixMode;
    default:
        break;
    }
    const QString typed = e->text();
    // Done before the combo passes the key to the edit, so the search that the edit's signal
    // starts already has the new character.
    if (!m_prefixMode && !typed.isEmpty() && typed.at(0).unicode() > 20)
        SetSearch(m_search + typed);
    return false;
}

void TIncCombo::keyPressEvent(QKeyEvent* e)
{
    m_changeRan = false;
    // Worked out before HandleKey runs, since that can change the mode this depends on.
    const bool searchChar = m_allowSearch && !m_prefixMode && !e->text().isEmpty() &&
                            e->text().at(0).unicode() > 20 && e->key() != Qt::Key_Backspace &&
                            e->key() != Qt::Key_Escape && e->key() != Qt::Key_Return &&
                            e->key() != Qt::Key_Enter;
    if (HandleKey(e)) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
    // Enter completes the choice only: it never goes on to the window's default button.
    if (isEditable() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        e->accept();
    // The character may leave the edit text as it was (typed over the same letter); the
    // search text grew all the same.
    if (searchChar && !m_changeRan)
        RunTextChange();
}

// The drop-down and a switch between windows move the focus without the user entering or
// leaving the control.
static bool EntersOrLeaves(const QFocusEvent* e)
{
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}

// Entering the control starts over with the prefix search and the full list.
void TIncCombo::focusInEvent(QFocusEvent* e)
{
    if (m_allowSearch && EntersOrLeaves(e))
        SetPrefixMode(true);
    QComboBox::focusInEvent(e);
}

void TIncCombo::focusOutEvent(QFocusEvent* e)
{
    // On leaving, the search text falls back to the last one that found an item.
    if (m_allowSearch && EntersOrLeaves(e))
        SetSearch(m_lastMatch);
    QComboBox::focusOutEvent(e);
}

void TIncCombo::showPopup()
{
    if (m_allowSearch && lineEdit() && !m_prefixMode && m_lastMatchIndex >= 0) {
        const QString upper = m_lastMatch.toUpper();
        // Copied first, because resetting the model below can send selection signals before the
        // position is used.
        const int selected = m_lastMatchIndex;
        QList<int> shown;
        // Going through the positions upwards keeps the list sorted for RowOfPosition. For "lin",
        // "Berlin", "Paris" and "Linz" give 0 and 2.
        for (int p = 0; p < m_upperItems.size(); ++p)
            if (m_upperItems.at(p).contains(upper))
                shown.append(p);
        m_model->SetFilter(std::move(shown));
        // Brings back the selection lost in the reset; the marking follows because selecting may
        // set the text anew.
        SelectPosition(selected);
        lineEdit()->setSelection(m_matchPos, int(m_lastMatch.size()));
    }
    if (!isEditable() && currentIndex() < 0 && count() > 0)
        setCurrentIndex(0);
    QComboBox::showPopup();
}

bool TIncCombo::TakeDrop(QDropEvent* e)
{
    // With nobody listening for files the event is refused here, and the callers leave it to the
    // normal handling.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TIncCombo::OnWMDropFileMessage)))
        return false;
    return TakeFileDrop(e, [this](const QStringList& files) { emit OnWMDropFileMessage(files); });
}

void TIncCombo::dragEnterEvent(QDragEnterEvent* e)
{
    if (!TakeDrop(e))
        QComboBox::dragEnterEvent(e);
}

void TIncCombo::dragMoveEvent(QDragMoveEvent* e)
{
    if (!TakeDrop(e))
        QComboBox::dragMoveEvent(e);
}

void TIncCombo::dropEvent(QDropEvent* e)
{
    if (!TakeDrop(e))
        QComboBox::dropEvent(e);
}

// The line edit lies over the combo and receives events of its own; this sends its keys, focus
// changes and file drops the combo's way.
bool TIncCombo::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit()) {
        switch (e->type()) {
        case QEvent::KeyPress: {
            // Keys sent to the edit itself take the same way as keys sent to the combo.
            auto* key = static_cast<QKeyEvent*>(e);
            keyPressEvent(key);
            // Stops the event here, or the edit would handle the same key a second time.
            return true;
        }
        case QEvent::FocusIn:
            if (m_allowSearch && EntersOrLeaves(static_cast<QFocusEvent*>(e)))
                SetPrefixMode(true);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Files dropped on the edit are the control's, never its text.
            if (TakeDrop(static_cast<QDropEvent*>(e)))
                return true;
            break;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, e);
}
