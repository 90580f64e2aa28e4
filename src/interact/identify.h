// Identifying a reflection without signing it: by resting the cursor on its circle, or by key I.
#pragma once

// At every idle poll of the event loop: after the cursor has rested a moment on a circle, shows
// what it is and outlines its symmetry set; when the cursor leaves that circle, clears it again.
void identify_idle();
// Key I: identifies the reflection under the cursor at once.
void identify_key();
// Takes the outline away before a press acts; the cursor must move before it identifies again.
void identify_clear();
