#pragma once

#include <allegro.h>

// The start screen with the studio's logo and its jingle, about four seconds.
void show_maker_logo();
// The closing screen: one of five pictures with the closing text under it,
// five seconds. Neither screen reads input; both leave the screen cleared.
void show_closing_text();

// Draws the closing text line by line on `bmp`, centred across, the first line's
// top at `top`, in black; only plain ASCII from 11 to 127 shows, lines end at
// line feeds and are cut at 1023 characters.
void draw_closing_text(BITMAP *bmp, const char *text, long size, int top);
