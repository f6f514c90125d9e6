/*
 * Drives the window for adding a relation over a small repository and checks its lists, its
 * messages and the rows it writes. The Window fixture adds labels that no stored row uses yet, and
 * show() runs the test's steps inside the modal loop. Choices go in through the combos and edits,
 * add() triggers the insert, and the outcome is read from the status bar and straight from the
 * tables. The placement rule is tested as a plain function, without a window.
 */
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/tree/RootSelectionFixture.h"
#include "tree/ui/NewRelation.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

// The new relation window over the small repository of the root selection, with labels of a
// type and a relation no row uses yet, driven through its controls.
struct Window
{
    // Keep this order: the window takes the data module and the view of the repository and must be
    // destroyed before them.
    RootSelectionRepository r;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    TfrmNewRelation w{r.dm(), r.view};
    int labelsApplied = 0;

    Window()
    {
        // Module and contains are new, while Program and calls repeat names the repository already
        // uses. The second kind is there to show that a label is not offered next to a type or
        // relation of the same name.
        r.db().Exec("insert into Type_Code (type_short,type_long,isLayer1,isLayer2,isLayer3,isLayer4) values "
                    "('MODU','Module',1,1,1,0), ('PROG','Program',1,0,0,0)");
        r.db().Exec("insert into Relation_Code (rel_short,rel_long,rev_rel_long) values "
                    "('CONT','contains','contained in'), ('CALL','calls','called by')");
        // The labels were written directly to the tables, so the lookups have to be read again
        // before the window is shown.
        r.dm().ReloadLookups();
        // Only counts the calls, so a test can tell that the window asked for the labels to be
        // applied.
        w.ApplyLabels = [this] { ++labelsApplied; };
    }

    template <class T> T* find(const char* name) const { return w.findChild<T*>(QString::fromLatin1(name)); }
    TIncCombo* combo(const char* name) const { return find<TIncCombo>(name); }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    QString status() const { return w.MyStB->shownText(); }

    // Shows the window and runs body once it runs modally; closes it if body left it open.
    void show(const std::function<void()>& body)
    {
        // ShowAt does not return until the window closes, so the steps are queued first and run in
        // its event loop. The window is rejected afterwards even when a check in body failed and
        // returned early; otherwise the test would hang.
        QMetaObject::invokeMethod(
            &w,
            [this, body] {
                settle();
                body();
                if (w.isVisible())
                    w.reject();
            },
            Qt::QueuedConnection);
        w.ShowAt(QPoint(40, 40));
    }
    static void settle()
    {
        // Handling one event can post further ones, so the queue is worked through more than once
        // before anything is checked.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Types into a combo as the analyst does.
    void choose(const char* name, const QString& text)
    {
        TIncCombo* c = combo(name);
        c->setFocus();
        // Selecting the old text makes the first key replace it; otherwise the keys would be added
        // to the previous choice. A beginning is enough: "Fun" selects Function.
        c->lineEdit()->selectAll();
        QTest::keyClicks(c->lineEdit(), text);
        settle();
    }
    void type(const char* name, const QString& text)
    {
        // Unlike choose() this does not settle, so the checks that follow expect the window to
        // have reacted to the keys directly.
        QLineEdit* e = edit(name);
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, text);
    }
    QStringList items(const char* name) const
    {
        QStringList out;
        // Joins the displayed name with the part of the code entry after its first equals sign, as
        // in "Program=1". A label without a type or relation yet has the code -1.
        for (int p = 0; p < combo(name)->ItemCount(); ++p)
            out << combo(name)->ItemAt(p) + "=" + combo(name)->CodeEntryAt(p).section('=', 1);
        return out;
    }
    QString selected(const char* name) const
    {
        const TIncCombo* c = combo(name);
        // A combo without a selection gives an empty string rather than an item at position -1.
        return c->SelectedPosition() < 0 ? QString() : c->ItemAt(c->SelectedPosition());
    }
    QStringList names(const char* gridName) const
    {
        QStringList out;
        // If the grid has no such model the cast gives null and the list comes back empty, the
        // same as for a type without names.
        auto* m = qobject_cast<LazyTableModel*>(find<TDBGridWithDrag>(gridName)->SourceModel());
        for (int row = 0; m && row < m->rowCount(); ++row)
            out << m->value(row, "Entity_Name").toString();
        return out;
    }
    // Source and target of the rows with the relation's long name, by type long names.
    QStringList rows(const QString& relationLong)
    {
        QStringList out;
        // Reads the stored rows past the window, in the order of their keys, so a new row is
        // expected last. The brackets keep an empty description visible, as in "Program other >
        // Data item d9 []".
        for (const QSqlRecord& rec : r.db().SelectAll(
                 "select (select Type_LName from Types_LDB where Type_Code = Source_Type), Source_Name, "
                 "(select Type_LName from Types_LDB where Type_Code = Target_Type), Target_Name, "
                 "Target_Descr "
                 "from QuorvaneBaseDB where Relation in (select Relation_Code from Relations_LDB where "
                 "Relation_LName = :l) order by AutoKey",
                 {{"l", relationLong}}))
            out << QStringLiteral("%1 %2 > %3 %4 [%5]")
                       .arg(rec.value(0).toString(), rec.value(1).toString(), rec.value(2).toString(),
                            rec.value(3).toString(), rec.value(4).toString());
        return out;
    }
    // Triggers the action itself, so neither the focus nor the default button plays a part.
    void add() { w.ActAddRelation->trigger(); }
};

// Lets a view be kept in a QVariant, which addColumn and QFETCH need for the layer test. It has to
// stand at global scope and ahead of that use.
Q_DECLARE_METATYPE(TViewFilters)

class TestNewRelation : public QObject
{
    Q_OBJECT

private slots:
    void firstShowing();
    void listsAndMoves();
    void insertThenDuplicate();
    void missingNameRefused_data();
    void missingNameRefused();
    void unstorableNameRefused_data();
    void unstorableNameRefused();
    void enterInAComboAddsNothing();
    void unusedLabelsBecomeCodes();
    void typesFollowTheLayer_data();
    void typesFollowTheLayer();
    void presetsAppliedOnce();
    void searchNotFound_data();
    void searchNotFound();
    void placementRule_data();
    void placementRule();
};

void TestNewRelation::firstShowing()
{
    Window t;
    QCOMPARE(t.w.windowTitle(), "Add a new relation");
    QCOMPARE(t.w.property("HelpContext").toInt(), 17);
    QCOMPARE(t.find<QLabel>("LabelSourceTypes")->text(), "Object type");
    QCOMPARE(t.find<QLabel>("LabelRelations")->text(), "Relations");
    QCOMPARE(t.find<QLabel>("LabelTargetTypes")->text(), "Target type");
    QCOMPARE(t.find<QCheckBox>("CheckBoxRelations")->text(), "Hide not used types and relations");
    QCOMPARE(t.find<QCheckBox>("CheckBoxTargets")->text(),
             "Allow entering new source and/or target names for new relations");
    QVERIFY(t.find<QCheckBox>("CheckBoxRelations")->isChecked());
    QVERIFY(t.find<QCheckBox>("CheckBoxTargets")->isChecked());
    // As the default button it is what Enter would press in a dialog, which is why Enter in a
    // combo has a test of its own.
    QVERIFY(t.find<QPushButton>("BitBtnAddRelation")->isDefault());
    QCOMPARE(t.find<QPushButton>("BitBtnAddRelation")->text(), "Add relation");
    t.show([&] {
        // Types by code, relations by short name, each with its code; no unused label.
        const QStringList types{"Program=1",     "Function=2",  "Data item=3",
                                "Source file=4", "Test case=5", "Header=6"};
        QCOMPARE(t.items("IncCAddNew_SourceTypes"), types);
        QCOMPARE(t.items("IncCAddNew_TargetTypes"), types);
        QCOMPARE(t.items("IncCAddNew_Relations"), (QStringList{"calls=1", "includes=4", "owns=3", "uses=2"}));
        QCOMPARE(t.edit("EditRelation")->text(), "calls");
        // The label carries the code of the selected relation, 1 for calls, and stays hidden from
        // the user.
        QCOMPARE(t.find<QLabel>("LInternalKey")->text(), "1");
        QVERIFY(!t.find<QLabel>("LInternalKey")->isVisible());
        QVERIFY(t.edit("EditRelation")->isReadOnly());
        // The description is brought in from the target and cannot be edited, while the source
        // name can, because new names are allowed at the start.
        QVERIFY(t.edit("EditDescrNewRelation")->isReadOnly());
        QVERIFY(!t.edit("EditSourceNewRelation")->isReadOnly());
    });
    QCOMPARE(t.labelsApplied, 1);
}

void TestNewRelation::listsAndMoves()
{
    Window t;
    t.show([&] {
        // The names of a type as a source or a target, each once.
        t.choose("IncCAddNew_SourceTypes", "Fun");
        QCOMPARE(t.names("DBGridBase"), (QStringList{"f1", "f2"}));
        QCOMPARE(t.find<QLabel>("LSourceType")->text(), "Function");
        QCOMPARE(t.edit("EditSourceNewRelation")->text(), "f1");
        t.choose("IncCAddNew_TargetTypes", "Prog");
        QCOMPARE(t.names("DBGridTargets"), (QStringList{"main", "other"}));
        // A move of the target list brings the target's description along.
        t.choose("IncCAddNew_TargetTypes", "Fun");
        // The search ignores case and surrounding blanks: "F1" finds f1 and " f2 " finds f2. The
        // two have different descriptions, so a description left from the previous row would be
        // noticed.
        t.type("EditSearchTarget", "F1");
        QCOMPARE(t.edit("EditTargetNewRelation")->text(), "f1");
        QCOMPARE(t.edit("EditDescrNewRelation")->text(), "entry");
        t.type("EditSearchTarget", " f2 ");
        QCOMPARE(t.edit("EditTargetNewRelation")->text(), "f2");
        QCOMPARE(t.edit("EditDescrNewRelation")->text(), "?");
        // Typing the name of a known entity fetches its description too, not only a move in the
        // list.
        t.type("EditTargetNewRelation", "f1");
        QCOMPARE(t.edit("EditDescrNewRelation")->text(), "entry");
        // Names may not be typed once new names are not allowed.
        QTest::mouseClick(t.find<QCheckBox>("CheckBoxTargets"), Qt::LeftButton);
        t.settle();
        QVERIFY(t.edit("EditSourceNewRelation")->isReadOnly());
        QVERIFY(t.edit("EditTargetNewRelation")->isReadOnly());
    });
}

void TestNewRelation::insertThenDuplicate()
{
    Window t;
    t.show([&] {
        t.choose("IncCAddNew_SourceTypes", "Prog");
        // Part of a name is enough to move the source list, and the source edit takes over the
        // full name.
        t.type("EditSearchSource", "oth");
        QCOMPARE(t.edit("EditSourceNewRelation")->text(), "other");
        t.choose("IncCAddNew_Relations", "uses");
        t.choose("IncCAddNew_TargetTypes", "Data");
        // A typed name brings the description of that entity: none for a new one.
        QCOMPARE(t.edit("EditDescrNewRelation")->text(), "?");
        // The blanks are typed on purpose: the name is stored, and shown after the insert, as
        // "d9".
        t.type("EditTargetNewRelation", "  d9 ");
        QCOMPARE(t.edit("EditDescrNewRelation")->text(), "");
        t.add();
        QCOMPARE(t.status(), "Relation inserted successfully!");
        QCOMPARE(t.edit("EditTargetNewRelation")->text(), "d9");
        QCOMPARE(t.rows("uses"),
                 (QStringList{"Program main > Data item d1 [?]", "Program other > Data item d9 []"}));
        // The fields still hold the relation just added, so the same insert is tried again. It is
        // refused, no row is added and the counter stays at 1.
        t.add();
        QCOMPARE(t.status(), "Relation already exists!");
        QCOMPARE(t.rows("uses").size(), 2);
        QCOMPARE(t.w.InsertedCount(), 1);
    });
}

void TestNewRelation::missingNameRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    // A name made of blanks alone counts as missing. In each row the other name is filled in, so
    // either one is enough to refuse the relation.
    QTest::newRow("no source") << " \t"
                               << "x";
    QTest::newRow("no target") << "main"
                               << "   ";
}

void TestNewRelation::missingNameRefused()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    Window t;
    t.show([&] {
        t.type("EditSourceNewRelation", source);
        t.type("EditTargetNewRelation", target);
        // Counted just before the add, so the comparison shows that the refusal wrote nothing.
        const int before = t.r.db().SelectValue("select count(*) from QuorvaneBaseDB").toInt();
        t.add();
        QCOMPARE(t.status(), "Source and Target must contain a value!");
        QCOMPARE(t.r.db().SelectValue("select count(*) from QuorvaneBaseDB").toInt(), before);
    });
}

void TestNewRelation::unstorableNameRefused_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("semicolon in the source")
        << "ma;in"
        << "x"
        << "The source name holds a semicolon (;), which a relation file cannot carry";
    QTest::newRow("line break in the target")
        << "main"
        << "x\ny"
        << "The target name holds a line break, which a relation file cannot carry";
    // Put together from parts because a QString made from a plain literal ends at the first NUL,
    // and "y" would be lost.
    QTest::newRow("NUL in the target")
        << "main" << QString("x") + QChar(0) + "y"
        << "The target name holds a NUL character, which a relation file cannot carry";
}

void TestNewRelation::unstorableNameRefused()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, message);
    Window t;
    t.show([&] {
        // Type and relation are chosen properly, so the name is the only ground left for refusing.
        t.choose("IncCAddNew_SourceTypes", "Prog");
        t.choose("IncCAddNew_Relations", "uses");
        t.choose("IncCAddNew_TargetTypes", "Data");
        // Pasted names may hold what cannot be typed.
        t.edit("EditSourceNewRelation")->setText(source);
        t.edit("EditTargetNewRelation")->setText(target);
        const int before = t.r.db().SelectValue("select count(*) from QuorvaneBaseDB").toInt();
        t.add();
        QCOMPARE(t.status(), message);
        QCOMPARE(t.r.db().SelectValue("select count(*) from QuorvaneBaseDB").toInt(), before);
    });
}

void TestNewRelation::enterInAComboAddsNothing()
{
    Window t;
    t.show([&] {
        t.choose("IncCAddNew_SourceTypes", "Prog");
        t.choose("IncCAddNew_Relations", "uses");
        // With both names filled in, an insert set off by Enter could go through. Empty names
        // would be refused anyway and the test would prove nothing.
        QVERIFY(!t.edit("EditSourceNewRelation")->text().isEmpty());
        const QStringList before = t.rows("uses");
        t.choose("IncCAddNew_TargetTypes", "Prog");
        QTest::keyClick(t.combo("IncCAddNew_TargetTypes")->lineEdit(), Qt::Key_Return);
        t.settle();
        // The choice is made, and nothing else happened.
        QCOMPARE(t.selected("IncCAddNew_TargetTypes"), "Program");
        QVERIFY(!t.edit("EditTargetNewRelation")->text().isEmpty());
        QVERIFY(t.w.isVisible());
        QCOMPARE(t.rows("uses"), before);
        // Three independent signs are checked: the rows, the message and the counter.
        QVERIFY2(t.status() != "Relation inserted successfully!", qPrintable(t.status()));
        QCOMPARE(t.w.InsertedCount(), 0);
    });
}

void TestNewRelation::unusedLabelsBecomeCodes()
{
    Window t;
    t.show([&] {
        // The box is ticked at the start; clicking it adds the labels that no type or relation
        // uses yet.
        QTest::mouseClick(t.find<QCheckBox>("CheckBoxRelations"), Qt::LeftButton);
        t.settle();
        // The highest codes in use, from which the new ones follow.
        QCOMPARE(t.w.MaxSourceType(), 6);
        QCOMPARE(t.w.MaxRelationType(), 4);
        // A label already shown by a type is not offered twice.
        QCOMPARE(t.items("IncCAddNew_SourceTypes").mid(6), QStringList{"Module=-1"});
        QCOMPARE(t.items("IncCAddNew_TargetTypes").mid(6), QStringList{"Module=-1"});
        QCOMPARE(t.items("IncCAddNew_Relations").mid(4), QStringList{"contains=-1"});
        t.choose("IncCAddNew_SourceTypes", "Mod");
        // The type has no code yet, so there are no names to list and both names must be typed.
        QVERIFY(t.names("DBGridBase").isEmpty());
        t.type("EditSourceNewRelation", "m1");
        t.choose("IncCAddNew_Relations", "cont");
        t.choose("IncCAddNew_TargetTypes", "Mod");
        t.type("EditTargetNewRelation", "m2");
        t.add();
        QCOMPARE(t.status(), "Relation inserted successfully!");
        // One new type for both ends, the next codes, the label's short names.
        QCOMPARE(
            t.r.db().SelectValue("select Type_Code || Type_SName from Types_LDB where Type_LName = 'Module'"),
            QVariant("7MODU"));
        // Reads as Relation_Code 5, following the highest code 4, then Relation_Type_Code 7, the
        // short name CONT and the reverse name from the label.
        QCOMPARE(
            t.r.db().SelectValue("select Relation_Code || Relation_Type_Code || Relation_SName || "
                                 "Relation_LName_Rev from Relations_LDB where Relation_LName = 'contains'"),
            QVariant("57CONTcontained in"));
        QCOMPARE(t.rows("contains"), QStringList{"Module m1 > Module m2 []"});
        // The lists come back with the new codes selected by their names.
        QCOMPARE(t.selected("IncCAddNew_SourceTypes"), "Module");
        QCOMPARE(t.combo("IncCAddNew_SourceTypes")->SecondInd(), "7");
        QCOMPARE(t.combo("IncCAddNew_TargetTypes")->SecondInd(), "7");
        QCOMPARE(t.selected("IncCAddNew_Relations"), "contains");
        QCOMPARE(t.combo("IncCAddNew_Relations")->SecondInd(), "5");
        QCOMPARE(t.w.MaxSourceType(), 7);
        // Both names appear in the source list, m2 included, because a name counts for its type at
        // either end of a relation.
        QCOMPARE(t.names("DBGridBase"), (QStringList{"m1", "m2"}));
    });
}

void TestNewRelation::typesFollowTheLayer_data()
{
    QTest::addColumn<TViewFilters>("view");
    QTest::addColumn<QStringList>("types"); // unused labels shown
    QTest::newRow("combined view") << RootSelectionRepository::Combined()
                                   << QStringList{"Program=1",   "Function=2", "Data item=3", "Source file=4",
                                                  "Test case=5", "Header=6",   "Module=-1"};
    QTest::newRow("analyst view") << RootSelectionRepository::Analyst()
                                  << QStringList{"Program=1", "Function=2", "Module=-1"};
    // Program is missing here both as a type and as an unused label, although it has a label.
    // Module, flagged for layers 1 to 3, shows up in all three views.
    QTest::newRow("tester view") << RootSelectionRepository::Tester()
                                 << QStringList{"Function=2", "Source file=4", "Test case=5", "Module=-1"};
}

void TestNewRelation::typesFollowTheLayer()
{
    QFETCH(TViewFilters, view);
    QFETCH(QStringList, types);
    Window t;
    // Set after the window was built and before it is shown: the lists are expected to follow the
    // view in force at the showing.
    t.r.view = view;
    t.show([&] {
        QTest::mouseClick(t.find<QCheckBox>("CheckBoxRelations"), Qt::LeftButton);
        t.settle();
        QCOMPARE(t.items("IncCAddNew_SourceTypes"), types);
        QCOMPARE(t.items("IncCAddNew_TargetTypes"), types);
        // The relations are the same in every view.
        QCOMPARE(t.items("IncCAddNew_Relations"),
                 (QStringList{"calls=1", "includes=4", "owns=3", "uses=2", "contains=-1"}));
    });
}

void TestNewRelation::presetsAppliedOnce()
{
    Window t;
    // The presets are given as long names and not as codes, and the window turns them into
    // selections when it is shown.
    t.w.PresetSourceType = "Function";
    t.w.PresetSourceName = "f2";
    t.w.PresetRelation = "uses";
    t.show([&] {
        QCOMPARE(t.selected("IncCAddNew_SourceTypes"), "Function");
        QCOMPARE(t.edit("EditSourceNewRelation")->text(), "f2");
        QCOMPARE(t.edit("EditRelation")->text(), "uses");
        QCOMPARE(t.find<QLabel>("LInternalKey")->text(), "2");
    });
    // The presets are used up by one showing. The second finds them empty and still has Function
    // selected, so empty presets do not reset the lists.
    QVERIFY(t.w.PresetSourceType.isEmpty() && t.w.PresetSourceName.isEmpty() && t.w.PresetRelation.isEmpty());
    // The lists stay as they were left.
    t.show([&] { QCOMPARE(t.selected("IncCAddNew_SourceTypes"), "Function"); });
}

void TestNewRelation::searchNotFound_data()
{
    // Holds the object name of the search field, so one body covers both lists.
    QTest::addColumn<QString>("search");
    QTest::newRow("source") << "EditSearchSource";
    QTest::newRow("target") << "EditSearchTarget";
}

void TestNewRelation::searchNotFound()
{
    QFETCH(QString, search);
    Window t;
    t.show([&] {
        t.type(qPrintable(search), "zz");
        QCOMPARE(t.status(), "Searched item not found");
    });
}

void TestNewRelation::placementRule_data()
{
    QTest::addColumn<int>("panelRight");
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("place");
    // The button at x 100..250, bottom edge at y 30.
    QTest::newRow("room enough") << 800 << 500 << QPoint(100, 30);
    // From x 100 to the panel's right edge at 800 there is room for 700, so a width of 700 still
    // fits below the button.
    QTest::newRow("exactly the room") << 800 << 700 << QPoint(100, 30);
    // Only 600 remain for a width of 650, so the right edge moves to that of the button: 100 + 150
    // - 650 = -400. The result may be negative and is not cut off at 0.
    QTest::newRow("too wide: right edges line up") << 700 << 650 << QPoint(-400, 30);
}

void TestNewRelation::placementRule()
{
    QFETCH(int, panelRight);
    QFETCH(int, width);
    QFETCH(QPoint, place);
    // The rule depends on its arguments alone, so no window or repository is built. The top is the
    // lower edge of the button, 6 + 24 = 30.
    QCOMPARE(TfrmNewRelation::PlaceBelow(QRect(100, 6, 150, 24), panelRight, width), place);
}

QTEST_MAIN(TestNewRelation)
#include "tst_NewRelation.moc"
