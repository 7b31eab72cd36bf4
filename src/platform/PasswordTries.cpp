#include "PasswordTries.h"

#include "LayoutSettings.h"

#include <QSettings>

#include <algorithm>

namespace {
std::function<QDateTime()> g_clock;

QDateTime now()
{
    return g_clock ? g_clock() : QDateTime::currentDateTimeUtc();
}

const QString kCount = QStringLiteral("passwordTries/wrong");
const QString kUntil = QStringLiteral("passwordTries/notBefore");

QSettings settings()
{
    return QSettings(LayoutSettings::filePath(), QSettings::IniFormat);
}
} // namespace

namespace passwordtries {

int waitAfter(int wrongTries)
{
    if (wrongTries < kFreeTries)
        return 0;
    const int doublings = std::min(wrongTries - kFreeTries, 5); // 2^5 = 32 is past the longest wait
    return std::min(1 << doublings, kLongestWaitSeconds);
}

int secondsToWait()
{
    const QDateTime until = QDateTime::fromString(settings().value(kUntil).toString(), Qt::ISODate);
    if (!until.isValid())
        return 0;
    const qint64 ms = now().msecsTo(until);
    // A clock set back cannot make the wait longer than the longest.
    return ms <= 0 ? 0 : int(std::min<qint64>((ms + 999) / 1000, kLongestWaitSeconds));
}

int wrong()
{
    QSettings s = settings();
    const int count = std::max(0, s.value(kCount).toInt()) + 1;
    const int wait = waitAfter(count);
    s.setValue(kCount, count);
    if (wait > 0)
        s.setValue(kUntil, now().addSecs(wait).toUTC().toString(Qt::ISODateWithMs));
    else
        s.remove(kUntil);
    s.sync();
    return wait;
}

void right()
{
    QSettings s = settings();
    s.remove(kCount);
    s.remove(kUntil);
    s.sync();
}

void setClockForTests(std::function<QDateTime()> clock)
{
    g_clock = std::move(clock);
}

} // namespace passwordtries
