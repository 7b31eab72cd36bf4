#include "Dialogs.h"

#include "LongWork.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QScreen>
#include <QTranslator>

namespace {
bool g_testMode = false;
QQueue<MessageBox::Button> g_answers;
QList<MessageBox::Shown> g_shown;
QQueue<QString> g_fileAnswers;
QQueue<QString> g_saveAnswers;
QString g_lastProposed;
int g_fileOpened = 0;
std::function<void(const MessageBox::Shown&)> g_shownHook;
QString g_lastTitle;
QString g_lastFilter;

const QString kAppTitle = QStringLiteral("岚枢");

// The words of the button for a message box's details.
class DetailWords : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (qstrcmp(context, "QMessageBox") != 0)
            return {};
        if (qstrcmp(sourceText, "Show Details...") == 0)
            return QStringLiteral("显示详细信息");
        if (qstrcmp(sourceText, "Hide Details...") == 0)
            return QStringLiteral("隐藏详细信息");
        return {};
    }
};
} // namespace

MessageBox::Button MessageBox::show(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                                    int buttons, Button defaultButton)
{
    return show(parent, icon, caption, text, buttons, defaultButton, Extra{});
}

MessageBox::Button MessageBox::show(QWidget* parent, Icon icon, const QString& caption, const QString& text,
                                    int buttons, Button defaultButton, const Extra& extra)
{
    // A window of long work would stay over the box and take its clicks.
    LongWork::hideWindows();
    if (g_testMode) {
        QStringList texts;
        for (const auto& [button, buttonText] : extra.buttonTexts)
            texts << buttonText;
        g_shown.append({icon, caption, text, buttons, extra.details, texts});
        if (g_shownHook)
            g_shownHook(g_shown.last());
        return g_answers.isEmpty() ? defaultButton : g_answers.dequeue();
    }
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    prepare(box, icon, caption, text, buttons, defaultButton, extra);
    const int r = box.exec();
    return r == QMessageBox::Ok ? Ok : r == QMessageBox::Yes ? Yes : r == QMessageBox::No ? No : Cancel;
}

void MessageBox::prepare(QMessageBox& box, Icon icon, const QString& caption, const QString& text,
                         int buttons, Button defaultButton, const Extra& extra)
{
    // The box's own button for the details, named in the program's words (it is named again at every
    // click, through the translations). Put in before any button is named: putting in a translation
    // names every box's standard buttons afresh.
    static QTranslator* words = [] {
        auto* t = new DetailWords(qApp);
        QCoreApplication::installTranslator(t);
        return t;
    }();
    (void)words;
    // The windows get the news of the new translation as posted events: now, not once the box is shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    static const QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                               QMessageBox::Warning, QMessageBox::Critical,
                                               QMessageBox::Question};
    box.setIcon(kIcons[icon]);
    box.setStandardButtons(QMessageBox::StandardButtons(buttons));
    box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    if (buttons & Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    // The standard button texts stay as the box draws them: "OK" and "Cancel".
    if (auto* b = box.button(QMessageBox::Ok))
        b->setText(QStringLiteral("OK"));
    if (auto* b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Cancel"));
    for (const auto& [button, buttonText] : extra.buttonTexts) {
        if (auto* b = box.button(QMessageBox::StandardButton(button)))
            b->setText(buttonText);
    }
    if (!extra.details.isEmpty())
        box.setDetailedText(extra.details);
}

MessageBox::Button MessageBox::showLong(QWidget* parent, Icon icon, const QString& caption,
                                        const QString& text, int buttons, Button defaultButton, Extra extra)
{
    // The first paragraph, at most a few lines of a reasonable length, in the box; all of it behind the
    // details.
    const int kLines = 6;
    const int kChars = 400;
    QString shown = text.section(QStringLiteral("\n\n"), 0, 0);
    QStringList lines = shown.split(QLatin1Char('\n'));
    if (lines.size() > kLines)
        lines = lines.mid(0, kLines) << QStringLiteral("……");
    shown = lines.join(QLatin1Char('\n'));
    if (shown.size() > kChars)
        shown = shown.left(kChars) + QStringLiteral("……");
    if (shown != text && extra.details.isEmpty())
        extra.details = text;
    return show(parent, icon, caption, shown, buttons, defaultButton, extra);
}

void MessageBox::information(QWidget* parent, const QString& text)
{
    show(parent, Information, QStringLiteral("Information"), text, Ok);
}

QString MessageBox::appErrorText(const QString& errorText)
{
    if (!errorText.isEmpty() && errorText.back() > QLatin1Char('.'))
        return errorText + QLatin1Char('.');
    return errorText;
}

void MessageBox::appError(QWidget* parent, const QString& errorText)
{
    show(parent, Critical, kAppTitle, appErrorText(errorText), Ok);
}

void MessageBox::setTestMode(bool on)
{
    g_testMode = on;
    g_answers.clear();
    g_fileAnswers.clear();
    g_saveAnswers.clear();
    g_shown.clear();
}

bool MessageBox::isTestMode()
{
    return g_testMode;
}

void MessageBox::setNextAnswer(Button answer)
{
    g_answers.enqueue(answer);
}
QList<MessageBox::Shown> MessageBox::shown()
{
    return g_shown;
}
QList<MessageBox::Shown> MessageBox::takeShown()
{
    return std::exchange(g_shown, {});
}
void MessageBox::clearShown()
{
    g_shown.clear();
}
void MessageBox::setShownHook(std::function<void(const Shown&)> hook)
{
    g_shownHook = std::move(hook);
}

QString FileDialog::getOpenFileName(QWidget* parent, const QString& title, const QString& dir,
                                    const QString& filter)
{
    ++g_fileOpened;
    g_lastTitle = title;
    g_lastFilter = filter;
    if (!g_fileAnswers.isEmpty())
        return g_fileAnswers.dequeue();
    if (g_testMode)
        return {};
    // The filter's patterns stay out of sight: the entry reads by its name alone.
    return QFileDialog::getOpenFileName(parent, title, dir, filter, nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

QString FileDialog::getSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                    const QString& filter)
{
    ++g_fileOpened;
    g_lastTitle = title;
    g_lastFilter = filter;
    g_lastProposed = proposed;
    if (!g_saveAnswers.isEmpty())
        return g_saveAnswers.dequeue();
    if (g_testMode)
        return {};
    return QFileDialog::getSaveFileName(parent, title, proposed, filter, nullptr,
                                        QFileDialog::HideNameFilterDetails);
}

void FileDialog::setNextOpenFileName(const QString& path)
{
    g_fileAnswers.enqueue(path);
}
void FileDialog::setNextSaveFileName(const QString& path)
{
    g_saveAnswers.enqueue(path);
}
QString FileDialog::lastProposed()
{
    return g_lastProposed;
}
int FileDialog::openedCount()
{
    return g_fileOpened;
}
QString FileDialog::lastTitle()
{
    return g_lastTitle;
}
QString FileDialog::lastFilter()
{
    return g_lastFilter;
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void centreOnDesktop(QWidget* window)
{
    if (const QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}
