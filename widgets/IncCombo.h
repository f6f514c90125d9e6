#pragma once

#include <QComboBox>
#include <QHash>
#include <QStringList>

#include <utility>

class QSqlQuery;
class TIncComboModel;

// A drop-down list of texts, each with a hidden code, searched by typing: by prefix, or,
// after a leading "*", anywhere in the texts. Items are unique without regard to letter
// case and stay in the order added; a code is kept per item as "position=code". Hidden
// instances serve as name-to-code maps, so the code lookup and the duplicate check of
// AddItem are hash lookups. The search needs the edit field: made not editable, the control
// is a plain list with codes.
class TIncCombo : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool AllowSearch READ AllowSearch WRITE SetAllowSearch)
    Q_PROPERTY(bool AllowExtendedSearch READ AllowExtendedSearch WRITE SetAllowExtendedSearch)
    Q_PROPERTY(bool AllowTextEntry READ AllowTextEntry WRITE SetAllowTextEntry)
    Q_PROPERTY(bool Trim READ Trim WRITE SetTrim)
    Q_PROPERTY(bool ClearBeforeFill READ ClearBeforeFill WRITE SetClearBeforeFill)
    Q_PROPERTY(QString SearchText READ SearchText)
    Q_PROPERTY(QString SecondInd READ SecondInd WRITE SetSecondInd)
    Q_PROPERTY(bool Sorted READ Sorted)

public:
    static const char* const DefaultHint;

    explicit TIncCombo(QWidget* parent = nullptr);
    ~TIncCombo() override;

    bool AllowSearch() const { return m_allowSearch; }
    void SetAllowSearch(bool on) { m_allowSearch = on; }
    bool AllowExtendedSearch() const { return m_allowExtendedSearch; }
    void SetAllowExtendedSearch(bool on) { m_allowExtendedSearch = on; }
    bool AllowTextEntry() const { return m_allowTextEntry; }
    void SetAllowTextEntry(bool on) { m_allowTextEntry = on; }
    bool Trim() const { return m_trim; }
    void SetTrim(bool on) { m_trim = on; }
    bool ClearBeforeFill() const { return m_clearBeforeFill; }
    // When set, the items and codes are cleared at once.
    void SetClearBeforeFill(bool on);
    bool Sorted() const { return false; }

    // The current search text, with a leading "*" in anywhere mode.
    QString SearchText() const;
    bool PrefixMode() const { return m_prefixMode; }

    // The code of the selected item; empty when nothing is selected or no codes exist.
    QString SecondInd() const;
    // Selects the first item whose code equals code exactly.
    void SetSecondInd(const QString& code);

    // Appends text with its code unless an item equal to it (ignoring case) exists; then
    // nothing happens and the code is not recorded. Trailing blanks are cut first with Trim.
    void AddItem(const QString& text, const QString& code);
    // Fills from the rows of a query: ClearBeforeFill applies; a query that is not active
    // is executed (and finished afterwards), an active one is read from its first row.
    // The first item is selected.
    void FillFromDataSet(QSqlQuery& dataSet, const QString& textField, const QString& codeField);
    // The same from (text, code) pairs already read.
    void FillFromDataSet(const QList<std::pair<QString, QString>>& rows);

    // The code of the item equal to text (ignoring case); empty when there is none.
    QString CodeOf(const QString& text) const;
    // The i-th codes entry, "position=code"; an index out of range raises EQuorvaneError.
    QString CodeEntryAt(int i) const;
    int CodeCount() const { return m_codes.size(); }
    // All items, also while the drop-down shows only the matching ones.
    int ItemCount() const { return m_items.size(); }
    QString ItemAt(int position) const;
    // Position of the item equal to text (ignoring case), -1 when absent.
    int PositionOf(const QString& text) const;
    // Position (in all items) of the selected item, -1 when nothing is selected.
    int SelectedPosition() const;

    // Empties the edit text, the items and the codes.
    void ClearAll();

    void showPopup() override;

signals:
    void OnChangeSearchText(const QString& searchText);
    void OnEnterKey();
    void OnEscKey();
    // The edit text equals an item (ignoring case).
    void OnFullValue(const QString& item);
    void OnWMDropFileMessage(const QStringList& files);
    // The ordinary change, after every search step.
    void OnChange();
    // The search refused a key (the control also beeps).
    void Beeped();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ClearItems();
    void RunTextChange();
    // Returns true when the key was consumed.
    bool HandleKey(QKeyEvent* e);
    void SetSearch(const QString& text);
    void SetPrefixMode(bool on);
    void RestoreFullList();
    void SelectPosition(int position);
    void SelectRow(int row);
    void Beep();
    bool TakeDrop(QDropEvent* e);
    QString CodeAt(int position) const;

    TIncComboModel* m_model;
    QStringList m_items;
    QStringList m_upperItems;
    QStringList m_codes;
    QHash<QString, int> m_positions; // upper-cased text -> position

    bool m_allowSearch = true;
    bool m_allowExtendedSearch = true;
    bool m_allowTextEntry = false;
    bool m_trim = true;
    bool m_clearBeforeFill = true;

    bool m_prefixMode = true;
    QString m_search;
    QString m_lastMatch;
    int m_lastMatchIndex = -1;
    int m_matchPos = 0;
    int m_lastKey = 0;
    bool m_changeRan = false;
};
