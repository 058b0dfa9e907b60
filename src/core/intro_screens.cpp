#include "core/intro_screens.h"

// Stand-ins until the start and closing screens are built: they return at once.
void show_maker_logo() {}
void show_closing_text() {}
