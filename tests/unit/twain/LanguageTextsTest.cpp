// The language file: padded keys, every value written back, copies put in place and switched.

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "TempDir.h"
#include "platform/ProfileFile.h"
#include "protocol/Packet.h"
#include "twain/LanguageTexts.h"
#include "twain/SendQueue.h"

namespace deskmate::twain {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

const SourceModel kV8{"V8",        "V8Img.bmp", "V-8",      "V-8 Series TWAIN Driver Ver.1.00",
                      "V-8 TWAIN", "V8",        "V8Tw.ini", true};

// Keys shorter than twenty characters get underscores up to twenty, longer ones keep their first
// twenty, and a key of exactly twenty is unchanged; for example, the 16-character
// "MsgStatusStandby" gains four underscores.
TEST(LanguageTexts, KeysArePaddedToTwentyCharactersOrCut) {
    EXPECT_EQ(PadLanguageKey("MsgStatusStandby"), "MsgStatusStandby____");
    EXPECT_EQ(PadLanguageKey("AKeyLongerThanTwentyCharacters"), "AKeyLongerThanTwenty");
    EXPECT_EQ(PadLanguageKey("ExactlyTwentyChars12"), "ExactlyTwentyChars12");
}

// Load reads the padded keys present in the file and writes each missing key back with its
// default. A state with no text gives a null pointer rather than an empty string.
TEST(LanguageTexts, ReadsWhatIsThereAndWritesEveryMissingKeyWithItsDefault) {
    testing::TempDir dir;
    const auto file = dir / "V8Tw.ini";
    // The unpadded "MsgErrorFL" line shows that only the padded form of a key is looked up.
    WriteBytes(file, "[Messages]\nMsgErrorFL__________=Stick full\nMsgErrorFL=unpadded\n");
    LanguageTexts texts(kV8);
    texts.Load(file);
    // Error code 7 is shown through the MsgErrorFL key.
    EXPECT_EQ(texts.ErrorText(7), "Stick full");
    EXPECT_EQ(*texts.StateText(16), "Acquiring image from V-8...");
    EXPECT_EQ(texts.StateText(0), nullptr);
    EXPECT_EQ(texts.Text("MsgReceiveBadPkt"), "Receive bad packet from V-8 devive !");

    // A fresh ProfileFile on the same path sees what Load wrote back, not what the LanguageTexts
    // object holds.
    platform::ProfileFile written(file);
    // The dialog title default is taken from the source model, which is why kV8's driver name
    // appears here.
    EXPECT_EQ(written.ReadString("MainDialog", "DialogTitle_________", ""),
              "V-8 Series TWAIN Driver Ver.1.00");
    EXPECT_EQ(written.ReadString("Messages", "MsgIplError_________", ""),
              "The lumaslate unit is in firmware-update mode.");
    // The font colour default is written as three comma-separated numbers.
    EXPECT_EQ(written.ReadString("FontInfo", "StatusLblFontColor__", ""), "120,120,120");
    // The V-8 has no security, header/footer or special-operation states.
    EXPECT_FALSE(written.HasKey("Messages", "MsgStatusSecurity___"));
    EXPECT_FALSE(written.HasKey("Messages", "MsgStatusIpl________"));
}

// A 1500-byte value is cut to kLanguageValueBytes when read. Writing the missing keys back must
// still leave the original long line intact at the start of the file.
TEST(LanguageTexts, LongValuesShowCutButStayWholeInTheFile) {
    testing::TempDir dir;
    const auto file = dir / "V8Tw.ini";
    const std::string longText(1500, 'x');
    const std::string original = "[Messages]\nMsgComplete_________=" + longText + "\n";
    WriteBytes(file, original);
    LanguageTexts texts(kV8);
    texts.Load(file);
    EXPECT_EQ(texts.Text("MsgComplete"), std::string(kLanguageValueBytes, 'x'));
    // starts_with rather than equality: the missing keys are added after the original content, and
    // the long value is not shortened.
    EXPECT_TRUE(ReadBytes(file).starts_with(original));
}

// The paths derive from the config and share roots: the working file is
// config/twain_32/V8/V8Tw.ini, and the installed copies sit under share/twain_32/V8/Loc/ENG and
// Loc/JPN.
TEST(LanguagePaths, InstalledCopiesArePutInPlaceOnceAndSwitched) {
    testing::TempDir dir;
    const LanguagePaths paths = LanguagePaths::For(kV8, dir / "config", dir / "share");
    EXPECT_EQ(paths.file, dir / "config" / "twain_32" / "V8" / "V8Tw.ini");
    std::filesystem::create_directories(dir / "share/twain_32/V8/Loc/ENG");
    std::filesystem::create_directories(dir / "share/twain_32/V8/Loc/JPN");
    WriteBytes(dir / "share/twain_32/V8/Loc/ENG/V8Tw.ini", "english");
    WriteBytes(dir / "share/twain_32/V8/Loc/JPN/V8Tw.ini", "japanese");
    std::string error;
    // On failure PutInPlace fills `error`, which is streamed into the assertion message.
    ASSERT_TRUE(paths.PutInPlace(&error)) << error;
    EXPECT_EQ(ReadBytes(paths.file), "english");
    EXPECT_EQ(ReadBytes(paths.japanese), "japanese");

    // The user's own file is never replaced by a later first-use check.
    WriteBytes(paths.file, "mine");
    // A second PutInPlace still succeeds but leaves an existing working file alone.
    ASSERT_TRUE(paths.PutInPlace(&error));
    EXPECT_EQ(ReadBytes(paths.file), "mine");
    // An explicit Switch does overwrite the working file, even one the user has edited.
    ASSERT_TRUE(paths.Switch(Language::Japanese, &error));
    EXPECT_EQ(ReadBytes(paths.file), "japanese");
}

// The ring must hand out only whole packets in the order they were put, even when a packet
// straddles the ring's end.
TEST(SendQueue, HoldsWholePacketsAcrossTheEndOfTheRing) {
    SendQueue queue;
    const auto status = protocol::BuildPacket(protocol::Code::Status);
    const auto key = protocol::BuildPacket(protocol::Code::Key, {0});
    // Ten rounds of 13 bytes wrap the 64-byte ring twice.
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(queue.Put(status));
        ASSERT_TRUE(queue.Put(key));
        // Peek returns the oldest packet whole, and Advance drops it.
        EXPECT_EQ(queue.Peek(), status);
        queue.Advance();
        EXPECT_EQ(queue.Peek(), key);
        queue.Advance();
        EXPECT_TRUE(queue.Empty());
    }
    // After the wrapping rounds the ring is empty, so ten status packets fit while an eleventh is
    // refused whole.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(queue.Put(status)) << i;
    EXPECT_FALSE(queue.Put(status)) << "a packet that does not fit is not queued";
    // Clear drops everything queued, leaving the ring empty.
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
}

}  // namespace
}  // namespace deskmate::twain
