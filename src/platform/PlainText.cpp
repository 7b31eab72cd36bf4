#include "PlainText.h"

#include <QStringView>

#include <algorithm>

namespace {

// The controls that open or close a run of another direction: they can turn letters around.
QStringView controlName(char16_t c)
{
    switch (c) {
    case u'\u202A':
        return u"[LRE]";
    case u'\u202B':
        return u"[RLE]";
    case u'\u202C':
        return u"[PDF]";
    case u'\u202D':
        return u"[LRO]";
    case u'\u202E':
        return u"[RLO]";
    case u'\u2066':
        return u"[LRI]";
    case u'\u2067':
        return u"[RLI]";
    case u'\u2068':
        return u"[FSI]";
    case u'\u2069':
        return u"[PDI]";
    default:
        return {};
    }
}

bool isMark(char16_t c)
{
    return c == u'\u200E' || c == u'\u200F' || c == u'\u061C'; // LRM, RLM, ALM
}

} // namespace

bool hasBidiControls(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isMark(u) || !controlName(u).isEmpty())
            return true;
    }
    return false;
}

QString inertBidi(const QString& text)
{
    if (!hasBidiControls(text))
        return text;
    // Already isolated with nothing live inside (shown once before): as it is.
    if (text.size() >= 2 && text.front() == QChar(0x2068) && text.back() == QChar(0x2069) &&
        std::none_of(text.cbegin() + 1, text.cend() - 1,
                     [](QChar c) { return !controlName(c.unicode()).isEmpty(); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    shown.append(QChar(0x2068)); // FSI
    for (const QChar c : text) {
        const QStringView name = controlName(c.unicode());
        if (name.isEmpty())
            shown.append(c);
        else
            shown.append(name);
    }
    shown.append(QChar(0x2069)); // PDI
    return shown;
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString shown = text;
    if (shown.size() > kToolTipLimit) {
        qsizetype cut = kToolTipLimit;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut; // not half a letter
        shown = shown.left(cut) + QStringLiteral("…");
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + inertBidi(shown).toHtmlEscaped() +
           QStringLiteral("</p>");
}
