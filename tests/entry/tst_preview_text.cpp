// The import preview shows the sheet's texts as plain text (cells, tool tips, labels), says which of two
// columns under one heading is left out, and an import or its undo takes the list's sort mark away.
#include "PlainTextChecks.h"
#include "TestDb.h"
#include "TextSheet.h"
#include "db/Dataset.h"
#include "db/DomainList.h"
#include "entry/Daoru.h"
#include "entry/HeadingMap.h"
#include "entry/ImportPlan.h"
#include "entry/ImportPreviewDialog.h"
#include "platform/Dialogs.h"
#include "portfolio/DomainListModel.h"
#include "portfolio/DomainTable.h"
#include "sheet/Cell.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

const QLocale kChina(QLocale::Chinese, QLocale::China);

// The preview of a sheet whose row 1 is its headings, over an empty portfolio.
struct Preview
{
    explicit Preview(const QList<QStringList>& rows) : sheet(sheetOf(rows))
    {
        columns = headingmap::detect(sheet, headingmap::kReadColumns, kChina).value_or(headingmap::Columns());
        importplan::Settings settings;
        settings.fields = columns.fields;
        settings.orders =
            QList<valuecleaner::DayOrder>(columns.fields.size(), valuecleaner::DayOrder::Unknown);
        QStringList samples;
        for (int c = 0; c < columns.headings.size(); ++c)
            samples << rows.value(1).value(c);
        dialog = std::make_unique<ImportPreviewDialog>(
            columns, samples, settings, [this](const importplan::Settings& s) {
                return importplan::Plan::build(sheet, s, portfolio, kChina);
            });
        dialog->show();
    }
    QString sameHeadings() const
    {
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("sameHeadings"));
        return label && label->isVisibleTo(dialog.get()) ? label->text() : QString();
    }
    sheet::Sheet sheet;
    headingmap::Columns columns;
    importplan::Portfolio portfolio;
    std::unique_ptr<ImportPreviewDialog> dialog;
};

} // namespace

class TestPreviewText : public QObject
{
    Q_OBJECT
private slots:
    void init() { MessageBox::setTestMode(true); }
    void cleanup()
    {
        QToolTip::hideText();
        MessageBox::setTestMode(false);
    }
    void previewShowsPlainText();
    void sameHeadingNotes_data();
    void sameHeadingNotes();
    void previewSaysWhichColumnIsLeftOut();
    void importAndItsUndoTakeTheSortMarkAway();
};

void TestPreviewText::previewShowsPlainText()
{
    FifoTrap trap;
    QVERIFY(trap.ok());
    const QString rlo = QStringLiteral("rtl\u202Egnp.exe.com");
    Preview p({{QStringLiteral("域名"), QStringLiteral("说明"), QStringLiteral("备注")},
               {QStringLiteral("a.com"), trap.markup(), trap.markup()},
               {rlo, QStringLiteral("x"), {}}});
    QVERIFY(QTest::qWaitForWindowExposed(p.dialog.get()));
    auto* table = p.dialog->findChild<QTableWidget*>(QStringLiteral("previewRows"));
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    // The cells hold the letters; each cell's tool tip shows them, and nothing reads the pipe.
    for (const int column : {3, 8}) { // 域名说明, 备注
        QCOMPARE(table->item(0, column)->text(), trap.markup());
        const QPoint at = table->visualItemRect(table->item(0, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &help);
        QTRY_COMPARE(shownToolTip(), trap.markup());
        QVERIFY(!trap.opened());
        QToolTip::hideText();
    }
    // The name with an override is shown inert.
    const QString name = table->item(1, 2)->text();
    QVERIFY2(name.contains(QStringLiteral("[RLO]")) && !name.contains(QChar(0x202E)), qPrintable(name));
    // The first values beside the columns are plain labels.
    for (QLabel* label : p.dialog->findChildren<QLabel*>())
        QVERIFY2(label->textFormat() == Qt::PlainText || !label->text().contains(QLatin1String("<img")),
                 qPrintable(label->text()));
}

void TestPreviewText::sameHeadingNotes_data()
{
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QStringList>("notes");
    const int none = headingmap::kNoField;
    QTest::newRow("one left out")
        << QStringList{QStringLiteral("域名"), QStringLiteral("说明"), QStringLiteral("域名")}
        << QList<int>{0, 1, none}
        << QStringList{QStringLiteral("C 列“域名”与 A 列“域名”的表头相同：导入 A 列，C 列不导入。")};
    QTest::newRow("alike once compared")
        << QStringList{QStringLiteral("Price"), QStringLiteral("domain"), QStringLiteral(" PRICE ")}
        << QList<int>{8, 0, none}
        << QStringList{QStringLiteral("C 列“ PRICE ”与 A 列“Price”的表头相同：导入 A 列，C 列不导入。")};
    QTest::newRow("the right one chosen")
        << QStringList{QStringLiteral("域名"), QStringLiteral("域名")} << QList<int>{none, 0}
        << QStringList{QStringLiteral("A 列“域名”与 B 列“域名”的表头相同：导入 B 列，A 列不导入。")};
    QTest::newRow("three, two left out")
        << QStringList{QStringLiteral("Notes"), QStringLiteral("Domain"), QStringLiteral("notes"),
                       QStringLiteral("NOTES")}
        << QList<int>{6, 0, none, none}
        << QStringList{QStringLiteral("C 列“notes”与 A 列“Notes”的表头相同：导入 A 列，C 列不导入。"),
                       QStringLiteral("D 列“NOTES”与 A 列“Notes”的表头相同：导入 A 列，D 列不导入。")};
    QTest::newRow("both imported") << QStringList{QStringLiteral("x"), QStringLiteral("x")}
                                   << QList<int>{0, 1} << QStringList();
    QTest::newRow("neither imported") << QStringList{QStringLiteral("Status"), QStringLiteral("Status")}
                                      << QList<int>{none, none} << QStringList();
    QTest::newRow("empty headings") << QStringList{QString(), QString()} << QList<int>{0, none}
                                    << QStringList();
}

void TestPreviewText::sameHeadingNotes()
{
    QFETCH(QStringList, headings);
    QFETCH(QList<int>, fields);
    QFETCH(QStringList, notes);
    QCOMPARE(headingmap::sameHeadingNotes(headings, fields), notes);
}

void TestPreviewText::previewSaysWhichColumnIsLeftOut()
{
    Preview p({{QStringLiteral("域名"), QStringLiteral("说明"), QStringLiteral("域名")},
               {QStringLiteral("a.com"), QStringLiteral("甲"), QStringLiteral("b.com")}});
    QCOMPARE(p.columns.fields, (QList<int>{0, 1, headingmap::kNoField}));
    QCOMPARE(p.sameHeadings(), QStringLiteral("C 列“域名”与 A 列“域名”的表头相同：导入 A 列，C 列不导入。"));
    // The user takes column C for 域名: A is the one left out now.
    auto* fieldC = p.dialog->findChild<QComboBox*>(QStringLiteral("field2"));
    fieldC->setCurrentIndex(fieldC->findData(headingmap::kDomainField));
    QCOMPARE(p.sameHeadings(), QStringLiteral("A 列“域名”与 C 列“域名”的表头相同：导入 C 列，A 列不导入。"));
    // Column A to 备注: both are imported, nothing to say.
    auto* fieldA = p.dialog->findChild<QComboBox*>(QStringLiteral("field0"));
    fieldA->setCurrentIndex(fieldA->findData(6));
    QCOMPARE(p.sameHeadings(), QString());
    // A sheet without repeated headings says nothing.
    Preview q(
        {{QStringLiteral("域名"), QStringLiteral("说明")}, {QStringLiteral("a.com"), QStringLiteral("甲")}});
    QCOMPARE(q.sameHeadings(), QString());
}

void TestPreviewText::importAndItsUndoTakeTheSortMarkAway()
{
    TestDb db;
    QVERIFY(db.ok());
    db.insert(row({QStringLiteral("zz.com")}));
    db.insert(row({QStringLiteral("aa.com")}));
    QVERIFY(db.queryA()->open().ok());
    DomainTable table;
    table.setList(db.module()->domains());
    const QString marked = QStringLiteral("域名 ∧");
    table.sortByHeading(0);
    QCOMPARE(table.heading(0), marked);

    Tdaoru dlg;
    dlg.bindData(db.module());
    dlg.show();
    FileDialog::setNextOpenFileName(QStringLiteral(LANSHU_TEST_DATA "/mapped_pst_prices.csv"));
    dlg.bsSkinButton1Click();
    auto* preview = dlg.findChild<ImportPreviewDialog*>(QStringLiteral("importPreview"));
    QVERIFY(preview);
    preview->accept();
    auto* result = dlg.findChild<ImportResultDialog*>(QStringLiteral("importResult"));
    QVERIFY(result);
    QCOMPARE(db.countRows(), 6);
    // The list read again, newest first: no mark.
    QCOMPARE(table.heading(0), QStringLiteral("域名"));

    table.sortByHeading(0); // descending
    table.sortByHeading(0); // ascending
    QCOMPARE(table.heading(0), marked);
    result->findChild<QPushButton*>(QStringLiteral("undoButton"))->click();
    QTRY_COMPARE(db.countRows(), 2);
    QCOMPARE(table.heading(0), QStringLiteral("域名"));
}

QTEST_MAIN(TestPreviewText)
#include "tst_preview_text.moc"
