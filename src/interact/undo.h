// Undo and redo of changes to the signs and F(000).
#pragma once

// Forgets the history and takes the table as it is now as the state nothing can be undone past.
void undo_reset();
// Records the table after a change described by what (e.g. "CLEAR"); nothing when the signs and
// F(000) are as they were. Drops the changes that could have been redone, and the oldest when full.
void undo_record(const char *what);
// U: back to the state before the last change; Y: forward again. Each shows what it undid or redid,
// redraws the circles and recomputes the map.
void undo();
void redo();
