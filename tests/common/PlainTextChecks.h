#pragma once

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe in a scratch folder that tells whether anything opened it for reading. Text that points at it
// (<img src="…">) would freeze a window that reads it; here a writer waits at the other end, so a reader is
// let go at once (it reads nothing) and the test goes on to say that it happened.
class FifoTrap
{
public:
    FifoTrap() : m_path(m_dir.filePath(QStringLiteral("pipe.png")))
    {
        m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
        if (!m_made)
            return;
        // One writer for every open by a reader (a picture may be opened more than once).
        m_writer = std::thread([this] {
            while (!m_ending) {
                const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY);
                if (!m_ending)
                    m_opened = true;
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~FifoTrap()
    {
        if (!m_made)
            return;
        // Lets the writer go (its open waits for a reader); the reader stays open until it has gone.
        m_ending = true;
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    bool ok() const { return m_made; }
    QString path() const { return m_path; }
    // Markup that loads the pipe as a picture, with a heading around it.
    QString markup() const { return QStringLiteral("<h1>big</h1><img src=\"%1\">").arg(m_path); }
    // Whether anything opened the pipe for reading so far.
    bool opened() const { return m_opened; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_ending{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};

// The letters a tool tip shows, as a reader of its markup sees them.
inline QString lettersOf(const QString& toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

// The letters of the tool tip on screen; empty when none shows.
inline QString shownToolTip()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return lettersOf(qobject_cast<QLabel*>(w)->text());
    return {};
}

// Whether a shown text holds a live control that opens a run of another direction: any embedding, override
// or isolate other than one isolate around the whole (FSI first, PDI last).
inline bool liveBidiControl(const QString& shown)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown[i].unicode();
        const bool edge = (i == 0 && c == 0x2068) || (i == shown.size() - 1 && c == 0x2069);
        if (!edge && ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)))
            return true;
    }
    return shown.startsWith(QChar(0x2068)) && !shown.endsWith(QChar(0x2069));
}
