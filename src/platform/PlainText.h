#pragma once

#include <QString>

// Text from the file, a sheet or the network shown as what it is, never as markup.
namespace plaintext {

// A tooltip that shows text exactly as it is. Qt takes a tooltip that looks like markup for markup (and
// loads the pictures it names): this one is always markup whose content is the text, escaped, its blanks
// and line breaks kept. Empty for an empty text (no tooltip).
QString toolTip(const QString& text);

} // namespace plaintext
