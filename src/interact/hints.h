// Sign hints: the Sigma-2 pairs of the reflection under the cursor and Cochran's probability of its sign.
#pragma once

// T: turns the hints on (showing those of the reflection under the cursor) or off.
void toggle_hints();
// At a poll point while the hints are on: shows the hints of the reflection under the cursor when
// it is not the one shown last.
void follow_hints();
// Shows the hints of record r in the message area.
void show_hints(int r);
