#pragma once

#include "widgets/QuorvaneBaseForm.h"

#include <QString>

class QPushButton;
class TDM_BDE;
class TFrameFindDirectory;

// "Specify library": asks for the directory of the source library or of the comment library
// and stores it in the repository through the data module.
class TfrmQueryLibrary : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    explicit TfrmQueryLibrary(TDM_BDE& dm, QWidget* parent = nullptr);

    TFrameFindDirectory* FrameFindDirectoryLib = nullptr;
    QPushButton* BitBtnOK = nullptr;

    // Preset to the suggestion (or the other library); on OK the library is stored. True when
    // OK was chosen; Esc or closing the window stores nothing.
    bool AskSourceLibrary(const QString& suggestion = QString());
    bool AskCommentLibrary(const QString& suggestion = QString());

    static QString SourceLabel() { return QStringLiteral("Directory for source files"); }
    static QString CommentLabel() { return QStringLiteral("Directory for extracted comments"); }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // OK: refused on the status bar while the directory does not exist.
    void okClicked();
    bool ask(const QString& preset, const QString& label);

    TDM_BDE& m_dm;
};
