#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Wrong start-up passwords slow the next try down, in the window and on the command line alike: after the
// third wrong try in a row each further try waits 1, 2, 4, … seconds, at most 30. The count and the time
// before which no try is checked are kept in the user's settings, so that starting the program again (a
// script trying one password per run) does not start the count afresh. A right password clears them.
// Knows nothing of widgets.
namespace passwordtries {

inline constexpr int kFreeTries = 3; // wrong tries in a row that cost no wait
inline constexpr int kLongestWaitSeconds = 30;

// Seconds before the next try may be checked; 0 at once.
int secondsToWait();
// The wait that follows the given number of wrong tries in a row.
int waitAfter(int wrongTries);
// A try was wrong: the count grows and the next try waits. Returns the seconds it waits.
int wrong();
// The password was right: the count starts again.
void right();

// --- test seam --- The clock (the system's when empty).
void setClockForTests(std::function<QDateTime()> clock);

} // namespace passwordtries
