#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <vector>

class QTextLayout;

// A read-only text view for files of any size. The file is read and its lines indexed a slice
// at a time (the first slice at once, so the first screen shows immediately, the rest from the
// event loop); only the lines on screen are decoded and laid out, so no text document of the
// whole file is ever built. The bytes read are kept: a file changed on disk afterwards leaves
// the view as it was. The
// bytes are read as UTF-8 while they are valid UTF-8 and as Latin-1 once they are not (one
// decision per file). Lines never wrap; tabs follow the tab stops. A caret and a selection
// can be moved with the mouse and keys, and the selection copied.
class TSourceView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Bytes indexed per slice.
    static constexpr qint64 SliceBytes = 4 * 1024 * 1024;
    // Characters of a line that are shown; the rest of a longer line is cut, and CutMark()
    // follows the characters shown (on the screen and in a printout).
    static constexpr int MaxShownLineLength = 20000;
    static QString CutMark();

    explicit TSourceView(QWidget* parent = nullptr);
    ~TSourceView() override;

    // Shows the file. False, and the view emptied, when it cannot be read; error gets why.
    bool OpenFile(const QString& path, QString* error = nullptr);
    // Shows text held in memory (converted or formatted content).
    void SetContent(const QByteArray& utf8);
    void Clear();

    // Lines indexed so far; all of them once IndexComplete().
    int LineCount() const { return static_cast<int>(m_lineStarts.size()); }
    bool IndexComplete() const { return m_indexed >= m_size; }
    // Indexes the rest now.
    void CompleteIndex();
    bool IsLatin1() const { return m_latin1; }
    qint64 ByteSize() const { return m_size; }
    QString LineText(int line) const;

    int CaretLine() const { return m_caretLine; }
    int CaretColumn() const { return m_caretColumn; }
    void SetCaret(int line, int column, bool extendSelection = false);
    bool HasSelection() const;
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;
    int FirstVisibleLine() const;
    int VisibleLineCount() const;

    // count tab stops, the first at first x step pixels, each further one step after it.
    void SetTabStops(int first, int step, int count);
    // The distance between the stops beyond those set.
    qreal TabStep() const { return m_tabStep; }

signals:
    // After the caret moved: its line and the number of lines (both from 0).
    void CaretMoved(int line, int lineCount);
    void IndexingFinished();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    void start();
    void indexSlice();
    // The line's bytes without its line end; limited: no more than a shown line can need.
    QByteArray lineBytes(int line, bool limited = true) const;
    void layoutLine(QTextLayout& layout, const QString& text) const;
    int columnAt(int line, qreal x) const;
    void noteLineLength(qint64 bytes);
    void updateScrollBars();
    void ensureCaretVisible();
    const char* data() const { return m_buffer.constData(); }

    QFile m_file;
    QByteArray m_buffer; // the bytes read so far
    qint64 m_size = 0;
    qint64 m_indexed = 0;
    std::vector<qint64> m_lineStarts;
    qint64 m_longestLine = 0;  // bytes
    int m_longestLineNo = -1;  // the line of m_longestLine
    qreal m_longestWidth = -1; // its width as drawn; -1: not measured yet
    bool m_latin1 = false;
    QTimer m_indexTimer;
    std::unique_ptr<QStringDecoder> m_decoder; // the UTF-8 test, kept across slices

    QList<qreal> m_tabs;
    qreal m_tabStep = 0;

    int m_caretLine = 0;
    int m_caretColumn = 0;
    int m_anchorLine = 0;
    int m_anchorColumn = 0;
};
