// The twelve stored sign combinations on F1 .. F12.
#pragma once

// Press of function key n (1..12) from the event loop: store once, restore afterwards.
void function_key(int n);
// Shift with function key n: stores into slot n whether it is filled or not, once per press.
void replace_combination(int n);
// Copies the table into slot n (1..12), shows the message, marks the slot filled and keeps the
// combinations in the keys file.
void store_combination(int n);
// True when slot n (1..12) holds a combination.
bool slot_filled(int n);
// Copies the table into slot n and marks it filled, without a message.
void fill_slot(int n);
