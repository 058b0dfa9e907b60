/*
 * Describes one tile type: its physics factors, flags, score, sprite and sound. The type is read
 * from and written to the config section TILE_n, with the sprite and sound looked up by name in
 * the loaded tile set. draw_tile turns the type into textured quads in the 3D scene, using
 * tile_faces for the corners.
 */
#include "game/tile_type.h"

#include "core/config/clamped_config_int.h"
#include "core/config/exact_config_float.h"
#include "core/config/finite_config_float.h"
#include "core/datafile/datafile.h"
#include "game/tile_drawing.h"

#include <cstdio>

namespace {

// Config names are cut to fit the record; the lookup still uses the whole
// name, so a tile whose object name is that long keeps its picture. An object
// of another kind than the tile uses counts as missing.
void *load_named_object(const char *section, const char *key, int kind, char *name_field, CWDatafile *tile_set)
{
    // A missing key reads as "null". The comparison ignores case, so "NULL" also means no object.
    const char *name = get_config_string(section, key, "null");
    ustrzcpy(name_field, CTileType::NAME_SIZE, name);
    if (ustricmp(name, "null") == 0 || !tile_set)
        return NULL;
    return tile_set->get_resource_dat(name, kind);
}

void section_name(char *out, size_t size, int n)
{
    // Type 7 uses the section "TILE_7".
    snprintf(out, size, "TILE_%d", n);
}

}  // namespace

CTileType::CTileType()
    : sprite(NULL),
      sample(NULL),
      exit_level(false),
      solid(false),
      bounce_factor(0.9f),
      adx(0.0f),
      ady(0.0f),
      adz(0.0f),
      mdx(1.0f),
      mdy(1.0f),
      mdz(1.0f),
      score(0),
      indispensable(false),
      is_a_prize(false)
{
    // Default names are "NULL", which the loader reads back as no object.
    ustrzcpy(spr_name, NAME_SIZE, "NULL");
    ustrzcpy(sound_name, NAME_SIZE, "NULL");
}

void CTileType::load_from_config(int n, CWDatafile *tile_set)
{
    char section[32];
    section_name(section, sizeof section, n);

    // Each value falls back to its constructor default when the key is absent.
    bounce_factor = get_finite_config_float(section, "bounce_factor", 0.9f);
    adx = get_finite_config_float(section, "adx", 0.0f);
    ady = get_finite_config_float(section, "ady", 0.0f);
    adz = get_finite_config_float(section, "adz", 0.0f);
    mdx = get_finite_config_float(section, "mdx", 1.0f);
    mdy = get_finite_config_float(section, "mdy", 1.0f);
    mdz = get_finite_config_float(section, "mdz", 1.0f);
    exit_level = get_clamped_config_int(section, "exit_level", 0) != 0;
    solid = get_clamped_config_int(section, "solid", 0) != 0;
    indispensable = get_clamped_config_int(section, "indispensable", 0) != 0;
    score = get_clamped_config_int(section, "score", 0);
    // Something the level cannot be left without has to be collectable.
    is_a_prize = get_clamped_config_int(section, "is_a_prize", 0) != 0 || indispensable;

    // The pointers point into the tile set and are not owned by the type.
    sprite = static_cast<BITMAP *>(load_named_object(section, "spr", DAT_BITMAP, spr_name, tile_set));
    sample = static_cast<SAMPLE *>(load_named_object(section, "sound", DAT_SAMPLE, sound_name, tile_set));
}

void CTileType::save_to_config(int n)
{
    char section[32];
    section_name(section, sizeof section, n);

    set_exact_config_float(section, "bounce_factor", bounce_factor);
    set_exact_config_float(section, "adx", adx);
    set_exact_config_float(section, "ady", ady);
    set_exact_config_float(section, "adz", adz);
    set_exact_config_float(section, "mdx", mdx);
    set_exact_config_float(section, "mdy", mdy);
    set_exact_config_float(section, "mdz", mdz);
    set_config_int(section, "exit_level", exit_level ? 1 : 0);
    set_config_int(section, "solid", solid ? 1 : 0);
    set_config_string(section, "spr", spr_name);
    set_config_string(section, "sound", sound_name);
    set_config_int(section, "score", score);
    // Both flags are written. On reloading, a set indispensable forces is_a_prize on whatever was
    // saved.
    set_config_int(section, "is_a_prize", is_a_prize ? 1 : 0);
    set_config_int(section, "indispensable", indispensable ? 1 : 0);
}

void CTileType::draw_tile(BITMAP *bmp, int x, int y, bool editor, int layer)
{
    // A type without a sprite shows only a red cross over its 64-pixel cell in the editor, and
    // nothing in play.
    if (!sprite) {
        if (editor) {
            int red = makecol(255, 0, 0);
            line(bmp, x, y, x + 64, y + 64, red);
            line(bmp, x + 64, y, x, y + 64, red);
        }
        return;
    }

    const int pw = sprite->w;
    const int ph = sprite->h;
    TileFaces faces = tile_faces(x, y, pw, ph, bmp->w, bmp->h, solid, is_a_prize, layer);

    // The texture coordinates follow the corner order of each face, (0,0), (pw,0), (pw,ph),
    // (0,ph).
    const float u[4] = {0.0f, float(pw), float(pw), 0.0f};
    const float v[4] = {0.0f, 0.0f, float(ph), float(ph)};
    for (int f = 0; f < faces.count; f++) {
        V3D_f vertex[4];
        V3D_f *vertices[4];
        for (int i = 0; i < 4; i++) {
            const TileCorner &corner = faces.face[f].corner[i];
            vertex[i].x = corner.x;
            vertex[i].y = corner.y;
            vertex[i].z = corner.z;
            vertex[i].u = u[i];
            vertex[i].v = v[i];
            vertex[i].c = 0;
            vertices[i] = &vertex[i];
        }
        // POLYTYPE_ATEX_MASK maps the sprite affinely and skips its mask-coloured pixels. The
        // quads go into the scene the caller started on bmp.
        scene_polygon3d_f(POLYTYPE_ATEX_MASK, sprite, 4, vertices);
    }
}
