// Two files written as one: both replaced when both are complete, else neither.
#pragma once
#include <string>  // for std::string

// Writes text[i] to name[i] (i = 0, 1): each first into a temporary file beside it, on the disk (fsync),
// then both renamed into place. A failure (a full disk, a file-size limit) leaves both names as they were
// and no temporary file: false with the name that failed in *failed and the reason in why.
bool write_pair(const std::string name[2], const std::string text[2], std::string *failed, std::string *why);
