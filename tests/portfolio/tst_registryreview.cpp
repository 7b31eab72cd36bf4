#include "portfolio/RegistryReview.h"

#include <QAbstractItemModel>
#include <QHelpEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {
using enum RegistryReview::Column;

#ifndef Q_OS_WIN
// Whether anything opens a FIFO for reading while `during` runs: a watcher thread tries to open it for
// writing, which succeeds only while a reader has it open, and closes it at once (so that the reader,
// which would otherwise wait for ever, reads an end of file).
bool fifoOpenedDuring(const QString& fifo, const std::function<void()>& during)
{
    std::atomic<bool> stop = false;
    std::atomic<bool> opened = false;
    const QByteArray path = QFile::encodeName(fifo);
    std::thread watcher([&] {
        while (!stop) {
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::yield();
        }
    });
    during();
    stop = true;
    watcher.join();
    return opened;
}
#endif
} // namespace

// The review of the registries' answers shows what they sent as text, and a value that had to be cleaned
// as such.
class TestRegistryReview : public QObject
{
    Q_OBJECT
private slots:
    void tooltipsArePlainText();
    void cleanedValueShownAndUnticked();
};

void TestRegistryReview::tooltipsArePlainText()
{
#ifdef Q_OS_WIN
    QSKIP("a FIFO is needed to see whether a picture is opened");
#else
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString markup = u"<img src=\"%1\"><h1>big</h1>"_s.arg(fifo);
    registry::Comparison c;
    c.answered = 1;
    c.differences = {{u"1"_s, u"a.com"_s, registry::Field::Registrar, markup, markup, false, false, true,
                      u"注册商不同（可能已转移）"_s}};
    RegistryReview review(c);
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    QTableView* table = review.table();
    const QAbstractItemModel* model = table->model();
    for (const int column : {Stored, Registry}) {
        const QModelIndex cell = model->index(0, column);
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), markup);
        // Hovering the cell: the tooltip shows the text, and nothing it names is opened.
        const QRect rect = table->visualRect(cell);
        QVERIFY(!rect.isEmpty());
        const bool opened = fifoOpenedDuring(fifo, [&] {
            QHelpEvent hover(QEvent::ToolTip, rect.center(), table->viewport()->mapToGlobal(rect.center()));
            QCoreApplication::sendEvent(table->viewport(), &hover);
        });
        QVERIFY2(!opened, "the tooltip opened the picture its text names");
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), cell.data(Qt::ToolTipRole).toString());
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), markup);
        QToolTip::hideText();
    }
#endif
}

void TestRegistryReview::cleanedValueShownAndUnticked()
{
    DomainRecord stored;
    stored.aid = u"7"_s;
    stored.domain = u"rtl.com"_s;
    registry::Answer answer;
    answer.aid = u"7"_s;
    answer.domain = u"rtl.com"_s;
    answer.outcome = registry::Answer::Outcome::Found;
    answer.registrar = u"Evil Registrar"_s;
    answer.registrarCleaned = true;
    RegistryReview review(registry::compare({stored}, {answer}));
    const QAbstractItemModel* model = review.table()->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, Registry).data().toString(), u"Evil Registrar"_s);
    QVERIFY(model->index(0, Note).data().toString().contains(u"已清理"_s));
    QCOMPARE(model->index(0, Tick).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(review.ticked().isEmpty());
}

QTEST_MAIN(TestRegistryReview)
#include "tst_registryreview.moc"
