#pragma once

#include <QString>

// Text that comes from the file, a sheet or the network is shown as the letters it holds, never as markup
// and never with a direction of its own that spills over or turns letters around.

// The text as a tool tip: Qt takes a tool tip that looks like markup as rich text (an <img> would be read,
// from a pipe or a huge file, while the window waits), so the text goes escaped, its lines and blanks
// kept (white-space: pre-wrap), its direction controls inert (inertBidi), cut after kToolTipLimit
// characters. Empty for an empty text (no tool tip).
QString plainToolTip(const QString& text);
inline constexpr int kToolTipLimit = 4000;

// Whether the text holds a control of writing direction (embeddings, overrides, isolates, their ends, and
// the marks LRM, RLM and ALM).
bool hasBidiControls(const QString& text);

// The text as a view shows it: a text without direction controls as it is; otherwise every embedding,
// override and isolate control shown as its name in brackets ("rtl[RLO]gnp.exe.com"), so that it is seen
// and turns nothing around, and the whole isolated (FSI … PDI) so that the marks left act only inside it.
// A text shown so already stays as it is.
QString inertBidi(const QString& text);
