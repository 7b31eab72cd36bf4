// A damaged database file in the window: explained in Chinese with 从备份恢复 at hand, never copied over
// good copies; a backup that fails is said before the change; long reasons fit the screen.
#include "TestDb.h"
#include "app/Mian.h"
#include "app/RestoreBackup.h"
#include "db/Backup.h"
#include "db/Connection.h"
#include "db/DataModule.h"
#include "platform/Dialogs.h"
#include "portfolio/ListChange.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Writes over bytes of the file at that part of its length: a page that no longer decrypts.
bool damageAt(const QString& path, double part)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(qint64(double(f.size()) * part)) &&
           f.write(QByteArray(64, 'x')) == 64;
}
bool damageMiddle(const QString& path)
{
    return damageAt(path, 0.5);
}

bool anyShown(const QString& caption)
{
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    return std::any_of(shown.begin(), shown.end(),
                       [&](const MessageBox::Shown& s) { return s.caption == caption; });
}

MessageBox::Shown firstShown(const QString& caption)
{
    for (const MessageBox::Shown& s : MessageBox::shown())
        if (s.caption == caption)
            return s;
    return {};
}

} // namespace

class TestDamaged : public QObject
{
    Q_OBJECT
private slots:
    void init() { MessageBox::setTestMode(true); }
    void cleanup() { MessageBox::setTestMode(false); }
    void damagedFileOpeningThePortfolio();
    void changeOnADamagedFileIsRefused();
    void failedBackupIsSaidBeforeEveryChange();
    void restoreOfADamagedCopyFitsTheScreen();
    void detailsBehindTheirButton();
};

// The list of a damaged file cannot be read: the user is told in Chinese, with the engine's reason behind
// the details, and 从备份恢复 leads to the restore.
void TestDamaged::damagedFileOpeningThePortfolio()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(db.addManyDomains(3000), QString());
    // Among the oldest rows, which the list reads after its first (newest) ones.
    QVERIFY(damageAt(db.path(), 0.1));
    // The program started on the damaged file: a data module of its own, which has read nothing yet.
    auto made = TDataModule2::create(db.path());
    QCOMPARE(made.error(), QString());
    std::unique_ptr<TDataModule2> data = made.take();
    {
        Tmian w;
        w.bindData(data.get());
        w.FormShow();
        (void)MessageBox::takeShown();
        MessageBox::setNextAnswer(MessageBox::Yes); // 从备份恢复
        w.showPortfolio();
        QTRY_VERIFY(anyShown(u"数据库文件已损坏"_s));
        const MessageBox::Shown told = firstShown(u"数据库文件已损坏"_s);
        QVERIFY2(told.text.startsWith(u"数据库文件已损坏"_s), qPrintable(told.text));
        QVERIFY(told.text.contains(u"从备份恢复"_s));
        QCOMPARE(told.buttons, int(MessageBox::Yes | MessageBox::Cancel));
        QCOMPARE(told.buttonTexts, QStringList{u"从备份恢复"_s});
        // The engine's own words are behind the details, not in the text.
        QVERIFY(!told.details.isEmpty());
        QVERIFY(!told.text.contains(u"malformed"_s));
        // 从备份恢复: there is no copy yet, which the restore says.
        QTRY_VERIFY(anyShown(u"从备份恢复"_s));
        QVERIFY(firstShown(u"从备份恢复"_s).text.startsWith(u"还没有数据库的备份"_s));
    }
}

// Before a change of many domains on a damaged file: no copy is made, the change is refused, and the user
// is told.
void TestDamaged::changeOnADamagedFileIsRefused()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(db.addManyDomains(2000), QString());
    QVERIFY(damageMiddle(db.path()));
    QWidget parent;
    MessageBox::setNextAnswer(MessageBox::Cancel);
    QVERIFY(!backUpBeforeChange(&parent, db.module()->Conn_service()));
    QVERIFY(backup::copies(db.path()).isEmpty());
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, u"数据库文件已损坏"_s);
    QCOMPARE(shown[0].icon, MessageBox::Critical);
}

// A copy that cannot be made (a file where the folder should be) is said before each change, however often
// it fails in a run, and the change goes on.
void TestDamaged::failedBackupIsSaidBeforeEveryChange()
{
    TestDb db;
    QVERIFY(db.ok());
    QFile blocker(backup::folderFor(db.path()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The daily copy failed already and was told once.
    (void)backup::reportFailureOnce();
    QWidget parent;
    for (int change = 0; change < 2; ++change) {
        QVERIFY(backUpBeforeChange(&parent, db.module()->Conn_service()));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(u"无法备份数据库文件"_s), qPrintable(shown[0].text));
        QVERIFY(shown[0].text.contains(u"没有备份"_s));
    }
}

// A copy cut short: the engine's report runs to many lines. The box shows what happened in a few, the
// report is behind the details, and nothing changed.
void TestDamaged::restoreOfADamagedCopyFitsTheScreen()
{
    TestDb db;
    QVERIFY(db.ok());
    QCOMPARE(db.addManyDomains(3000), QString());
    QCOMPARE(backup::make(db.module()->Conn_service(), Connection::kFileName,
                          QDateTime(QDate(2026, 1, 2), QTime(9, 0)))
                 .error(),
             QString());
    const QString copy = backup::folderFor(db.path()) + u'/' + backup::copies(db.path()).constFirst();
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() * 2 / 3));
    }
    const Expected<int> checked = backup::check(copy);
    QVERIFY(!checked.ok());
    Tmian w;
    w.bindData(db.module());
    w.FormShow();
    (void)MessageBox::takeShown();
    QTimer::singleShot(0, &w, [&w] {
        auto* dialog = w.findChild<TRestoreBackup*>(u"restoreBackup"_s);
        if (!dialog)
            return;
        QTRY_VERIFY(dialog->counted());
        dialog->table()->selectRow(0);
        QTest::keyClick(dialog->table(), Qt::Key_Return);
    });
    MessageBox::setNextAnswer(MessageBox::Yes);
    w.restoreFromBackup();
    const QList<MessageBox::Shown> shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    const MessageBox::Shown& refused = shown[1];
    QVERIFY2(refused.text.startsWith(u"备份“"_s), qPrintable(refused.text));
    QVERIFY(refused.text.count(u'\n') <= 7);
    QVERIFY(refused.text.size() <= 410);
    QVERIFY(refused.details.contains(checked.error()));
    QCOMPARE(db.countRows(), 3000);
}

// The details of a box stay behind their button, named in Chinese, and the box fits the screen however long
// they are.
void TestDamaged::detailsBehindTheirButton()
{
    MessageBox::setTestMode(false);
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines << u"*** in database main ***\nPage %1 is never used"_s.arg(i);
    QMessageBox box;
    MessageBox::prepare(box, MessageBox::Warning, u"从备份恢复"_s, u"备份已损坏，不能用来恢复。"_s,
                        MessageBox::Ok, MessageBox::Ok, {lines.join(u'\n'), {}});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QAbstractButton* details = nullptr;
    for (QAbstractButton* b : box.buttons())
        if (box.buttonRole(b) == QMessageBox::ActionRole)
            details = b;
    QVERIFY(details);
    QCOMPARE(details->text(), u"显示详细信息"_s);
    QTest::mouseClick(details, Qt::LeftButton);
    QCOMPARE(details->text(), u"隐藏详细信息"_s);
    const QRect screen = box.screen()->availableGeometry();
    QVERIFY(box.frameGeometry().height() <= screen.height());
    QVERIFY(box.frameGeometry().width() <= screen.width());
    QTest::mouseClick(details, Qt::LeftButton);
    QCOMPARE(details->text(), u"显示详细信息"_s);
}

QTEST_MAIN(TestDamaged)
#include "tst_damaged.moc"
