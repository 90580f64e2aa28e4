// Stored combinations (placeholder until the real implementation lands).
#include "interact/stored.h"
void function_key(int) {}
void store_combination(int) {}
