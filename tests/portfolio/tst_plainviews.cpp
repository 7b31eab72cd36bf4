// Stored text in the portfolio's views as plain text: the list's cut-off cells and the detail pane's cut-off
// values show their letters as tool tips (markup never read, a picture at a pipe never opened), controls of
// writing direction shown inert; and the list's sort mark names the order the rows really have.
#include "PlainTextChecks.h"
#include "TestDb.h"
#include "db/DataModule.h"
#include "db/Dataset.h"
#include "db/DomainList.h"
#include "db/ListFilter.h"
#include "portfolio/DetailPane.h"
#include "portfolio/DomainListModel.h"
#include "portfolio/DomainTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

// Asks a widget for its tool tip at a point, as hovering does.
void hover(QWidget* widget, QPoint at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
}

const QString kRlo = QStringLiteral("rtl\u202Egnp.exe.com");

} // namespace

class TestPlainViews : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QToolTip::hideText(); }
    void listCellToolTipIsPlainText();
    void listShowsDirectionControlsInert();
    void detailPaneToolTipIsPlainText();
    void sortMarkFollowsTheOrder();
};

void TestPlainViews::listCellToolTipIsPlainText()
{
    FifoTrap trap;
    QVERIFY(trap.ok());
    TestDb db;
    QVERIFY(db.ok());
    db.insert(row({QStringLiteral("a.com"), trap.markup(), {}, {}, {}, {}, trap.markup()}));
    QVERIFY(db.queryA()->open().ok());
    DomainTable table;
    table.resize(500, 300);
    table.setList(db.module()->domains());
    table.setColumnShown(QStringLiteral("a7"), true);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    table.fitColumns();
    // 说明 and 备注, both cut off: each tool tip shows the letters, and nothing reads the pipe.
    for (const QString& field : {QStringLiteral("a2"), QStringLiteral("a7")}) {
        const int column = int(table.shownColumns().indexOf(field));
        const QModelIndex cell = table.model()->index(0, column);
        QVERIFY(table.model()->data(cell, Qt::ToolTipRole).isValid());
        hover(table.viewport(), table.visualRect(cell).center());
        QTRY_COMPARE(shownToolTip(), trap.markup());
        QVERIFY(!trap.opened());
        QToolTip::hideText();
    }
}

void TestPlainViews::listShowsDirectionControlsInert()
{
    TestDb db;
    QVERIFY(db.ok());
    db.insert(row({kRlo, QStringLiteral("说明\u202B右到左"), QStringLiteral("\u2067注册商")}));
    db.insert(row({QStringLiteral("plain.com"), QStringLiteral("普通")}));
    QVERIFY(db.queryA()->open().ok());
    DomainListModel model;
    model.setList(db.module()->domains());
    // Newest first: the plain row, then the one with controls.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("plain.com"));
    for (int column = 0; column < 4; ++column)
        QVERIFY2(!liveBidiControl(model.data(model.index(1, column)).toString()),
                 qPrintable(QString::number(column)));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("\u2068rtl[RLO]gnp.exe.com\u2069"));
    // The stored value itself is untouched.
    QCOMPARE(db.module()->domains()->record(1).domain, kRlo);
}

void TestPlainViews::detailPaneToolTipIsPlainText()
{
    FifoTrap trap;
    QVERIFY(trap.ok());
    DetailPane pane;
    pane.resize(260, 400); // too narrow for the description: it is cut off
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    DomainRecord record;
    record.domain = kRlo;
    record.description = trap.markup() + QStringLiteral(" 还有很长的一段说明文字，窄的窗格放不下");
    record.registrar = trap.markup();
    pane.showRecord(record);
    auto* description = pane.findChild<QLabel*>(QStringLiteral("lblDescription"));
    QVERIFY(description);
    QTRY_VERIFY(description->fontMetrics().horizontalAdvance(description->text()) >
                description->contentsRect().width());
    hover(description, description->rect().center());
    QTRY_COMPARE(shownToolTip(), record.description);
    QVERIFY(!trap.opened());
    // The labels take no markup, and the name's override is inert.
    QCOMPARE(description->textFormat(), Qt::PlainText);
    auto* domain = pane.findChild<QLabel*>(QStringLiteral("lblDomain"));
    QVERIFY(!liveBidiControl(domain->text()));
    QVERIFY(domain->text().contains(QStringLiteral("[RLO]")));
}

void TestPlainViews::sortMarkFollowsTheOrder()
{
    TestDb db;
    QVERIFY(db.ok());
    for (const QString& name : {QStringLiteral("b.com"), QStringLiteral("c.net"), QStringLiteral("a.com")})
        db.insert(row({name, {}, QStringLiteral("注册商")}));
    QVERIFY(db.queryA()->open().ok());
    DomainList* list = db.module()->domains();
    DomainTable table;
    table.setList(list);
    const auto headings = [&] {
        QStringList texts;
        for (int c = 0; c < table.model()->columnCount(); ++c)
            texts << table.heading(c);
        return texts;
    };
    const QStringList plain = DomainListModel::defaultHeadings();
    QStringList nameUp = plain;
    nameUp[0] = QStringLiteral("域名 ∧");

    table.sortByHeading(0);
    QCOMPARE(headings(), nameUp);
    QCOMPARE(modelColumn(table.model()),
             (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com"), QStringLiteral("c.net")}));
    // A filter narrows the sorted rows, in their order: the mark stays.
    ListFilter filter;
    filter.ending = QStringLiteral(".com");
    list->setFilter(filter, QDate(2026, 1, 1));
    QCOMPARE(modelColumn(table.model()), (QStringList{QStringLiteral("a.com"), QStringLiteral("b.com")}));
    QCOMPARE(headings(), nameUp);
    list->setFilter(ListFilter(), QDate(2026, 1, 1));
    // A new search brings the rows in their stored order: no mark.
    QVERIFY(list->search(QStringLiteral(".")).ok());
    QCOMPARE(modelColumn(table.model()),
             (QStringList{QStringLiteral("a.com"), QStringLiteral("c.net"), QStringLiteral("b.com")}));
    QCOMPARE(headings(), plain);
    // Sorted by another column: only that one is marked.
    table.sortByHeading(0); // descending now
    table.sortByHeading(3); // ascending
    QStringList registrarUp = plain;
    registrarUp[3] = QStringLiteral("注册商 ∧");
    QCOMPARE(headings(), registrarUp);
    // The list read again (as after an import, an undo that reloads, a restore): no mark.
    QVERIFY(list->reopen().ok());
    QCOMPARE(headings(), plain);
}

QTEST_MAIN(TestPlainViews)
#include "tst_plainviews.moc"
