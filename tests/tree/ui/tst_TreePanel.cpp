#include "base/Settings.h"
#include "tests/support/TestEnv.h"
#include "tree/ui/TreePanel.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include <array>
#include <memory>

// The tree panel on its own, linked to actions and a pop-up menu of the test's.
class tst_TreePanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonFollowsItsAction_data();
    void buttonFollowsItsAction();
    void captionsWidenThePanel_data();
    void captionsWidenThePanel();
    void spinBoxDrivesIndentation();
    void contextMenuRequestShowsTreePopup();

private:
    // The panel linked to the actions m_actions[0..3] and m_popup.
    std::unique_ptr<TTreePanel> makePanel();

    std::unique_ptr<TestEnv> m_env;
    std::array<std::unique_ptr<QAction>, 4> m_actions;
    std::unique_ptr<QMenu> m_popup;
};

void tst_TreePanel::init()
{
    m_env = std::make_unique<TestEnv>();
    m_popup = std::make_unique<QMenu>();
    const char* captions[] = {"Root", "View", "Edit", "Import"};
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i] = std::make_unique<QAction>(captions[i]);
}

void tst_TreePanel::cleanup()
{
    for (auto& a : m_actions)
        a.reset();
    m_popup.reset();
    m_env.reset();
}

std::unique_ptr<TTreePanel> tst_TreePanel::makePanel()
{
    TTreePanel::Links links;
    links.RootSelect = m_actions[0].get();
    links.InspectDB = m_actions[1].get();
    links.EditDB = m_actions[2].get();
    links.ImportToDB = m_actions[3].get();
    links.TreePopup = m_popup.get();
    return std::make_unique<TTreePanel>(links);
}

void tst_TreePanel::buttonFollowsItsAction_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("action");
    QTest::newRow("root selection") << "BitBtnRootSelect" << 0;
    QTest::newRow("view") << "BitBtn2" << 1;
    QTest::newRow("edit") << "BitBtn3" << 2;
    QTest::newRow("import") << "BitBtnWM_Drop_ImportToDB" << 3;
}

void tst_TreePanel::buttonFollowsItsAction()
{
    QFETCH(QString, button);
    QFETCH(int, action);
    auto panel = makePanel();
    panel->show();
    auto* b = panel->findChild<QPushButton*>(button);
    QVERIFY(b);
    QAction& a = *m_actions[action];

    // The caption shows the action's "&" as it is, not as a mnemonic.
    a.setText("Save && &Load");
    QCOMPARE(b->text(), "Save &&&& &&Load");
    a.setToolTip("The hint");
    QCOMPARE(b->toolTip(), "The hint");

    QSignalSpy fired(&a, &QAction::triggered);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(fired.count(), 1);

    a.setEnabled(false);
    QVERIFY(!b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(fired.count(), 1);
    a.setEnabled(true);
    QVERIFY(b->isEnabled());

    a.setVisible(false);
    QVERIFY(b->isHidden());
    a.setVisible(true);
    QVERIFY(b->isVisible());
}

void tst_TreePanel::captionsWidenThePanel_data()
{
    QTest::addColumn<int>("captionLength");
    QTest::addColumn<bool>("wider");
    QTest::newRow("short captions") << 4 << false;
    QTest::newRow("long captions") << 60 << true;
}

void tst_TreePanel::captionsWidenThePanel()
{
    QFETCH(int, captionLength);
    QFETCH(bool, wider);
    for (auto& a : m_actions)
        a->setText(QString(captionLength, QLatin1Char('W')));
    auto panel = makePanel();
    const int topRow = panel->PanelTop->sizeHint().width();
    QCOMPARE(topRow > TTreePanel::DesignWidth, wider);
    QCOMPARE(panel->minimumWidth(), wider ? topRow : TTreePanel::DesignWidth);
}

void tst_TreePanel::spinBoxDrivesIndentation()
{
    auto panel = makePanel();
    // No setting stored: the tree keeps its own indentation and the spin box shows it.
    panel->ReadTreeIndent();
    QCOMPARE(panel->TreeViewMain->indentation(), TTreePanel::DefaultTreeIndent);
    QCOMPARE(panel->UpDownIndent->value(), TTreePanel::DefaultTreeIndent);

    panel->UpDownIndent->setValue(40);
    QCOMPARE(panel->TreeViewMain->indentation(), 40);
    panel->StoreTreeIndent();
    QCOMPARE(ReadSettingInt(Setting::TreeIndent, 0), 40);
}

void tst_TreePanel::contextMenuRequestShowsTreePopup()
{
    m_popup->addAction("Show node content");
    auto panel = makePanel();
    panel->show();
    QCOMPARE(panel->PopupMenuTree, m_popup.get());
    QVERIFY(!m_popup->isVisible());
    emit panel->TreeViewMain->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(m_popup->isVisible());
    m_popup->close();
}

QTEST_MAIN(tst_TreePanel)
#include "tst_TreePanel.moc"
