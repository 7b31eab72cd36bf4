#include "Parsers.h"

#include "db/Expiry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <initializer_list>

namespace registry {

namespace {

// The "fn" of an entity's vCard ("vcardArray": ["vcard", [[name, params, type, value], ...]]).
QString vcardName(const QJsonObject& entity)
{
    const QJsonArray vcard = entity.value(QLatin1String("vcardArray")).toArray();
    for (const QJsonValue& property : vcard.at(1).toArray()) {
        const QJsonArray p = property.toArray();
        if (p.at(0).toString().compare(QLatin1String("fn"), Qt::CaseInsensitive) == 0)
            return p.at(3).toString().trimmed();
    }
    return {};
}

bool hasRole(const QJsonObject& entity, const QString& role)
{
    for (const QJsonValue& r : entity.value(QLatin1String("roles")).toArray()) {
        if (r.toString().compare(role, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first entity with the registrar role, depth first through nested entities (at most 8 deep).
QString registrarOf(const QJsonArray& entities, int depth = 0)
{
    if (depth > 8)
        return {};
    for (const QJsonValue& value : entities) {
        const QJsonObject entity = value.toObject();
        if (hasRole(entity, QStringLiteral("registrar"))) {
            const QString name = vcardName(entity);
            if (!name.isEmpty())
                return name;
        }
    }
    for (const QJsonValue& value : entities) {
        const QString nested =
            registrarOf(value.toObject().value(QLatin1String("entities")).toArray(), depth + 1);
        if (!nested.isEmpty())
            return nested;
    }
    return {};
}

Parsed unreadable(const QString& reason)
{
    Parsed p;
    p.kind = Parsed::Kind::Unreadable;
    p.reason = reason;
    return p;
}

bool containsAny(const QString& text, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases) {
        if (text.contains(QLatin1String(phrase), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A key of a WHOIS line, for comparing: lower case, blanks and dashes taken out.
QString keyOf(const QString& key)
{
    QString k = key.toLower();
    k.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char('\t'));
    return k;
}

bool keyIn(const QString& key, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        if (key == QLatin1String(k))
            return true;
    }
    return false;
}

// Bidirectional controls: the Arabic letter mark, the left-to-right and right-to-left marks, the
// embeddings and overrides, the isolates.
bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Characters that break a line, and the tab: each run of them becomes one blank.
bool isBreak(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// The status words kept, each once, at most kMaxStatuses: a set beside the list keeps it linear.
class StatusWords
{
public:
    void add(QStringView raw)
    {
        bool cleaned = false;
        const QString word = cleanText(raw, kMaxStatusLength, &cleaned);
        m_cleaned = m_cleaned || cleaned;
        if (word.isEmpty() || m_seen.contains(word))
            return;
        if (m_words.size() >= kMaxStatuses) {
            m_cleaned = true; // more than are kept
            return;
        }
        m_seen.insert(word);
        m_words << word;
    }
    void into(Parsed& p) const
    {
        p.statuses = m_words;
        p.statusesCleaned = m_cleaned;
    }

private:
    QStringList m_words;
    QSet<QString> m_seen;
    bool m_cleaned = false;
};

} // namespace

QString cleanText(QStringView text, qsizetype maxLength, bool* cleaned)
{
    QString out;
    out.reserve(std::min(text.size(), maxLength + 1));
    bool changed = false;
    bool over = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        QChar kept = c;
        if (isBreak(u)) {
            changed = changed || u != u' ';
            kept = QLatin1Char(' ');
            if (!out.isEmpty() && out.back() == QLatin1Char(' '))
                continue; // a run of them is one blank
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || isBidiControl(u)) {
            changed = true;
            continue;
        }
        if (out.isEmpty() && kept.isSpace())
            continue; // blanks at the start
        out.append(kept);
        if (out.size() > maxLength && !kept.isSpace()) {
            over = true; // the rest is not read
            break;
        }
    }
    if (over || out.trimmed().size() > maxLength) {
        out.truncate(maxLength);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1); // never half a character
        changed = true;
    }
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    if (cleaned)
        *cleaned = changed;
    return out;
}

QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    // yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd at the start, whatever time and zone follow.
    static const QRegularExpression ymd(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:$|[T\\s])"));
    if (const QRegularExpressionMatch m = ymd.match(t); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // 10-Dec-2026, 10-december-2026
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})[- ]([A-Za-z]{3,9})[- ](\\d{4})(?:$|[T\\s])"));
    if (const QRegularExpressionMatch m = dmy.match(t); m.hasMatch()) {
        static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                             "jul", "aug", "sep", "oct", "nov", "dec"};
        const QString month = m.captured(2).left(3).toLower();
        for (int i = 0; i < 12; ++i) {
            if (month == QLatin1String(months[i]))
                return QDate(m.captured(3).toInt(), i + 1, m.captured(1).toInt());
        }
        return {};
    }
    // The forms people write by hand as well (2026年12月10日, 20261210).
    const expiry::Day day = expiry::parse(t);
    return day == expiry::kUnreadable ? QDate() : QDate::fromJulianDay(day);
}

int parseRetryAfter(const QByteArray& header, const QDateTime& now)
{
    const QByteArray h = header.trimmed();
    if (h.isEmpty())
        return -1;
    // A number of seconds: however many digits, never more than the longest pause (before any arithmetic).
    if (std::all_of(h.begin(), h.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 seconds = 0;
        for (const char digit : h) {
            seconds = seconds * 10 + (digit - '0');
            if (seconds >= kLongestRetryAfterSeconds)
                return kLongestRetryAfterSeconds;
        }
        return int(seconds);
    }
    const QDateTime when =
        QLocale::c().toDateTime(QString::fromLatin1(h).replace(QLatin1String(" GMT"), QString()),
                                QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    if (!when.isValid())
        return -1;
    QDateTime utc = when;
    utc.setTimeSpec(Qt::UTC);
    return int(std::clamp<qint64>(now.secsTo(utc), 0, kLongestRetryAfterSeconds));
}

Parsed parseRdap(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull() || !doc.isObject())
        return unreadable(QStringLiteral("答复不是有效的 RDAP 数据"));
    const QJsonObject domain = doc.object();
    if (domain.value(QLatin1String("objectClassName")).toString() != QLatin1String("domain")) {
        // An error object (RFC 9083 §6): its code and title tell what went wrong.
        const int code = domain.value(QLatin1String("errorCode")).toInt();
        if (code == 404) {
            Parsed p;
            p.kind = Parsed::Kind::Free;
            return p;
        }
        return unreadable(code ? QStringLiteral("注册局答复错误 %1").arg(code)
                               : QStringLiteral("答复不是域名的 RDAP 数据"));
    }
    Parsed p;
    p.kind = Parsed::Kind::Found;
    for (const QJsonValue& value : domain.value(QLatin1String("events")).toArray()) {
        const QJsonObject event = value.toObject();
        const QString action = event.value(QLatin1String("eventAction")).toString().toLower();
        const QDate date = parseDate(event.value(QLatin1String("eventDate")).toString());
        if (action == QLatin1String("registration") && !p.registered.isValid())
            p.registered = date;
        else if (action == QLatin1String("expiration") && !p.expires.isValid())
            p.expires = date;
    }
    p.registrar = cleanText(registrarOf(domain.value(QLatin1String("entities")).toArray()),
                            kMaxRegistrarLength, &p.registrarCleaned);
    StatusWords statuses;
    for (const QJsonValue& status : domain.value(QLatin1String("status")).toArray())
        statuses.add(status.toString());
    statuses.into(p);
    return p;
}

Parsed parseWhois(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (containsAny(text, {"Queried interval is too short", "query rate limit exceeded", "quota exceeded",
                           "too many requests", "exceeded the maximum allowable number", "limit exceeded"})) {
        Parsed p;
        p.kind = Parsed::Kind::SlowDown;
        p.reason = QStringLiteral("注册局要求放慢查询");
        return p;
    }
    Parsed p;
    p.kind = Parsed::Kind::Found;
    bool known = false;
    StatusWords statuses;
    for (const QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView line = rawLine.trimmed();
        // Comment lines of some registries.
        if (line.startsWith(QLatin1Char('%')) || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1String(">>>")))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        if (colon > 64)
            continue; // no key is that long
        const QString key = keyOf(line.left(colon).toString());
        const QStringView value = line.mid(colon + 1).trimmed();
        if (value.isEmpty())
            continue;
        if (keyIn(key,
                  {"registrationtime", "creationdate", "createdon", "created", "registrationdate",
                   "registered", "registeredon", "domainregistrationdate", "domainnamecommencementdate"})) {
            known = true;
            if (!p.registered.isValid())
                p.registered = parseDate(value.left(64).toString());
        } else if (keyIn(key, {"expirationtime", "registryexpirydate", "expirydate", "expirationdate",
                               "registrarregistrationexpirationdate", "paidtill", "expireson", "expires",
                               "expire", "domainexpirationdate", "validuntil"})) {
            known = true;
            if (!p.expires.isValid())
                p.expires = parseDate(value.left(64).toString());
        } else if (keyIn(key,
                         {"sponsoringregistrar", "registrar", "registrarname", "registrarorganization"})) {
            known = true;
            if (p.registrar.isEmpty())
                p.registrar = cleanText(value, kMaxRegistrarLength, &p.registrarCleaned);
        } else if (keyIn(key, {"domainstatus", "status", "state"})) {
            known = true;
            // "clientTransferProhibited https://icann.org/epp#clientTransferProhibited": the word alone.
            const qsizetype blank = value.indexOf(QLatin1Char(' '));
            const bool linked = value.contains(QLatin1String("://"));
            statuses.add(linked && blank > 0 ? value.left(blank) : value);
        }
    }
    statuses.into(p);
    const bool hasData = p.registered.isValid() || p.expires.isValid() || !p.registrar.isEmpty();
    if (!hasData &&
        containsAny(text, {"No matching record", "No match for", "NOT FOUND", "No Data Found",
                           "No entries found", "Domain not found", "No Object Found",
                           "is available for registration", "Status: free", "Status: AVAILABLE"})) {
        Parsed free;
        free.kind = Parsed::Kind::Free;
        return free;
    }
    if (!known || !hasData)
        return unreadable(QStringLiteral("无法读取注册局的答复"));
    return p;
}

} // namespace registry
