#pragma once

#include "widgets/FrameViewerBase.h"

#include <QPoint>
#include <functional>

class QLabel;
class QPushButton;
class TSourceView;

// A read-only viewer of one text file: the text without wrapping (RichEditSourceView, paged
// from the file so that large files open at once), and above it PanelSimpleViewer with
// "&Print", "&Close" and the caret position. Dragging the panel drags the shown file out as a
// copy. With XmlFormatting, ".xml" and ".wsdl" files are shown indented by the installed XML
// formatter. The main window's viewer pages and the impact analysis window use it.
class TFrameSimpleViewer : public TFrameViewerBase
{
    Q_OBJECT

public:
    // The indented text of an XML file (raises EQuorvaneError when it cannot be read).
    using XmlFormatter = std::function<QString(const QString& path)>;
    static void SetXmlFormatter(XmlFormatter formatter);

    explicit TFrameSimpleViewer(QWidget* parent = nullptr, bool xmlFormatting = true);

    TSourceView* RichEditSourceView = nullptr;
    QFrame* PanelSimpleViewer = nullptr;
    QPushButton* BitBtnPrint = nullptr;
    QPushButton* BitBtnClose = nullptr;
    QLabel* LabelPosition = nullptr;
    const bool XmlFormatting;

    // A frame filling page, with the font, showing the file.
    static TFrameSimpleViewer* CreateViewer(QWidget* page, const QFont& font, const QString& path,
                                            bool xmlFormatting = true);
    // Shows the file (formatted, converted from UTF-16 or paged as it is) and remembers it.
    // Raises EQuorvaneError naming the file when it cannot be read.
    void LoadContent(const QString& path);
    // Remembers FileName and FileTime.
    void LoadFile(const QString& path);
    void SetViewerFont(const QFont& font) override;
    void PrintContent() override;
    void SetTabStops(int first, int step, int count);

    // "Line %d of %d in %s ".
    static QString PositionText(int line, int lineCount, const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showPosition(int line, int lineCount);
    void startDrag();

    QPoint m_pressPos;
    bool m_pressed = false;
};
