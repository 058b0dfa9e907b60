#pragma once

// The start screen with the studio's logo, and the closing screen.
void show_maker_logo();
void show_closing_text();
