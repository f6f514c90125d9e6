/*
 * Exports the tree of entities reached from one node by OWNS and compares the XML text with lines
 * written out by hand. In the exporting tests OwnedTypeItems runs before Export; its list offers
 * types to restrict the export to, and after it OwnsRelation holds the code of OWNS. Export then
 * takes the node's type code, its name and the chosen type codes, and gives back a document or, at
 * the size limit, reports an error and throws. The proposal for a file name is a static function,
 * tested without a repository.
 */
#include "export/core/NodeOwnershipExport.h"
#include "impact/core/PellamXML.h"
#include "store/BDE_Data.h"
#include "tests/export/ExportFixture.h"

#include <QtTest>

namespace {
const QMap<QString, QString> kLabels{{"PROG", "Program"}, {"STRU", "Structure"}, {"DATA", "Field"}};

// Lines joined as the document is written: two spaces per level, CR LF after each.
QString Doc(const QStringList& lines)
{
    // join sets CR LF between the lines only, so the one after the last line is added here. The
    // indentation is not added: it has to be in the lines given.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
} // namespace

class TestNodeOwnershipExport : public QObject
{
    Q_OBJECT

private slots:
    void ownershipTree_data();
    void ownershipTree();
    void sizeLimit_data();
    void sizeLimit();
    void ownedTypeList();
    void proposedFileName_data();
    void proposedFileName();
};

void TestNodeOwnershipExport::ownershipTree_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    // An empty list means no restriction.
    QTest::addColumn<QStringList>("types"); // short names the owned entities are restricted to
    QTest::addColumn<QStringList>("lines");
    // Owned entities go in the order their rows were stored.
    QTest::newRow("nested, escaped, shared") << "PROG"
                                             << "P<1>" << QStringList{}
                                             << QStringList{"<Node_tree>",
                                                            "  <Program Name=\"P&lt;1&gt;\">",
                                                            "    <Field Name=\"G\"/>",
                                                            "    <Structure Name=\"R&amp\">",
                                                            "      <Structure Name=\"S\">",
                                                            "        <Field Name=\"F1\"/>",
                                                            "        <Field Name=\"F&lt;2&gt;\"/>",
                                                            "      </Structure>",
                                                            "    </Structure>",
                                                            "    <Structure Name=\"S\">",
                                                            "      <Field Name=\"F1\"/>",
                                                            "      <Field Name=\"F&lt;2&gt;\"></Field>",
                                                            "    </Structure>",
                                                            "  </Program>",
                                                            "</Node_tree>"};
    // The restriction cuts the fields G, F1 and F<2> but not the root, a Program although only
    // STRU is asked for. S is written twice, once under R&amp and once under the program, since an
    // entity appears under every owner. The element without children that comes last in the
    // document has a separate end tag, the earlier ones end in "/>".
    QTest::newRow("structures only") << "PROG"
                                     << "P<1>" << QStringList{"STRU"}
                                     << QStringList{"<Node_tree>",
                                                    "  <Program Name=\"P&lt;1&gt;\">",
                                                    "    <Structure Name=\"R&amp\">",
                                                    "      <Structure Name=\"S\"/>",
                                                    "    </Structure>",
                                                    "    <Structure Name=\"S\"></Structure>",
                                                    "  </Program>",
                                                    "</Node_tree>"};
    // A node that owns nothing is still written, as the single element of the tree.
    QTest::newRow("owns nothing") << "DATA"
                                  << "G" << QStringList{}
                                  << QStringList{"<Node_tree>", "  <Field Name=\"G\"></Field>",
                                                 "</Node_tree>"};
}

void TestNodeOwnershipExport::ownershipTree()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QStringList, types);
    QFETCH(QStringList, lines);
    ExportRepo r;
    // The semicolon is the column separator, so "R&amp;" stores the name R&amp without it. The two
    // CALL rows must leave no trace: neither Q nor NOT_OWNED is in the expected lines.
    r.insertRows({"PROG;P<1>;OWNS;DATA;G;", "PROG;P<1>;OWNS;STRU;R&amp;", "PROG;P<1>;OWNS;STRU;S;",
                  "STRU;R&amp;OWNS;STRU;S;", "STRU;S;OWNS;DATA;F1;", "STRU;S;OWNS;DATA;F<2>;",
                  "PROG;P<1>;CALL;PROG;Q;", "STRU;S;CALL;DATA;NOT_OWNED;"},
                 kLabels);
    NodeOwnershipExport exporter(r.dm(), r.progress, r.messages);
    // Called for its effect on the exporter; the list it returns is tested in ownedTypeList.
    exporter.OwnedTypeItems(r.typeCode(type));
    QCOMPARE(exporter.OwnsRelation, r.relationCode("OWNS"));
    QList<int> codes;
    // Type codes exist only once the rows are stored, so the data rows carry short names that are
    // turned into codes here.
    for (const QString& t : types)
        codes << r.typeCode(t);
    const auto doc = exporter.Export(r.typeCode(type), name, codes);
    QCOMPARE(doc->FileText(), Doc(lines));
}

void TestNodeOwnershipExport::sizeLimit_data()
{
    QTest::addColumn<int>("owned");
    QTest::addColumn<bool>("exported");
    // The tokens counted are two more than the owned entities: 97 give 99 and pass, 98 give 100
    // and fail. Reaching the limit is thus already too much, although the message says "More
    // than".
    QTest::newRow("97 owned: 99 tokens") << 97 << true;
    QTest::newRow("98 owned: the limit") << 98 << false;
    QTest::newRow("99 owned") << 99 << false;
}

void TestNodeOwnershipExport::sizeLimit()
{
    QFETCH(int, owned);
    QFETCH(bool, exported);
    QStringList rows;
    QStringList lines{"<Node_tree>", "  <Structure Name=\"O\">"};
    for (int i = 0; i < owned; ++i) {
        const QString field = QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'));
        rows << "STRU;O;OWNS;DATA;" + field + ";";
        // The last field of the document gets the separate end tag, the fields before it the short
        // form.
        lines << "    <Field Name=\"" + field + (i + 1 < owned ? "\"/>" : "\"></Field>");
    }
    lines << "  </Structure>"
          << "</Node_tree>";
    ExportRepo r;
    r.insertRows(rows, kLabels);
    // Keeps the messages, so that the error text can be compared after Export has thrown.
    RecordingMessages messages;
    NodeOwnershipExport exporter(r.dm(), r.progress, messages);
    // Has to be set before Export, which counts against it.
    exporter.MaxExportedNodeSize = 100;
    exporter.OwnedTypeItems(r.typeCode("STRU"));
    if (exported) {
        QCOMPARE(exporter.Export(r.typeCode("STRU"), "O", {})->FileText(), Doc(lines));
        QVERIFY(messages.of("error").isEmpty());
        // The checks below are for the rows that reach the limit.
        return;
    }
    // The exception ends the export, while the text for the user goes through the messages. With
    // 99 owned entities the text still says 100, as counting ends at the limit. Comparing with a
    // list of one also shows that the error is reported once.
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, exporter.Export(r.typeCode("STRU"), "O", {}));
    QCOMPARE(messages.of("error"), QStringList{"More than 100 result records(100)!"});
}

void TestNodeOwnershipExport::ownedTypeList()
{
    ExportRepo r;
    // OWNS is stored once per base type: PROG, STRU and DATA own something here.
    r.load({"PROG;P;OWNS;STRU;S;", "STRU;S;OWNS;DATA;F;", "DATA;F;OWNS;DATA;G;", "PROG;P;CALL;PROG;Q;"},
           kLabels);
    NodeOwnershipExport exporter(r.dm(), r.progress, r.messages);
    QStringList items = exporter.OwnedTypeItems(r.typeCode("PROG"));
    QStringList expected;
    // Only types with a code above the given one are listed, and the codes come from the
    // repository, so the expectation is worked out from them. If PROG were 1, STRU 2 and DATA 3,
    // the items would be "Structure=2" and "Field=3".
    for (const char* t : {"STRU", "DATA"})
        if (r.typeCode(t) > r.typeCode("PROG"))
            expected << kLabels.value(t) + "=" + QString::number(r.typeCode(t));
    // Both lists are sorted because the order of the items is not tested here.
    items.sort();
    expected.sort();
    QCOMPARE(items, expected);
    QCOMPARE(exporter.OwnsRelation, r.relationCode("OWNS"));
    // A type above which no type owns anything still exports by the relation OWNS.
    int highest = 0;
    for (const char* t : {"PROG", "STRU", "DATA"})
        highest = qMax(highest, r.typeCode(t));
    // The highest type owns something itself, so the empty list also shows that the given type is
    // not among its own items.
    QVERIFY(exporter.OwnedTypeItems(highest).isEmpty());
    QCOMPARE(exporter.OwnsRelation, r.relationCode("OWNS"));
}

void TestNodeOwnershipExport::proposedFileName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("proposal");
    // The pattern is type, name and "node_export", joined by underscores.
    QTest::newRow("plain") << "Program"
                           << "MAIN"
                           << "Program_MAIN_node_export";
    // Angle brackets become round ones.
    QTest::newRow("angle brackets") << "Class"
                                    << "List<T>"
                                    << "Class_List(T)_node_export";
    // The cut is made after the ending is added: "File_main.c_node_export" loses all from its last
    // dot on, so "_node_export" goes with the ".c".
    QTest::newRow("cut at the last dot") << "File"
                                         << "main.c"
                                         << "File_main";
    // Only the last dot counts, so "a.b" keeps its own.
    QTest::newRow("two dots") << "File"
                              << "a.b.c"
                              << "File_a.b";
    // Slash and backslash each become an underscore, so the parts of a path remain but the
    // proposal names no directory.
    QTest::newRow("separators stay in the name") << "File"
                                                 << "src/x\\y"
                                                 << "File_src_x_y_node_export";
}

void TestNodeOwnershipExport::proposedFileName()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, proposal);
    QCOMPARE(NodeOwnershipExport::ProposedFileName(type, name), proposal);
}

QTEST_GUILESS_MAIN(TestNodeOwnershipExport)
#include "tst_NodeOwnershipExport.moc"
