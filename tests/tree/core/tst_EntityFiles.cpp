/*
 * Checks the way from a tree node to its file: deciding which kind of file a node stands for and
 * under what name, finding that name in a library folder, captioning the page and starting an
 * external editor on the file. The table-driven tests take their rows from the function of the
 * same name ending in _data, which Qt Test runs first. Most checks compare the results of static
 * functions with literals; the library and editor tests work on real files in a TestEnv. Each test
 * builds its own fixture, so the order of the tests does not matter.
 */
#include "tests/tree/core/TreeFixture.h"
#include "tree/core/EntityFiles.h"

#include <QFile>
#include <QtTest>

namespace {
enum : int
{
    PGM = 1,
    SRC = 5,
    DOC = 6,
    USES = 11,
    ISAT = 20
};
using Kind = TEntityFiles::Kind;
} // namespace
Q_DECLARE_METATYPE(TEntityFiles::Kind)

// The file behind a node and its lookup in a library.
class TestEntityFiles : public QObject
{
    Q_OBJECT

private slots:
    void targetOfNodes();
    void firstMatch_data();
    void firstMatch();
    void lookupInLibrary_data();
    void lookupInLibrary();
    void pageCaption_data();
    void pageCaption();
    void editorCommand_data();
    void editorCommand();
    void editorGetsTheNameAsOneArgument();
};

// Builds three roots from one relation row each and asks TargetOf about roots, groups and
// entities. NotAllowed is expected where the node is no entity (a group, a caption, null), NoFile
// where it is an entity without a file.
void TestEntityFiles::targetOfNodes()
{
    TreeRepository repo;
    repo.Type(PGM, "PGM", "Program");
    repo.Type(SRC, "SRC", "Source");
    repo.Type(DOC, "DOC", "Comment");
    repo.Relation(USES, PGM, "USES", "uses", "used by");
    repo.Relation(ISAT, PGM, "ISAT", "is at", "is comment of");
    // The stored names carry stray blanks and a tab, so the expected names below also prove
    // trimming: "MOD2\t" has to come back as MOD2.
    const int srcRoot = repo.Row(SRC, " MOD1.cbl ", USES, PGM, "P1");
    const int srcTarget = repo.Row(PGM, "P2", USES, SRC, "MOD2\t");
    const int comment = repo.Row(PGM, "P3", ISAT, DOC, "C:\\notes\\sub/ P3.txt ");
    repo.dm.ReloadLookups();
    // The lambda below hands these two codes to TargetOf, so a failed lookup shows up here and not
    // as a wrong kind later. The casts are needed because QCOMPARE wants both sides of one type.
    QCOMPARE(repo.dm.SrcTypeCode, int(SRC));
    QCOMPARE(repo.dm.IsatRelationCode, int(ISAT));

    RecordingMessages messages;
    TAcceptAllRows all;
    TRelationTree tree(repo.dm, messages, all);
    // Folds kind and name into one string, so that one comparison covers both and a failure prints
    // both. The two-argument arg() fills both places in one pass, so a percent sign in a name is
    // left alone.
    auto target = [&](const TTreeNode* n) {
        const TEntityFiles::Target t =
            TEntityFiles::TargetOf(n, repo.dm.SrcTypeCode, repo.dm.IsatRelationCode);
        return QStringLiteral("%1 %2").arg(QString::number(int(t.FileKind)), t.WantedName);
    };
    auto text = [](Kind k, const QString& name) {
        return QStringLiteral("%1 %2").arg(QString::number(int(k)), name);
    };

    TTreeNode* r1 = tree.AddRootFromRelationQuery(repo.RelationList(SRC, " MOD1.cbl", srcRoot),
                                                  TRelationTree::RootMode::PathOnly);
    QVERIFY(r1);
    QCOMPARE(target(r1), text(Kind::Source, "MOD1.cbl"));
    // The root is the program; only the target below it is a source.
    TTreeNode* r2 = tree.AddRootFromRelationQuery(repo.RelationList(PGM, "P2", srcTarget),
                                                  TRelationTree::RootMode::PathOnly);
    QCOMPARE(target(r2), text(Kind::NoFile, ""));
    TTreeNode* group = r2->Child(0);
    QVERIFY(group->IsGroup() && group->HasChildren());
    QCOMPARE(target(group), text(Kind::NotAllowed, ""));
    QCOMPARE(target(group->Child(0)), text(Kind::Source, "MOD2"));
    // A comment is named by the last component of its path, whichever separator it uses.
    TTreeNode* r3 = tree.AddRootFromRelationQuery(repo.RelationList(PGM, "P3", comment),
                                                  TRelationTree::RootMode::PathOnly);
    // Both the root P3, a program, and the target below it lead to the comment file, unlike P2
    // above, whose root has no file. The name is cut after the slash of "sub/ P3.txt " and then
    // has blanks on both sides to lose.
    QCOMPARE(target(r3), text(Kind::Comment, "P3.txt"));
    QCOMPARE(target(r3->Child(0)->Child(0)), text(Kind::Comment, "P3.txt"));

    QCOMPARE(target(tree.AddCaptionNode(nullptr, "Source - MOD1.cbl")), text(Kind::NotAllowed, ""));
    QCOMPARE(target(nullptr), text(Kind::NotAllowed, ""));
    // Without "SRC" and "ISAT" in the repository nothing stands for a file.
    QCOMPARE(TEntityFiles::TargetOf(r1, -1, -1).FileKind, Kind::NoFile);
}

void TestEntityFiles::firstMatch_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("match");

    // The order of the list is part of the test. Mod1.CBL and mod1.cbl both equal "MOD1.cbl" when
    // case is ignored, and the earlier one must win; "mod1" could also match mod1.cpy but again
    // gets the first entry.
    const QStringList lib{"/l/a/Mod1.CBL", "/l/a/mod1.cpy", "/l/b/MOD2", "/l/b/mod3.tar.gz", "/l/c/mod1.cbl"};
    QTest::newRow("exact, any case") << lib << "MOD1.cbl"
                                     << "/l/a/Mod1.CBL";
    QTest::newRow("without extension: the first of any extension") << lib << "mod1"
                                                                   << "/l/a/Mod1.CBL";
    QTest::newRow("without extension: a file without one") << lib << "mod2"
                                                           << "/l/b/MOD2";
    QTest::newRow("with extension it must match exactly") << lib << "MOD1.c"
                                                          << "";
    QTest::newRow("an extension is not dropped from the wanted name") << lib << "mod1.cpy.bak"
                                                                      << "";
    // "mod3.tar" must not reach mod3.tar.gz, although taking .gz off the file would leave exactly
    // that name.
    QTest::newRow("only the last extension is dropped") << lib << "mod3.tar"
                                                        << "";
    QTest::newRow("nothing of that name") << lib << "MOD9"
                                          << "";
}

void TestEntityFiles::firstMatch()
{
    QFETCH(QStringList, files);
    QFETCH(QString, wanted);
    QFETCH(QString, match);
    QCOMPARE(TEntityFiles::FirstMatch(files, wanted), match);
}

// Paths are relative to the test folder; an empty match means that nothing is found. "nowhere" is
// a library path without a folder behind it, while the empty library stands for none being given
// at all.
void TestEntityFiles::lookupInLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("match");
    QTest::newRow("source in a subdirectory") << "src"
                                              << "PAY01"
                                              << "src/a/pay01.cbl";
    QTest::newRow("the first listed of two") << "src"
                                             << "common.cpy"
                                             << "src/a/common.cpy";
    QTest::newRow("comment") << "comments"
                             << "PAY01.txt"
                             << "comments/PAY01.TXT";
    QTest::newRow("missing file") << "src"
                                  << "PAY99"
                                  << "";
    QTest::newRow("missing library") << "nowhere"
                                     << "PAY01"
                                     << "";
    QTest::newRow("no library") << ""
                                << "PAY01"
                                << "";
}

// The files are created anew for each row. common.cpy lies in both src/a and src/b, which makes
// the order of the search visible.
void TestEntityFiles::lookupInLibrary()
{
    QFETCH(QString, library);
    QFETCH(QString, wanted);
    QFETCH(QString, match);
    TestEnv env;
    for (const char* f :
         {"src/a/pay01.cbl", "src/a/common.cpy", "src/b/common.cpy", "src/readme", "comments/PAY01.TXT"})
        env.writeFile(f, "x");
    // No library is passed as a null string and not as a path below the test folder, which does
    // exist and would be searched.
    const QString lib = library.isEmpty() ? QString() : env.path(library);
    // The result is expected with the separators of the platform. QString compares null and empty
    // as equal, so a failed search may return either.
    const QString expected = match.isEmpty() ? QString() : QDir::toNativeSeparators(env.path(match));
    QCOMPARE(TEntityFiles::FindInLibrary(lib, wanted), expected);
}

void TestEntityFiles::pageCaption_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::newRow("in the source library") << "/Lib/Src/a/pay01.cbl"
                                           << "a/pay01.cbl";
    QTest::newRow("library ignoring case") << "/lib/SRC/pay01.cbl"
                                           << "pay01.cbl";
    QTest::newRow("in the comment library") << "/lib/doc/pay01.txt"
                                            << "pay01.txt";
    QTest::newRow("elsewhere") << "/tmp/pay01.cbl"
                               << "/tmp/pay01.cbl";
}

// The library folder is cut from the front of the path whatever its case: "/Lib/Src/a/pay01.cbl"
// loses the nine characters of "/lib/src/" and leaves "a/pay01.cbl". A path outside both libraries
// stays whole.
void TestEntityFiles::pageCaption()
{
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QCOMPARE(TEntityFiles::PageCaption(path, "/lib/src/", "/lib/doc/"), caption);
}

void TestEntityFiles::editorCommand_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QStringList>("command");
    // Blanks, quotes and shell signs in the name must neither split the argument nor be changed.
    // The same literal is repeated in editorCommand() and has to be kept equal to this one.
    const QString file = "/my files/it's \"x\" $HOME;rm -rf ~.cbl";
    QTest::newRow("plain") << "xdg-open <filename>" << QStringList{"xdg-open", file};
    QTest::newRow("quoted program, placeholder in any case")
        << "\"/opt/my editor/ed\" -n <FileName> +1" << QStringList{"/opt/my editor/ed", "-n", file, "+1"};
    QTest::newRow("inside an argument, only the first")
        << "ed --file=<filename> <filename>" << QStringList{"ed", "--file=" + file, "<filename>"};
    // Without a placeholder the file name is not appended, and an empty setting gives an empty
    // list, with no program in it.
    QTest::newRow("no placeholder") << "ed -x" << QStringList{"ed", "-x"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestEntityFiles::editorCommand()
{
    QFETCH(QString, editor);
    QFETCH(QStringList, command);
    QCOMPARE(TEntityFiles::EditorCommand(editor, "/my files/it's \"x\" $HOME;rm -rf ~.cbl"), command);
}

void TestEntityFiles::editorGetsTheNameAsOneArgument()
{
    TestEnv env;
    // An editor that writes its first argument, and how many it got, beside itself.
    const QString script =
        env.writeBytes("bin/editor", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.out\"\n");
    // A newly written file is not executable as a rule, so the owner's right to run it is added to
    // the rights it has.
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    const QString name = env.path("lib/a \"quoted\" $HOME `id` 'x'.cbl");
    // The script path goes into the command unquoted, so the test folder must not have a blank in
    // its path.
    QVERIFY(TEntityFiles::StartEditor(script + " <filename>", name, env.path()));
    QFile out(script + ".out");
    // The editor runs as a process of its own, so its output is waited for. The shell creates the
    // output file empty before printf fills it, hence the check of the size as well as of the
    // existence.
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 10000);
    QTest::qWait(50);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // "1|" is the argument count. A name split at its blanks would give a higher count and a
    // shorter first argument, and a shell expanding $HOME or `id` would change the text.
    QCOMPARE(QString::fromUtf8(out.readAll()), "1|" + name);
}

QTEST_GUILESS_MAIN(TestEntityFiles)
#include "tst_EntityFiles.moc"
