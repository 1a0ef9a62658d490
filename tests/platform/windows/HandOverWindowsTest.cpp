// The host's hand-over on Windows: WM_COPYDATA to the window of class
// TTrevantForm, the device number in dwData and the records at lpData.
#include "platform/HandOverBlock.h"
#include "platform/HandOverClient.h"
#include "tests/support/windows/HostWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using testing_support::HostWindow;

namespace {

// Each record's values differ from its neighbours' by 1e-4, so swapped or repeated records would
// show up in a byte comparison. A count of 0 gives an empty block.
std::vector<unsigned char> records(int count)
{
    std::vector<unsigned char> block(static_cast<std::size_t>(count) * platform::HandOverRecordSize);
    for (int i = 0; i < count; ++i)
        platform::writeHandOverRecord(block.data() + static_cast<std::size_t>(i) * platform::HandOverRecordSize,
                                      {37.6 + i * 1e-4, 55.75 - i * 1e-4});
    return block;
}

} // namespace

TEST(HandOverWindows, TheWindowGetsTheDeviceNumberAndTheBlockAsSent)
{
    // The window has to exist before the first send and outlive the last one; 0 is the answer it
    // gives to each message.
    HostWindow window(0);
    ASSERT_TRUE(window.created());
    // Fifty records fill 1000 bytes, so a record takes 20, and 1013 bytes are 50 records and 13
    // bytes of another.
    const struct {
        std::uint32_t device;
        std::vector<unsigned char> block;
    } cases[] = {
        {17, records(50)},                                   // 1000 bytes
        {0x80000000u, records(3)},                           // shown negative by the window
        {0xFFFFFFFFu, {}},                                   // a block of no records
        {5, std::vector<unsigned char>(1013, 0xA5)},         // a partial record at the end, sent as it is
    };
    for (const auto& c : cases) {
        const platform::SendResult sent = platform::handOverToWindow(c.device, c.block);
        EXPECT_EQ(sent.status, platform::SendResult::Status::Delivered) << sent.error;
        EXPECT_EQ(sent.result, 0u);
    }
    const auto got = window.messages();
    // The loop below indexes the cases by message number, so a lost or extra message must end the
    // test here.
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].dwData, cases[i].device) << "message " << i;
        EXPECT_EQ(got[i].block, cases[i].block) << "message " << i;
    }
}

TEST(HandOverWindows, TheWindowsAnswerComesBack)
{
    // A nonzero answer can't be mistaken for a result that was merely left at zero.
    HostWindow window(7);
    ASSERT_TRUE(window.created());
    const platform::SendResult sent = platform::handOverToWindow(1, records(1));
    ASSERT_EQ(sent.status, platform::SendResult::Status::Delivered) << sent.error;
    EXPECT_EQ(sent.result, 7u);
}

TEST(HandOverWindows, NoWindowAndAWindowTooSlowAreTold)
{
    {
        // Relies on no window of that class being open, so this send comes before the slow window
        // is created.
        const platform::SendResult sent = platform::handOverToWindow(1, records(1));
        EXPECT_EQ(sent.status, platform::SendResult::Status::NoWindow) << sent.error;
    }
    // The window takes 1500 ms to answer and the sender waits only 200 ms, so the wait runs out
    // with a wide margin. A window that was found but didn't answer in time must be told apart
    // from one that isn't there.
    HostWindow slow(0, std::chrono::milliseconds(1500));
    ASSERT_TRUE(slow.created());
    const platform::SendResult sent = platform::handOverToWindow(1, records(1), std::chrono::milliseconds(200));
    EXPECT_EQ(sent.status, platform::SendResult::Status::NotAccepted) << sent.error;
}
