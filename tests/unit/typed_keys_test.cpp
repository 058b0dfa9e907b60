// The typed keys of the scripted players, after a test put hooks of its own
// in their place.

#include "support/test_support.h"
#include "support/typed_keys.h"

#include <allegro.h>
#include <gtest/gtest.h>

namespace {

int no_key_waits()
{
    return 0;
}

int key_z()
{
    return KEY_Z << 8 | 'z';
}

TEST(TypedKeys, ReachTheGameAgainOnceTheTestsOwnHooksAreDone)
{
    ensure_allegro();
    install_keyboard_hooks(no_key_waits, key_z);
    ASSERT_EQ(readkey(), KEY_Z << 8 | 'z');
    // As a scripted player starts.
    install_typed_keys();
    type_keys_later("Y");
    EXPECT_EQ(readkey(), KEY_Y << 8 | 'y');
}

}  // namespace
