/*
 * Writes files with known bytes to paths from TestEnv, loads them with
 * TFrameSimpleViewer::LoadContent and compares what the frame and its RichEditSourceView report
 * with the expected lines. A small file is fully indexed when LoadContent returns, whereas a large
 * one is finished by the event loop and announced by IndexingFinished. The XML formatter is set on
 * the class and not on a frame, so it outlives a test and is reset after each one. Printing asks
 * for its target through scripted dialogs, which have to be in place before PrintContent is
 * called.
 */
#include "base/QuorvaneErrors.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "widgets/FrameSimpleViewer.h"
#include "widgets/ReportOutput.h"
#include "widgets/SourceView.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// The viewer frame and its paged text view.
class tst_FrameSimpleViewer : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row, also when a check has failed
    // and left the function early, so a formatter set by xmlIsShownIndented does not reach the
    // next test.
    void cleanup() { TFrameSimpleViewer::SetXmlFormatter({}); }

    void largeFileShowsAtOnceAndIndexesTheRest();
    void decoding_data();
    void decoding();
    void caretPositionAndSelection();
    void longLinesEndWithACutMark_data();
    void longLinesEndWithACutMark();
    void endOfAWideLineCanBeReached();
    void xmlIsShownIndented_data();
    void xmlIsShownIndented();
    void unreadableFileNamesIt();
    void printWritesEveryLineWithoutPrinter();
};

void tst_FrameSimpleViewer::largeFileShowsAtOnceAndIndexesTheRest()
{
    TestEnv env;
    const QString path = env.path("big.cbl");
    {
        // The inner block closes the file, which writes out buffered bytes before the viewer opens
        // it and before its size and time are compared.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < 10000; ++i)
            chunk += "       MOVE WS-FIELD-" + QByteArray::number(i).rightJustified(5, '0') +
                     " TO OUT-REC.        \r\n";
        // Some 50 MB.
        for (int k = 0; k < 120; ++k)
            f.write(chunk);
        f.write("       STOP RUN."); // no line end after the last line
    }
    // 120 chunks of 10000 ended lines plus the unended one: 1200001.
    const int lines = 120 * 10000 + 1;

    TFrameSimpleViewer frame;
    frame.resize(800, 600);
    frame.show();
    // Attached before LoadContent, and nothing here runs the event loop until wait, so the signal
    // arrives while wait is listening.
    QSignalSpy finished(frame.RichEditSourceView, &TSourceView::IndexingFinished);
    frame.LoadContent(path);
    TSourceView* view = frame.RichEditSourceView;
    // The first slice is there, the rest comes from the event loop.
    QVERIFY(!view->IndexComplete());
    QVERIFY(view->LineCount() > view->VisibleLineCount());
    QVERIFY(view->LineCount() < lines);
    QCOMPARE(view->LineText(0), QString("       MOVE WS-FIELD-00000 TO OUT-REC.        "));
    QVERIFY(finished.wait(20000));
    QCOMPARE(view->LineCount(), lines);
    // Index 1199999 is the last line of the 120th chunk, hence field 09999. The trailing blanks
    // stay, only the line end is taken off.
    QCOMPARE(view->LineText(lines - 2), QString("       MOVE WS-FIELD-09999 TO OUT-REC.        "));
    QCOMPARE(view->LineText(lines - 1), QString("       STOP RUN."));
    QCOMPARE(view->ByteSize(), QFileInfo(path).size());
    QVERIFY(!view->IsLatin1());
    QCOMPARE(frame.FileName, path);
    QCOMPARE(frame.FileTime, QFileInfo(path).lastModified());
}

void tst_FrameSimpleViewer::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("latin1");
    // The literal is split before the e because a hex escape takes in all hex digits that follow
    // it, so an e directly behind 9f would become part of the number.
    const QString gruss = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                            "e");
    // The line end after zwei closes that line and opens no empty third one.
    QTest::newRow("UTF-8, CR LF") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                                "e\r\nzwei\r\n")
                                  << QStringList{gruss, "zwei"} << false;
    // The bytes FC and DF are not valid UTF-8 here, so the text is read as Latin-1, where they are
    // the same two letters.
    QTest::newRow("Latin-1") << QByteArray("Gr\xfc\xdf"
                                           "e\nzwei\n")
                             << QStringList{gruss, "zwei"} << true;
    QByteArray wide("\xff\xfe", 2);
    const QString text = gruss + "\r\nzwei";
    wide.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16 with its mark") << wide << QStringList{gruss, "zwei"} << false;
    // A file without bytes still has one line, an empty one.
    QTest::newRow("empty") << QByteArray() << QStringList{""} << false;
}

void tst_FrameSimpleViewer::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(bool, latin1);
    TestEnv env;
    TFrameSimpleViewer frame;
    frame.LoadContent(env.writeBytes("text.txt", bytes));
    TSourceView* view = frame.RichEditSourceView;
    QVERIFY(view->IndexComplete());
    QStringList got;
    for (int i = 0; i < view->LineCount(); ++i)
        got << view->LineText(i);
    QCOMPARE(got, lines);
    QCOMPARE(view->IsLatin1(), latin1);
}

void tst_FrameSimpleViewer::longLinesEndWithACutMark_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown");
    // The cut position follows the constant while the mark spells out 20000, so the two have to
    // agree.
    const int most = TSourceView::MaxShownLineLength;
    const QString mark = " ... [line cut after 20000 characters]";
    QTest::newRow("as long as is shown") << QByteArray(most, 'a') << QString(most, 'a');
    QTest::newRow("one more") << QByteArray(most + 1, 'b') << QString(most, 'b') + mark;
    QTest::newRow("far longer") << QByteArray(5 * most, 'c') << QString(most, 'c') + mark;
    // The limit counts characters, not bytes: the euro sign takes three bytes in UTF-8, yet as
    // many of them are shown as of the one-byte letters above.
    QTest::newRow("UTF-8") << QByteArray("\xe2\x82\xac").repeated(most + 5)
                           << QString(most, QChar(0x20AC)) + mark;
}

void tst_FrameSimpleViewer::longLinesEndWithACutMark()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    TestEnv env;
    TFrameSimpleViewer frame;
    // The short lines around the long one show that cutting changes only the text returned, not
    // where the next line begins.
    frame.LoadContent(env.writeBytes("long.txt", "first\r\n" + line + "\r\nlast\r\n"));
    TSourceView* view = frame.RichEditSourceView;
    QVERIFY(view->IndexComplete());
    QCOMPARE(view->LineCount(), 3);
    QCOMPARE(view->LineText(0), QString("first"));
    // The printout takes the same lines.
    QCOMPARE(view->LineText(1), shown);
    QCOMPARE(view->LineText(2), QString("last"));
}

void tst_FrameSimpleViewer::endOfAWideLineCanBeReached()
{
    TestEnv env;
    TFrameSimpleViewer frame;
    frame.resize(400, 300);
    frame.show();
    // Letters wider than the font's average: the scroll range must still reach the mark.
    frame.LoadContent(env.writeBytes("wide.txt", QByteArray(25000, 'W') + "\r\nshort\r\n"));
    TSourceView* view = frame.RichEditSourceView;
    QVERIFY(view->IndexComplete());
    // Measured on the cut text with its mark, not on the 25000 letters in the file. The largest
    // scroll value plus the viewport width is the rightmost pixel that can be brought into view.
    const int drawn = view->fontMetrics().horizontalAdvance(view->LineText(0));
    QVERIFY(view->LineText(0).endsWith(TSourceView::CutMark()));
    QVERIFY2(view->horizontalScrollBar()->maximum() + view->viewport()->width() >= drawn,
             qPrintable(QStringLiteral("%1 + %2 < %3")
                            .arg(view->horizontalScrollBar()->maximum())
                            .arg(view->viewport()->width())
                            .arg(drawn)));
}

void tst_FrameSimpleViewer::caretPositionAndSelection()
{
    TestEnv env;
    TFrameSimpleViewer frame;
    frame.LoadContent(env.writeFile("pay01.cbl", "first line\nsecond line\nthird\n"));
    QCOMPARE(frame.LabelPosition->text(), QString("Line 1 of 3 in pay01.cbl "));
    frame.RichEditSourceView->SetCaret(1, 7);
    QCOMPARE(frame.LabelPosition->text(), QString("Line 2 of 3 in pay01.cbl "));
    // The third argument keeps the old caret (1, 7) as the start of the selection: "second line"
    // from column 7 gives "line", then the line break, then three letters of "third".
    frame.RichEditSourceView->SetCaret(2, 3, true);
    QCOMPARE(frame.RichEditSourceView->SelectedText(), QString("line\nthi"));
    QVERIFY(frame.RichEditSourceView->HasSelection());
    // A position past the end is pulled back to the last line, 2, and to the end of "third",
    // column 5. Without the third argument the selection is dropped.
    frame.RichEditSourceView->SetCaret(9, 99);
    QCOMPARE(frame.RichEditSourceView->CaretLine(), 2);
    QCOMPARE(frame.RichEditSourceView->CaretColumn(), 5);
    QVERIFY(!frame.RichEditSourceView->HasSelection());
}

void tst_FrameSimpleViewer::xmlIsShownIndented_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("xmlFormatting");
    QTest::addColumn<QString>("first");
    QTest::newRow("xml") << "result.XML" << true << "formatted result.XML";
    QTest::newRow("wsdl") << "service.wsdl" << true << "formatted service.wsdl";
    QTest::newRow("not formatting") << "result.xml" << false << "<a><b/></a>";
    // The extension has to match as a whole, though in any case, as the first row shows; "xm"
    // leaves the text as it is in the file.
    QTest::newRow("other extension") << "result.xm" << true << "<a><b/></a>";
}

void tst_FrameSimpleViewer::xmlIsShownIndented()
{
    QFETCH(QString, name);
    QFETCH(bool, xmlFormatting);
    QFETCH(QString, first);
    TFrameSimpleViewer::SetXmlFormatter(
        [](const QString& path) { return "formatted " + QFileInfo(path).fileName() + "\r\n\t<b/>"; });
    TestEnv env;
    TFrameSimpleViewer frame(nullptr, xmlFormatting);
    frame.LoadContent(env.writeFile(name, "<a><b/></a>"));
    QCOMPARE(frame.RichEditSourceView->LineText(0), first);
    // The frame keeps the path of the loaded file even when the text shown came from the
    // formatter.
    QCOMPARE(frame.FileName, env.path(name));
}

void tst_FrameSimpleViewer::unreadableFileNamesIt()
{
    TestEnv env;
    TFrameSimpleViewer frame;
    // The path is only built and no file is written to it. LoadContent has to throw EQuorvaneError
    // with the full path in its message.
    const QString path = env.path("gone.cbl");
    try {
        frame.LoadContent(path);
        QFAIL("a missing file was shown");
    } catch (const EQuorvaneError& e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
}

void tst_FrameSimpleViewer::printWritesEveryLineWithoutPrinter()
{
    if (TReportOutput::HasPrinter())
        QSKIP("a printer is installed here");
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line %1\tafter a tab\n").arg(i);
    TFrameSimpleViewer frame;
    frame.LoadContent(env.writeFile("pay01.cbl", text));
    const QString pdf = env.path("pay01.pdf");
    // The answer has to be queued before PrintContent, which asks for a file name when there is no
    // printer and writes a PDF there.
    dialogs.expectSaveFile(pdf);
    frame.PrintContent();
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(dialogs.lastFileOptions().title, QString("pay01.cbl"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Counts the page objects in the raw PDF. The lookahead leaves out "/Type /Pages", the node
    // that groups them, and Latin-1 turns each byte into one character, so binary parts do no
    // harm.
    const qsizetype pages = QString::fromLatin1(f.readAll())
                                .count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])")));
    // 300 lines of a 10-point font need several A4 pages, far fewer than one per line.
    QVERIFY2(pages > 3 && pages < 20, qPrintable(QString::number(pages)));
}

QTEST_MAIN(tst_FrameSimpleViewer)
#include "tst_FrameSimpleViewer.moc"
