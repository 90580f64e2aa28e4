// The header band at the top of the map panel: the status line, the figures line and the read-out, each
// beginning a row of its own, on a background of their own above the map's drawing box.
#pragma once

constexpr int HEADER_FIELDS = 8;        // fields of one line at most
constexpr int HEADER_FIELD_SIZE = 48;   // bytes of one field, NUL included

// One line of the band as fields: a row breaks between fields, never inside one.
struct HeaderLine {
  char fields[HEADER_FIELDS][HEADER_FIELD_SIZE];
  int count = 0;  // fields in use
  int gap = 1;    // blanks between two fields on a row
  void add(const char *text);
};

// The fields joined with their gaps into buf (cut at size).
void join_fields(const HeaderLine &line, char *buf, int size);

// Rows of text the band holds at the current layout: as many as the longest status, figures and
// read-out lines take at the panel's width, so that the map's box stays put whatever they say.
int header_rows();

// Draws the band anew from the state: the panel's title and the time of the map at the right of the
// first two rows where the panel is wide enough, the status line, the figures of the map and the
// read-out (the reflection identified, else |E| of the one clicked last).
void draw_header();
