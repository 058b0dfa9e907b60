/*
 * Tests CSoundPlayer by installing a recording starter with set_sample_starter, so each play is
 * counted and its arguments captured without a sound driver. SetUp resets the count before each
 * test, and TearDown removes the starter and puts the global volume back to 255 and global playing
 * back on, because those settings are static and are shared by every player.
 */
#include "core/sound_player.h"

#include <gtest/gtest.h>

namespace {

struct StartedSample {
    const SAMPLE *sample;
    int vol, pan, freq, loop;
};

int starts = 0;
StartedSample last_start;
const int RECORDER_VOICE = 7;

// A fixed voice of 7 lets the tests check that play hands back what the starter returned.
int record_start(const SAMPLE *sample, int vol, int pan, int freq, int loop)
{
    starts++;
    last_start = {sample, vol, pan, freq, loop};
    return RECORDER_VOICE;
}

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        starts = 0;
        CSoundPlayer::set_sample_starter(record_start);
    }
    void TearDown() override
    {
        CSoundPlayer::set_sample_starter(nullptr);
        CSoundPlayer::set_global_volume(255);
        CSoundPlayer::set_global_enabled(true);
    }

    // Only its address is passed on; no sound driver is needed.
    SAMPLE sample = {};
    CSoundPlayer player;
};

TEST_F(SoundPlayerTest, VolumeIsScaledByTwoTruncatingDivisions)
{
    struct Case {
        int caller, own, global, expected;
    } cases[] = {
        {300, 255, 255, 300}, {200, 128, 255, 100}, {200, 200, 200, 122},
        {0, 255, 255, 0},     {-10, 255, 255, -10}, {255, 1, 1, 0},
    };
    for (const Case &t : cases) {
        player.set_volume(t.own);
        CSoundPlayer::set_global_volume(t.global);
        // Reset for each case, so ASSERT_EQ(starts, 1) demands exactly one start per play.
        starts = 0;
        EXPECT_EQ(player.play(&sample, t.caller, 64, 1000, 1), RECORDER_VOICE);
        ASSERT_EQ(starts, 1);
        EXPECT_EQ(last_start.vol, t.expected) << t.caller << " at " << t.own << "/" << t.global;
        EXPECT_EQ(last_start.sample, &sample);
        EXPECT_EQ(last_start.pan, 64);
        EXPECT_EQ(last_start.freq, 1000);
        EXPECT_EQ(last_start.loop, 1);
    }
}

TEST_F(SoundPlayerTest, NothingPlaysWithoutSampleVolumeOrSwitch)
{
    EXPECT_EQ(player.play(nullptr, 255, 128, 1000, 0), -1);

    // Each switch is turned back on before the next is tried, so every -1 comes from one cause
    // alone; the final check confirms the starter was never called.
    player.set_volume(0);
    EXPECT_EQ(player.play(&sample, 255, 128, 1000, 0), -1);
    player.set_volume(255);

    CSoundPlayer::set_global_volume(0);
    EXPECT_EQ(player.play(&sample, 255, 128, 1000, 0), -1);
    CSoundPlayer::set_global_volume(255);

    player.set_enabled(false);
    EXPECT_EQ(player.play(&sample, 255, 128, 1000, 0), -1);
    player.set_enabled(true);

    CSoundPlayer::set_global_enabled(false);
    EXPECT_EQ(player.play(&sample, 255, 128, 1000, 0), -1);
    EXPECT_EQ(starts, 0);
}

TEST_F(SoundPlayerTest, SettersKeepVolumesWithinZeroTo255)
{
    EXPECT_TRUE(player.is_enabled());
    EXPECT_EQ(player.get_volume(), 255);
    EXPECT_EQ(CSoundPlayer::get_global_volume(), 255);
    EXPECT_TRUE(CSoundPlayer::is_global_enabled());

    // 256 and -1 lie just outside the range and are ignored, leaving the earlier 100; 0 is then
    // accepted as the lower bound.
    for (int bad : {256, -1}) {
        player.set_volume(100);
        player.set_volume(bad);
        EXPECT_EQ(player.get_volume(), 100) << bad;
        CSoundPlayer::set_global_volume(100);
        CSoundPlayer::set_global_volume(bad);
        EXPECT_EQ(CSoundPlayer::get_global_volume(), 100) << bad;
    }
    player.set_volume(0);
    EXPECT_EQ(player.get_volume(), 0);
    CSoundPlayer::set_global_volume(0);
    EXPECT_EQ(CSoundPlayer::get_global_volume(), 0);

    // The shared settings are shared.
    CSoundPlayer other;
    // Turning global playing off through the class is seen by another instance, while that
    // instance's own switch stays on.
    CSoundPlayer::set_global_enabled(false);
    EXPECT_FALSE(other.is_global_enabled());
    EXPECT_TRUE(other.is_enabled());
}

} // namespace
