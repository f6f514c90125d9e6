/*
 * Writes trees with TTreeFile::Save and reads them with Load, comparing the file's bytes on one
 * side and the tree's captions on the other. Each data row starts with an empty TRelationTree on a
 * new TreeRepository, whose env supplies the paths for most files; the tests fill the tree through
 * AddCaptionNode or Load. The failing cases settle what is left behind: a full disk keeps the old
 * file, an unreadable path keeps the old tree, and a level jump keeps the nodes read before it.
 */
#include "tests/support/FullDisk.h"
#include "tests/tree/core/TreeFixture.h"
#include "tree/core/TreeFile.h"

#include <QFile>
#include <QtTest>

// The saved tree file, written and read back on a tree without a repository behind it.
class TestTreeFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savesEveryLevelWithTabsAndCrLf();
    void savedOntoAFullDiskLeavesTheLastTree();
    void loadedTreeIsWrittenBackByteForByte();
    void indentationByBlanksOrTabs_data();
    void indentationByBlanksOrTabs();
    void levelJumpStopsAndKeepsWhatWasRead();
    void encodings_data();
    void encodings();
    void unreadableFileLeavesTheTree_data();
    void unreadableFileLeavesTheTree();

private:
    QByteArray readBytes(const QString& path);

    std::unique_ptr<TreeRepository> m_repo;
    std::unique_ptr<TRelationTree> m_tree;
    RecordingMessages m_messages;
    TAcceptAllRows m_all;
};

void TestTreeFile::init()
{
    m_repo = std::make_unique<TreeRepository>();
    m_tree = std::make_unique<TRelationTree>(m_repo->dm, m_messages, m_all);
}

void TestTreeFile::cleanup()
{
    // The tree was built on m_repo->dm, so it has to go before the repository.
    m_tree.reset();
    m_repo.reset();
}

QByteArray TestTreeFile::readBytes(const QString& path)
{
    QFile f(path);
    // Opened without text mode, so CR LF reaches the comparison unchanged. The marker returned on
    // failure cannot be mistaken for an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

void TestTreeFile::savesEveryLevelWithTabsAndCrLf()
{
    TTreeNode* main = m_tree->AddCaptionNode(nullptr, "Program - MAIN");
    TTreeNode* calls = m_tree->AddCaptionNode(main, "calls");
    m_tree->AddCaptionNode(calls, "Program - SUB1");
    m_tree->AddCaptionNode(calls, "Program - SUB2 : second");
    m_tree->AddCaptionNode(main, "uses");
    m_tree->AddCaptionNode(nullptr, "Job - NIGHT");

    const QString path = m_repo->env.path("lotusz.txt");
    // Had Save written over the start of the file without cutting it off, the remaining old lines
    // would show up in the comparison.
    m_repo->env.writeFile("lotusz.txt",
                          "an older tree that is replaced\r\nwith more lines than the new one\r\n"
                          "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    TTreeFile::Save(*m_tree, path);
    // Nodes are written depth first, one line each, with as many tabs as they have ancestors; the
    // last line is ended as well.
    QCOMPARE(readBytes(path), QByteArray("Program - MAIN\r\n"
                                         "\tcalls\r\n"
                                         "\t\tProgram - SUB1\r\n"
                                         "\t\tProgram - SUB2 : second\r\n"
                                         "\tuses\r\n"
                                         "Job - NIGHT\r\n"));
}

void TestTreeFile::savedOntoAFullDiskLeavesTheLastTree()
{
    FullDisk disk(QStringLiteral("lotusz.txt"));
    FULL_DISK_OR_SKIP(disk);
    TTreeNode* main = m_tree->AddCaptionNode(nullptr, "Program - MAIN");
    // Gives 2000 lines of 17 to 20 bytes, about 39 KB in all.
    for (int i = 0; i < 2000; ++i)
        m_tree->AddCaptionNode(main, QStringLiteral("Program - SUB%1").arg(i));
    try {
        TTreeFile::Save(*m_tree, disk.oldFile());
        QFAIL("saved onto a full disk");
    } catch (const EQuorvaneError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Cannot write file %1: No space left on device").arg(disk.oldFile()));
    }
    QCOMPARE(disk.oldContent(), QByteArray(FullDisk::OldContent));
    // Nothing may remain beside the old file, such as a half-written copy under another name.
    QCOMPARE(disk.names(), QStringList{"lotusz.txt"});
}

void TestTreeFile::loadedTreeIsWrittenBackByteForByte()
{
    // The \x63 is the letter c: written plainly, it would be read as a further digit of the hex
    // escape before it. The levels also fall from 4 straight to 2 at SUB2, which is allowed,
    // unlike a jump downwards into the tree.
    const QByteArray original("Program - MAIN\r\n"
                              "\tcalls\r\n"
                              "\t\tProgram - SUB1\r\n"
                              "\t\t\tuses\r\n"
                              "\t\t\t\tCopybook - R\xc3\xa9\x63 : caf\xc3\xa9\r\n"
                              "\t\tProgram - SUB2\r\n"
                              "\tnothing\r\n"
                              "Job - NIGHT\r\n"
                              "\truns\r\n");
    m_tree->AddCaptionNode(nullptr, "a node that the load removes");
    const QString in = m_repo->env.writeBytes("in.txt", original);
    // Load returns the number of nodes, one for each of the nine lines.
    QCOMPARE(TTreeFile::Load(*m_tree, in), 9);
    // MAIN and NIGHT alone: the node added before the load would make it three.
    QCOMPARE(m_tree->RootCount(), 2);
    QCOMPARE(m_tree->Root(0)->Child(0)->Child(1)->Caption(), QString("Program - SUB2"));

    // Captions only: no node carries a record, and an entity node cannot be opened.
    for (const TTreeNode* n = m_tree->FirstNode(); n; n = TRelationTree::NextNode(n))
        QVERIFY2(!n->HasRecord(), qPrintable(n->Caption()));
    TTreeNode* sub1 = m_tree->Root(0)->Child(0)->Child(0);
    QCOMPARE(m_tree->OpenNode(sub1, true).Result, TOpenResult::Outcome::NotOpened);

    const QString out = m_repo->env.path("out.txt");
    TTreeFile::Save(*m_tree, out);
    // Equal bytes also mean that Save writes UTF-8 and puts no byte order mark in front.
    QCOMPARE(readBytes(out), original);
}

void TestTreeFile::indentationByBlanksOrTabs_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("tabs") << QByteArray("A\r\n\tb\r\n\t\tc\r\n\td\r\nE\r\n");
    QTest::newRow("blanks") << QByteArray("A\r\n b\r\n  c\r\n d\r\nE\r\n");
    // Each leading blank or tab counts as one level whatever its width, so a blank and a tab
    // before c give level 2.
    QTest::newRow("mixed, LF only") << QByteArray("A\n\tb\n \tc\n d\nE\n");
    QTest::newRow("no last line end") << QByteArray("A\r\n\tb\r\n\t\tc\r\n\td\r\nE");
}

void TestTreeFile::indentationByBlanksOrTabs()
{
    QFETCH(QByteArray, file);
    TTreeFile::Load(*m_tree, m_repo->env.writeBytes("tree.txt", file));
    // Every row describes the same tree, so one expectation serves all; TreeText shows levels as
    // tabs whatever the file used.
    QCOMPARE(m_tree->TreeText(), TreeLines({"A", "\tb", "\t\tc", "\td", "E"}));
}

void TestTreeFile::encodings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("caption");
    const QString text =
        QString::fromUtf8("Program - M\xc3\xbcller \xe2\x82\xac \xe2\x80\x93 \xe2\x80\x9cx\xe2\x80\x9d");
    QTest::newRow("UTF-8")
        << QByteArray("Program - M\xc3\xbcller \xe2\x82\xac \xe2\x80\x93 \xe2\x80\x9cx\xe2\x80\x9d\r\n")
        << text;
    // An older file of the Windows code page: the euro sign, a dash and curly quotes lie in
    // 0x80-0x9F.
    QTest::newRow("Windows-1252") << QByteArray("Program - M\xfcller \x80 \x96 \x93x\x94\r\n") << text;
}

void TestTreeFile::encodings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, caption);
    // Load is not told the encoding and has only the bytes to go by: 0xFC cannot occur in valid
    // UTF-8, so the second file must be read by the code page.
    QCOMPARE(TTreeFile::Load(*m_tree, m_repo->env.writeBytes("tree.txt", file)), 1);
    QCOMPARE(m_tree->Root(0)->Caption(), caption);
}

void TestTreeFile::levelJumpStopsAndKeepsWhatWasRead()
{
    // After b at level 1 the deepest level allowed is 2, but c deep has three tabs.
    const QString path = m_repo->env.writeFile("jump.txt", "A\r\n\tb\r\n\t\t\tc deep\r\n\td\r\n");
    try {
        TTreeFile::Load(*m_tree, path);
        QFAIL("a level jump was loaded");
    } catch (const EQuorvaneError& e) {
        QCOMPARE(e.message(), QString("Invalid level (3) for item \"c deep\""));
    }
    // The line for d would fit under A, but reading ends at the bad line and it is not added.
    QCOMPARE(m_tree->TreeText(), TreeLines({"A", "\tb"}));
}

void TestTreeFile::unreadableFileLeavesTheTree_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("makeDirectory");
    QTest::newRow("missing file") << "missing/lotusz.txt" << false;
    // The path exists in this case but is a folder, so a mere check for existence would not catch
    // it.
    QTest::newRow("a directory") << "lotusz.txt" << true;
}

void TestTreeFile::unreadableFileLeavesTheTree()
{
    QFETCH(QString, relative);
    QFETCH(bool, makeDirectory);
    const QString path = m_repo->env.path(relative);
    if (makeDirectory)
        QVERIFY(QDir().mkpath(path));
    TTreeNode* root = m_tree->AddCaptionNode(nullptr, "Program - MAIN");
    m_tree->AddCaptionNode(root, "calls");
    // Load has to find out that the file cannot be read before it clears the tree, or this text
    // would be lost.
    const QString before = m_tree->TreeText();
    try {
        TTreeFile::Load(*m_tree, path);
        QFAIL("an unreadable file was loaded");
    } catch (const EQuorvaneError& e) {
        // The message shows the path with the platform's own separators, so the expected path is
        // converted before the search.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    QCOMPARE(m_tree->TreeText(), before);
}

QTEST_GUILESS_MAIN(TestTreeFile)
#include "tst_TreeFile.moc"
