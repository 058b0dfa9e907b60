// The datafile wrapper, on a file in place of one of the game's datafiles:
// loaded, every object it holds then used as a game would use it (pictures,
// sprites and text drawn, sounds and tunes read to their ends), and unloaded.
#include "fuzz_support.h"

#include "core/datafile/datafile.h"

#include <allegro.h>

namespace {

unsigned long sum_of(const unsigned char *bytes, long size)
{
    unsigned long sum = 0;
    for (long i = 0; i < size; i++)
        sum += bytes[i];
    return sum;
}

unsigned long use(DATAFILE *objects, BITMAP *canvas)
{
    unsigned long sum = 0;
    for (DATAFILE *object = objects; object->type != DAT_END; object++) {
        switch (object->type) {
        case DAT_FILE:
            sum += use(static_cast<DATAFILE *>(object->dat), canvas);
            break;
        case DAT_BITMAP:
            blit(static_cast<BITMAP *>(object->dat), canvas, 0, 0, -2, 3, 5000, 5000);
            draw_sprite(canvas, static_cast<BITMAP *>(object->dat), 10, -4);
            break;
        case DAT_RLE_SPRITE:
            for (int x : {-3, 4, canvas->w - 5})
                draw_rle_sprite(canvas, static_cast<RLE_SPRITE *>(object->dat), x, 2);
            break;
        case DAT_C_SPRITE:
        case DAT_XC_SPRITE:
            draw_compiled_sprite(canvas, static_cast<COMPILED_SPRITE *>(object->dat), 3, 3);
            break;
        case DAT_FONT:
            for (int x : {-3, 4, canvas->w - 5})
                for (int background : {-1, 0})
                    textout_ex(canvas, static_cast<FONT *>(object->dat), " Az~\xc4\x80\xe2\x98\xba", x, 5,
                               makecol(250, 200, 10), background);
            break;
        case DAT_SAMPLE: {
            SAMPLE *sample = static_cast<SAMPLE *>(object->dat);
            sum += sum_of(static_cast<const unsigned char *>(sample->data),
                          (long)sample->len * (sample->stereo ? 2 : 1) * (sample->bits == 8 ? 1 : 2));
            break;
        }
        case DAT_MIDI: {
            MIDI *tune = static_cast<MIDI *>(object->dat);
            for (int track = 0; track < MIDI_TRACKS; track++)
                sum += sum_of(tune->track[track].data, tune->track[track].len);
            break;
        }
        default:
            sum += sum_of(static_cast<const unsigned char *>(object->dat), object->size);
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_library_headless();
    static const std::string path = input_path("data.dat");
    static BITMAP *canvas = create_bitmap(40, 30);

    write_input(path, data, size);
    CWDatafile datafile;
    if (!datafile.load_datafile(path.c_str())) {
        // Kept from being optimised away, so the sums read every byte.
        volatile unsigned long sum = use(datafile.get_datafile(), canvas);
        (void)sum;
    }
    datafile.unload_all();
    return 0;
}
