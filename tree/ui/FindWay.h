#pragma once

#include "widgets/QuorvaneBaseForm.h"

#include <QString>
#include <QtGlobal>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TDM_BDE;
class TIncCombo;

// The window of "Find the way to ...": the analyst chooses the target entity by its type and
// name in two search combos (the types that are the target of some relation, the names of the
// chosen type as a target), the longest chain to look for and whether every shortest chain is
// wanted. The window only chooses; the caller runs the search.
class TfrmFindWay : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    explicit TfrmFindWay(TDM_BDE& dm, QWidget* parent = nullptr);
    ~TfrmFindWay() override;

    // Shows the window modally for the start entity, named by its caption. The type list is
    // read when it is empty; the choices stay from one showing to the next. Accepted: a target
    // type and name were chosen.
    int ShowFindWay(const QString& startCaption);
    // Empties the lists, so that the next showing reads them anew (another repository, new
    // relations).
    void ClearTargets();

    qint32 TargetType() const;
    QString TargetName() const;
    int MaxDepth() const;
    bool AllChains() const;

    // ---- Handlers --------------------------------------------------------------------------
    // A type was chosen: the names of that type as a target.
    void IncCTargetTypeChange();
    // "Find the way": closes with the target when one is chosen.
    void BitBtnFindClick();

    static QString NoTargetMessage();

    // ---- Controls --------------------------------------------------------------------------
    QLabel* LabelStart = nullptr;
    QLabel* LabelTargetType = nullptr;
    TIncCombo* IncCTargetType = nullptr;
    QLabel* LabelTargetName = nullptr;
    TIncCombo* IncCTargetName = nullptr;
    QLabel* LabelMaxDepth = nullptr;
    QSpinBox* UpDownMaxDepth = nullptr;
    QCheckBox* CheckBoxAllChains = nullptr;
    QPushButton* BitBtnFind = nullptr;
    QPushButton* BitBtnCancel = nullptr;

private:
    void buildControls();

    TDM_BDE& m_dm;
    int m_namesOf = -1; // position of the type whose names the name list holds
    bool m_typeQueued = false;
};
