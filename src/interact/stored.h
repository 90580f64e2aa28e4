// The twelve stored sign combinations on F1 .. F12.
#pragma once

// Press of function key n (1..12) from the event loop: store once, restore afterwards.
void function_key(int n);
// Copies the table into slot n (1..12), shows the message and marks the slot filled.
void store_combination(int n);
