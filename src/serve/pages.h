// The two pages the server serves: the start page and the session page (plain HTML and JavaScript).
#pragma once
#include <string>                // for std::string
#include <vector>                // for std::vector
#include "serve/folder.h"        // for FolderEntry

// The start page: the data files, each a link that opens a session, and the upload of one's own file.
std::string start_page(const std::string &token, const std::vector<FolderEntry> &files, int in_use, int most);
// The session page of one data file (source "file=NAME" or "upload=ID", already checked): the window on a
// canvas, the keys the browser keeps as buttons, and the session's files.
std::string session_page(const std::string &token, const std::string &source);
