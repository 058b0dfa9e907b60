/*
 * Lets the player pick a full campaign or a single level from the levels folder beside the
 * executable, then starts it. The first menu chooses the kind, which fixes the file pattern: .fmp
 * for a campaign, .map for a level. The second menu lists the matching files. The chosen name is
 * joined to the folder into a path, and start_game sets lives and score before handing that path
 * to the game kernel. Any path that would not fit MENU_PATH_SIZE ends the selection without a
 * game.
 */
#include "frontend/game_menu.h"

namespace {

enum GameKind { CAMPAIGN, SINGLE_LEVEL };

const int CAMPAIGN_LIVES = 7;
const int SINGLE_LEVEL_LIVES = 3;

} // namespace

// Formats one string, or two when b is given, into out, which holds MENU_PATH_SIZE bytes. Returns
// false when formatting failed or the result was cut.
bool format_path(char *out, const char *format, const char *a, const char *b)
{
    int length = b ? uszprintf(out, MENU_PATH_SIZE, format, a, b) : uszprintf(out, MENU_PATH_SIZE, format, a);
    // The library counts characters, not bytes: a name with multi-byte
    // characters can be cut while its count still looks short enough, so
    // what was written is counted again.
    return length >= 0 && ustrlen(out) == length;
}

// Fills out with the executable's folder followed by "levels", using the platform's path
// separators, and returns out.
char *levels_folder(char *out)
{
    get_executable_name(out, MENU_PATH_SIZE);
    replace_filename(out, out, "", MENU_PATH_SIZE);
    append_filename(out, out, "levels", MENU_PATH_SIZE);
    fix_filename_slashes(out);
    return out;
}

// Returns the bare names, without the folder, of the files that match the wildcard pattern. The
// list is empty when nothing matches.
std::vector<std::string> list_level_files(const char *pattern)
{
    std::vector<std::string> names;
    struct al_ffblk found;
    // FA_ARCH alone: folders, read-only, hidden and system files are left out.
    for (int status = al_findfirst(pattern, &found, FA_ARCH); status == 0; status = al_findnext(&found))
        names.push_back(found.name);
    al_findclose(&found);
    return names;
}

void CGameMenu::do_file_level_selector()
{
    CQMenu menu;
    trace_log.add("CGameMenu::do_file_level_selector() started\n");
    load_player_configuration(menu);

    style_menu(menu, "MENU_FONT_BIG", 320, 25);
    menu.clear_items();
    menu.add_item("Full campaign");
    menu.add_item("Single level");
    menu.add_item("< Cancel and return >");

    char folder[MENU_PATH_SIZE];
    levels_folder(folder);
    trace_log.add("--> \t Level path == %s", folder);

    char pattern[MENU_PATH_SIZE];
    GameKind kind;
    // Items 0 and 1 are the two kinds. Cancel, or any other index, leaves with no game.
    switch (menu.do_the_menu(0)) {
    case 0:
        kind = CAMPAIGN;
        if (!format_path(pattern, "%s/*.fmp", folder))
            return;
        break;
    case 1:
        kind = SINGLE_LEVEL;
        if (!format_path(pattern, "%s/*.map", folder))
            return;
        break;
    default:
        return;
    }
    // The pattern is rebuilt with "/", so the separators are fixed again here.
    fix_filename_slashes(pattern);

    style_menu(menu, "MENU_FONT_MEDIUM", 320, 5);
    menu.clear_items();
    for (const std::string &name : list_level_files(pattern))
        menu.add_item(name);

    // With no files, a lone error item is shown, and confirming it returns to the caller.
    if (menu.item_count() == 0) {
        menu.add_item("ERROR: NO FILE AVAILABLE!");
        menu.do_the_menu(0);
        return;
    }
    menu.add_item("< Cancel and return >");
    int chosen = menu.do_the_menu(0);
    // Cancel is always the last item added, so its index is the count minus one.
    if (chosen == menu.item_count() - 1)
        return;

    char path[MENU_PATH_SIZE];
    if (!format_path(path, "%s/%s", folder, menu.get_item_text(chosen).c_str())) {
        trace_log.add("CGameMenu::do_file_level_selector()\n\tPath too long, game not started\n");
        return;
    }
    fix_filename_slashes(path);
    start_game(kind == CAMPAIGN, path);
}

void CGameMenu::start_game(bool campaign, const char *path)
{
    CBall &ball = game_kernel.ball;
    // The saved configuration is reloaded, so the ball steers with the devices the player chose.
    load_player_configuration(ball.controller);
    // During play, text drawn without a background of its own gets black behind it.
    set_text_mode(makecol(0, 0, 0));

    // Won, lost or given up: the player goes back to the main menu all the same.
    trace_log.add(campaign ? "CGameMenu::do_file_level_selector()\n\tStarting campaign game\n"
                           : "CGameMenu::do_file_level_selector()\n\tStarting single level game\n");
    // A campaign starts with 7 lives and a single level with 3. Score and stats restart in both
    // cases.
    ball.lives = campaign ? CAMPAIGN_LIVES : SINGLE_LEVEL_LIVES;
    ball.score = 0;
    game_kernel.stats.reset();
    if (campaign)
        game_kernel.play_a_full_campaign(path);
    else
        game_kernel.play_a_single_level(path);
    trace_log.add(campaign ? "CGameMenu::do_file_level_selector()\n\tEnd of campaign game\n"
                           : "CGameMenu::do_file_level_selector()\n\tEnd of single level game\n");
}
