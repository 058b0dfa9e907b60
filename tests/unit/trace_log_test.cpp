#include "core/raise_error.h"
#include "core/trace_log.h"

#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override { trace_disabled = true; }

    std::string trace_text() { return read_file(dir + "/tracelog.txt"); }

    CurrentDirGuard back;
    std::string dir;
    CTraceLog log;
};

TEST_F(TraceLogTest, DisabledTouchesNoFile)
{
    trace_disabled = true;
    log.add("one %d", 1);
    log.add(std::string("two"));
    log.reset();
    EXPECT_FALSE(file_exists(dir + "/tracelog.txt"));
}

TEST_F(TraceLogTest, AppendsOneLinePerEntryAcrossLogObjects)
{
    write_file(dir + "/tracelog.txt", "earlier run\n");
    trace_disabled = false;
    log.add("CMain()::start()");
    CTraceLog other;
    other.add("\t%s %3d", "step", 7);
    other.add(std::string("100% done"));
    EXPECT_EQ(trace_text(), "earlier run\nCMain()::start()\n\tstep   7\n100% done\n");
}

TEST_F(TraceLogTest, LongTextsAreCutAt4095Characters)
{
    trace_disabled = false;
    std::string long_text(5000, 'x');
    log.add("%s", long_text.c_str());
    EXPECT_EQ(trace_text(), std::string(4095, 'x') + "\n");
}

TEST_F(TraceLogTest, ResetEmptiesTheFileOnlyWhileTracing)
{
    write_file(dir + "/tracelog.txt", "old\n");
    trace_disabled = true;
    log.reset();
    EXPECT_EQ(trace_text(), "old\n");
    trace_disabled = false;
    log.reset();
    EXPECT_TRUE(file_exists(dir + "/tracelog.txt"));
    EXPECT_EQ(trace_text(), "");
}

TEST(RaiseErrorDeathTest, ShowsTheMessageWithALineEndAndExitsMinusOne)
{
    ensure_allegro();
    EXPECT_EXIT(raise_error("CGameKernel::init()\nERROR: %s %d", "unable to create", 42),
                ::testing::ExitedWithCode(255), "CGameKernel::init\\(\\)\nERROR: unable to create 42\n");
}

// The xmessage stand-in keeps the message it is handed, byte for byte, in a
// file of the test's own. The death test runs the test's body again in a
// child, which inherits the file's name from here; the name goes with the test.
class RecordedMessage {
public:
    RecordedMessage()
    {
        if (!getenv("XMESSAGE_RECORD"))
            setenv("XMESSAGE_RECORD", (make_temp_dir() + "/message").c_str(), 1);
        path = getenv("XMESSAGE_RECORD");
    }
    ~RecordedMessage() { unsetenv("XMESSAGE_RECORD"); }
    RecordedMessage(const RecordedMessage &) = delete;
    RecordedMessage &operator=(const RecordedMessage &) = delete;

    std::string text() const { return read_file(path); }

private:
    std::string path;
};

TEST(RaiseErrorDeathTest, AMessageEndingInALineEndGoesOutWithOneMore)
{
    ensure_allegro();
    RecordedMessage record;

    // The library's message box adds a line end only where none ends the
    // text, so a message that ends in one shows whether the report added its own.
    EXPECT_EXIT(raise_error("%s at %d x %d\n", "no mode", 640, 480), ::testing::ExitedWithCode(255), "no mode");
    EXPECT_EQ(record.text(), "no mode at 640 x 480\n\n");
}

TEST(RaiseErrorDeathTest, CutsAnOverlongMessageToItsBuffer)
{
    ensure_allegro();
    std::string huge = "START" + std::string(10000, 'y') + "END";
    EXPECT_EXIT(raise_error("%s", huge.c_str()), ::testing::ExitedWithCode(255),
                ::testing::AllOf(::testing::HasSubstr("STARTyyyy"), ::testing::Not(::testing::HasSubstr("END"))));
}

}  // namespace
