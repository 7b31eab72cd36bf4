#include "LocalServers.h"
#include "registry/AnswerLog.h"
#include "registry/BootstrapUpdate.h"
#include "registry/Directory.h"
#include "registry/LookupJob.h"
#include "registry/Parsers.h"
#include "registry/Review.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace registry;
using namespace Qt::StringLiterals;

namespace {
const Answer* answerFor(const QList<Answer>& answers, const QString& domain)
{
    for (const Answer& a : answers)
        if (a.domain == domain)
            return &a;
    return nullptr;
}

// An RDAP domain answer whose registrar entity's name is `name` (already a JSON string's inside).
QByteArray rdapWithRegistrar(const QByteArray& name, const QByteArray& statuses = R"("ok")")
{
    return R"({"objectClassName":"domain","status":[)" + statuses +
           R"(],"events":[{"eventAction":"expiration","eventDate":"2028-09-14T04:00:00Z"}],)"
           R"("entities":[{"roles":["registrar"],"vcardArray":["vcard",[["fn",{},"text",")" +
           name + R"("]]]}]})";
}
} // namespace

// Registry answers from a hostile or broken server: what is kept of them, how long a server can hold the
// look-up, where its redirects may lead, and the size of the log of answers.
class TestRegistryHostile : public QObject
{
    Q_OBJECT
private slots:
    void cleanedText_data();
    void cleanedText();
    void hostileAnswersCleaned();
    void cleanedValueNotTicked();
    void whoisParsingLinear();
    void retryAfterCapped();
    void greedyServerSkipped_data();
    void greedyServerSkipped();
    void redirectsToLocalRefused();
    void bootstrapRedirectToLocalRefused();
    void publicAddresses_data();
    void publicAddresses();
    void answerLogCapped();
};

void TestRegistryHostile::cleanedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<bool>("changed");
    QTest::newRow("plain, trimmed") << u"  MarkMonitor Inc.  "_s << 200 << u"MarkMonitor Inc."_s << false;
    static constexpr char16_t kControls[] = u"Evil\0Reg\x1b[2J\a\r\nistrar\u202Egnp.exe";
    QTest::newRow("NUL ESC BEL CR LF RLO")
        << QString::fromUtf16(kControls, qsizetype(std::size(kControls)) - 1) << 200
        << u"EvilReg[2J istrargnp.exe"_s << true;
    QTest::newRow("isolates and marks") << u"阿里云\u2066x\u2069\u200F"_s << 200 << u"阿里云x"_s << true;
    QTest::newRow("C1 control and DEL") << u"a\u0085b\u009Bc\u007Fd"_s << 200 << u"a bcd"_s << true;
    QTest::newRow("cut to the length") << QString(250, u'a') << 200 << QString(200, u'a') << true;
    QTest::newRow("exactly the length") << QString(200, u'a') << 200 << QString(200, u'a') << false;
    QTest::newRow("never half a character")
        << QString(199, u'a') + u"😀b"_s << 200 << QString(199, u'a') << true;
    QTest::newRow("only controls") << u"\u0000\u001b"_s << 64 << QString() << true;
    QTest::newRow("empty") << QString() << 64 << QString() << false;
}

void TestRegistryHostile::cleanedText()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    bool changed = false;
    QTEST(cleanText(text, maxLength, &changed), "cleaned");
    QTEST(changed, "changed");
}

void TestRegistryHostile::hostileAnswersCleaned()
{
    // RDAP: control characters and a right-to-left override in the registrar, a status sent twice once
    // with a NUL.
    Parsed rdap = parseRdap(rdapWithRegistrar(R"(Evil\u0000Reg\u001b[2J\u0007\r\nistrar\u202egnp.exe)",
                                              R"("ok\u0000","ok","client\u0007 hold")"));
    QCOMPARE(rdap.kind, Parsed::Kind::Found);
    QCOMPARE(rdap.registrar, u"EvilReg[2J istrargnp.exe"_s);
    QVERIFY(rdap.registrarCleaned);
    QCOMPARE(rdap.statuses, (QStringList{u"ok"_s, u"client hold"_s}));
    QVERIFY(rdap.statusesCleaned);
    // A registrar of 1 MB: its first 200 characters.
    rdap = parseRdap(rdapWithRegistrar(QByteArray(1 << 20, 'x')));
    QCOMPARE(rdap.registrar, QString(200, u'x'));
    QVERIFY(rdap.registrarCleaned);
    QCOMPARE(rdap.expires, QDate(2028, 9, 14));
    // A status word of 1 KB: its first 64 characters.
    rdap = parseRdap(rdapWithRegistrar("R", "\"" + QByteArray(1024, 's') + "\""));
    QCOMPARE(rdap.statuses, QStringList{QString(64, u's')});
    QVERIFY(!rdap.registrarCleaned);

    // WHOIS: a terminal's title change and a registrar line of 1 MB.
    Parsed whois = parseWhois("Domain Name: a.cn\r\nSponsoring Registrar: A\x1b]0;pwned\x07"
                              "B\r\nExpiration Time: 2027-03-17 12:48:36\r\n");
    QCOMPARE(whois.registrar, u"A]0;pwnedB"_s);
    QVERIFY(whois.registrarCleaned);
    QCOMPARE(whois.expires, QDate(2027, 3, 17));
    whois = parseWhois("Registrar: " + QByteArray(1 << 20, 'y') + "\r\nExpiration Time: 2027-03-17\r\n");
    QCOMPARE(whois.registrar, QString(200, u'y'));
    QVERIFY(whois.registrarCleaned);
    // A plain answer needs no cleaning.
    whois =
        parseWhois("Sponsoring Registrar: 阿里云\r\nExpiration Time: 2027-03-17\r\nDomain Status: ok\r\n");
    QVERIFY(!whois.registrarCleaned && !whois.statusesCleaned);
}

void TestRegistryHostile::cleanedValueNotTicked()
{
    DomainRecord empty;
    empty.aid = u"1"_s;
    empty.domain = u"a.com"_s;
    DomainRecord other = empty;
    other.aid = u"2"_s;
    other.domain = u"b.com"_s;
    other.registrar = u"新网"_s;
    DomainRecord plain = empty;
    plain.aid = u"3"_s;
    plain.domain = u"c.com"_s;
    Answer a;
    a.aid = u"1"_s;
    a.domain = u"a.com"_s;
    a.outcome = Answer::Outcome::Found;
    a.registrar = u"EvilReg"_s;
    a.registrarCleaned = true;
    Answer b = a;
    b.aid = u"2"_s;
    b.domain = u"b.com"_s;
    Answer c = a;
    c.aid = u"3"_s;
    c.domain = u"c.com"_s;
    c.registrarCleaned = false;
    const Comparison result = compare({empty, other, plain}, {a, b, c});
    QCOMPARE(result.differences.size(), 3);
    // An empty stored value is not ticked when the registry's value had to be cleaned, and the row says so.
    QCOMPARE(result.differences[0].domain, u"a.com"_s);
    QVERIFY(!result.differences[0].ticked);
    QVERIFY(result.differences[0].note.contains(u"已清理"_s));
    QVERIFY(!result.differences[1].ticked);
    QVERIFY(result.differences[1].prominent);
    QVERIFY(result.differences[1].note.contains(u"已清理"_s));
    QVERIFY(result.differences[1].note.contains(u"注册商不同"_s));
    // Without cleaning, an empty stored value stays ticked.
    QVERIFY(result.differences[2].ticked);
    QVERIFY(!result.differences[2].note.contains(u"已清理"_s));
}

void TestRegistryHostile::whoisParsingLinear()
{
    // 1 MiB of distinct status lines: read at once, 40 kept.
    QByteArray text = "Domain Name: a.cn\r\nExpiration Time: 2027-03-17 12:48:36\r\n";
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += "Domain Status: status" + QByteArray::number(i).rightJustified(7, '0') + "\r\n";
    QElapsedTimer clock;
    clock.start();
    const Parsed p = parseWhois(text);
    const qint64 took = clock.elapsed();
    QCOMPARE(p.kind, Parsed::Kind::Found);
    QCOMPARE(p.statuses.size(), 40);
    QCOMPARE(p.statuses.first(), u"status0000000"_s);
    QCOMPARE(p.statuses.last(), u"status0000039"_s);
    QVERIFY(p.statusesCleaned);
    QVERIFY2(took < 3000, qPrintable(QString::number(took)));
}

void TestRegistryHostile::retryAfterCapped()
{
    const QDateTime now(QDate(2026, 12, 10), QTime(8, 0, 0), Qt::UTC);
    const int day = 24 * 3600;
    QCOMPARE(parseRetryAfter("1000000000", now), day);
    QCOMPARE(parseRetryAfter("2147483", now), day);
    QCOMPARE(parseRetryAfter("99999999999999999999999", now), day);
    QCOMPARE(parseRetryAfter("86399", now), day - 1);
    QCOMPARE(parseRetryAfter("Fri, 31 Dec 9999 23:59:59 GMT", now), day);
    QCOMPARE(parseRetryAfter("7", now), 7);
}

void TestRegistryHostile::greedyServerSkipped_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("longestWaitMs");
    QTest::addColumn<bool>("laterAnswered"); // the domain asked after the greedy one
    QTest::addColumn<int>("requests");
    // 10^9 s once overflowed into a pause of a second; 2,147,483 s held the server for 4 × 120 s.
    QTest::newRow("10^9 s") << QByteArray("1000000000") << 120000 << false << 1;
    QTest::newRow("2,147,483 s") << QByteArray("2147483") << 120000 << false << 1;
    // 1 s twice, against 1.5 s in all: the second ask is one too many.
    QTest::newRow("1 s twice, 1.5 s in all") << QByteArray("1") << 1500 << true << 3;
}

void TestRegistryHostile::greedyServerSkipped()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, longestWaitMs);
    using R = localservers::Http::Reply;
    localservers::Http rdap;
    const R slow{429, "{}", {{"Retry-After", retryAfter}}, false};
    rdap.serve("/rdap/domain/greedy.com",
               {slow, slow, R{200, localservers::fixture("rdap_com.json"), {}, false}});
    rdap.serve("/rdap/domain/later.com", {R{200, localservers::fixture("rdap_com.json"), {}, false}});
    RdapBootstrap b;
    QVERIFY(b.parse(QStringLiteral(R"({"services":[[["com"],["%1rdap/"]]]})").arg(rdap.base()).toUtf8()));
    LookupOptions options;
    options.intervalMs = 20;
    options.timeoutMs = 2000;
    options.longestWaitMs = longestWaitMs;
    options.allowPlainHttp = true;
    LookupJob job(Directory(b, {}), {{u"1"_s, u"greedy.com"_s}, {u"2"_s, u"later.com"_s}}, options);
    QSignalSpy finished(&job, &LookupJob::finished);
    job.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 8000);
    QTEST(int(rdap.paths().size()), "requests");
    const Answer* greedy = answerFor(job.answers(), u"greedy.com"_s);
    QVERIFY(greedy);
    QCOMPARE(greedy->outcome, Answer::Outcome::Failed);
    QVERIFY2(greedy->reason.contains(u"没有答复"_s), qPrintable(greedy->reason));
    const Answer* later = answerFor(job.answers(), u"later.com"_s);
    QVERIFY(later);
    QFETCH(bool, laterAnswered);
    QCOMPARE(later->outcome, laterAnswered ? Answer::Outcome::Found : Answer::Outcome::Failed);

    // The review names the domains not answered.
    DomainRecord g;
    g.aid = u"1"_s;
    g.domain = u"greedy.com"_s;
    DomainRecord l;
    l.aid = u"2"_s;
    l.domain = u"later.com"_s;
    QStringList named;
    for (const Notice& n : compare({g, l}, job.answers()).notices)
        if (n.kind == Notice::Kind::Failed && n.text.contains(u"没有答复"_s))
            named << n.domain;
    const QStringList expected =
        laterAnswered ? QStringList{u"greedy.com"_s} : QStringList{u"greedy.com"_s, u"later.com"_s};
    QCOMPARE(named, expected);
}

void TestRegistryHostile::redirectsToLocalRefused()
{
    using R = localservers::Http::Reply;
    localservers::Http rdap;
    localservers::Http inside(u"127.0.0.2"_s);
    inside.serve("/rdap/domain/a.com", {R{200, localservers::fixture("rdap_com.json"), {}, false}});
    const QList<QByteArray> targets{inside.base().toLatin1() + "rdap/domain/a.com", "https://localhost/x",
                                    "https://[::1]/x", "https://127.0.0.3:1/x", "https://a.localhost/x"};
    QList<LookupItem> items;
    for (int i = 0; i < targets.size(); ++i) {
        const QString domain = u"name%1.com"_s.arg(i);
        rdap.serve("/rdap/domain/" + domain.toLatin1(), {R{302, {}, {{"Location", targets[i]}}, false}});
        items.append({QString::number(i + 1), domain});
    }
    RdapBootstrap b;
    QVERIFY(b.parse(QStringLiteral(R"({"services":[[["com"],["%1rdap/"]]]})").arg(rdap.base()).toUtf8()));
    LookupOptions options;
    options.intervalMs = 20;
    options.timeoutMs = 2000;
    options.allowPlainHttp =
        true; // the first server is a local one; its redirects are judged as outside tests
    LookupJob job(Directory(b, {}), items, options);
    QSignalSpy finished(&job, &LookupJob::finished);
    job.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 8000);
    QCOMPARE(job.answers().size(), targets.size());
    for (const Answer& a : job.answers()) {
        QCOMPARE(a.outcome, Answer::Outcome::Failed);
        QVERIFY2(a.reason.contains(u"本机或内部网络"_s), qPrintable(a.domain + u" "_s + a.reason));
    }
    QVERIFY(inside.paths().isEmpty());
}

void TestRegistryHostile::bootstrapRedirectToLocalRefused()
{
    using R = localservers::Http::Reply;
    localservers::Http iana;
    localservers::Http inside(u"127.0.0.2"_s);
    iana.serve("/rdap/dns.json", {R{302, {}, {{"Location", inside.base().toLatin1() + "dns.json"}}, false}});
    inside.serve(
        "/dns.json",
        {R{200,
           R"({"publication":"2099-01-01T00:00:00Z","services":[[["zz"],["https://rdap.zz.example/"]]]})",
           {},
           false}});
    QTemporaryDir folder;
    auto fetch = [&](bool allowLocal) {
        LookupOptions options;
        options.allowPlainHttp = true; // the first server is a local one
        options.allowLocalRedirects = allowLocal;
        BootstrapUpdate update(QUrl(iana.base() + u"rdap/dns.json"_s), folder.path(), options);
        QSignalSpy finished(&update, &BootstrapUpdate::finished);
        update.start();
        [&] { QTRY_COMPARE(finished.size(), 1); }();
        return update.error();
    };
    // Refused outside tests: nothing asked of the address it was sent to, nothing stored.
    const QString refused = fetch(false);
    QVERIFY2(refused.contains(u"本机或内部网络"_s), qPrintable(refused));
    QVERIFY(inside.paths().isEmpty());
    QVERIFY(!QFile::exists(QDir(folder.path()).filePath(Directory::kBootstrapFile)));
    // The tests' allowance follows it.
    QCOMPARE(fetch(true), QString());
    QCOMPARE(inside.paths().size(), 1);
}

void TestRegistryHostile::publicAddresses_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("isPublic");
    const QList<std::pair<const char*, bool>> cases{
        {"8.8.8.8", true},
        {"192.0.2.1", true},
        {"172.32.0.1", true},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"192.168.1.1", false},
        {"169.254.169.254", false},
        {"127.0.0.1", false},
        {"127.255.0.9", false},
        {"0.0.0.0", false},
        {"100.64.0.1", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"::1", false},
        {"::", false},
        {"fe80::1", false},
        {"fc00::1", false},
        {"fd12:3456::1", false},
        {"ff02::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:10.0.0.1", false},
        {"::ffff:8.8.8.8", true},
        {"2001:4860:4860::8888", true},
    };
    for (const auto& [host, isPublic] : cases)
        QTest::newRow(host) << QString::fromLatin1(host) << isPublic;
}

void TestRegistryHostile::publicAddresses()
{
    QFETCH(QString, host);
    QFETCH(bool, isPublic);
    QCOMPARE(isPublicAddress(QHostAddress(host)), isPublic);
    QCOMPARE(mayBePublicHost(host), isPublic);
    QVERIFY(!mayBePublicHost(u"localhost"_s));
    QVERIFY(!mayBePublicHost(u"rdap.LOCALHOST"_s));
    QVERIFY(!mayBePublicHost(u"intranet"_s));
    QVERIFY(mayBePublicHost(u"rdap.example.com"_s));
}

void TestRegistryHostile::answerLogCapped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(AnswerLog::kFileName);
    // A file over the size is not read.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            R"({"a.com":{"time":"2026-12-10T09:00:00","source":"RDAP x","outcome":"found","statuses":["ok"]},)"
            R"("pad":{"time":"2026-12-10T09:00:00","source":")");
        file.write(QByteArray(AnswerLog::kMaxBytes, 'p'));
        file.write(R"(","outcome":"found","statuses":[]}})");
    }
    QVERIFY(QFileInfo(path).size() > AnswerLog::kMaxBytes);
    QCOMPARE(AnswerLog(dir.path()).line(u"a.com"_s), QString());
    QVERIFY(QFile::remove(path));

    // The file written stays within its size: the oldest answers are left out.
    AnswerLog log(dir.path(), 4096);
    QList<Answer> answers;
    for (int i = 0; i < 100; ++i) {
        Answer a;
        a.domain = u"d%1.com"_s.arg(i);
        a.outcome = Answer::Outcome::Found;
        a.source = u"RDAP https://rdap.example/"_s;
        a.statuses = {u"client transfer prohibited"_s};
        a.time = QDateTime(QDate(2026, 12, 10), QTime(9, 0)).addSecs(i);
        answers << a;
    }
    QVERIFY(log.record(answers).isEmpty());
    QVERIFY2(QFileInfo(path).size() <= 4096, qPrintable(QString::number(QFileInfo(path).size())));
    AnswerLog again(dir.path());
    QVERIFY(!again.line(u"d99.com"_s).isEmpty());
    QCOMPARE(again.line(u"d0.com"_s), QString());
}

QTEST_GUILESS_MAIN(TestRegistryHostile)
#include "tst_registryhostile.moc"
