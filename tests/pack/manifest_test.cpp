// tessel-pack's manifest: good manifests pack, bad ones are refused with the file, the key and the
// fault named, and the command writes nothing then.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/game_data_reader.h"
#include "pack/manifest.h"
#include "support/test_support.h"

namespace {

using tessel_test::RunOptions;
using tessel_test::TempDir;

// Covers the three ways a chunk gets its bytes: from header fields, from hex text and from a file.
// The result is read back with the runtime's reader, so the packer is not checked against its own
// idea of the layout.
TEST(Manifest, PacksHeaderRawChunksAndFiles) {
    TempDir dir;
    // The manifest names this file without a folder, and it is found because it lies beside the
    // manifest.
    tessel_test::WriteFileBytes(dir.File("blob.bin"), {9, 8, 7});
    tessel_test::WriteFileText(dir.File("m.json"), R"({"chunks": [
        {"tag": "GEN8", "header": {"bytecode_version": 17, "project_name": "P", "window_width": 320,
                                   "guid": "000102030405060708090a0b0c0d0e0f", "room_order": [0, 2]}},
        {"tag": "RAW1", "hex": "00ff10"},
        {"tag": "RAW2", "file": "blob.bin"}]})");
    std::vector<uint8_t> file;
    std::string error;
    // ASSERT stops the test here, as the rest would index into an empty file.
    ASSERT_TRUE(pack::PackManifest(dir.File("m.json"), &file, &error)) << error;

    GameDataImage image(file.data(), file.size());
    ASSERT_TRUE(image.IsForm());
    std::vector<GameDataChunk> chunks;
    ASSERT_TRUE(image.Chunks(&chunks, &error)) << error;
    // Three chunks come from the manifest, in its order. The fourth is the string pool, appended
    // because the project name is a string.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_STREQ(chunks[0].tag, "GEN8");
    EXPECT_STREQ(chunks[1].tag, "RAW1");
    EXPECT_STREQ(chunks[2].tag, "RAW2");
    EXPECT_STREQ(chunks[3].tag, "STRG");
    EXPECT_EQ(chunks[1].length, 3u);
    // The hex text 00ff10 gives the bytes 0x00, 0xff, 0x10, so the second must be 0xff.
    EXPECT_EQ(file[chunks[1].offset + 1], 0xff);
    EXPECT_EQ(file[chunks[2].offset], 9);

    ChunkReader r(image, chunks[0]);
    // The guid's 16 bytes start here and are stored in the order they are written: 00, then 01. No
    // group of them is swapped.
    r.Seek(24);
    EXPECT_EQ(r.U8(), 0);
    EXPECT_EQ(r.U8(), 1);
    r.Seek(40);
    EXPECT_STREQ(r.String("project"), "P");
    r.Seek(60);
    EXPECT_EQ(r.U32(), 320u);
    // This is where version 17 keeps its room order. The 2 read here is the count of [0, 2], not
    // its last room.
    r.Seek(0x80);
    EXPECT_EQ(r.I32(), 2);
    EXPECT_TRUE(r.Ok()) << r.Error();
}

// One refused manifest and its whole error text. The rows are aggregates, so a row that needs no
// second file leaves `table` off and gets null.
struct BadManifest {
    const char* name;
    const char* text;
    const char* message;          // what the error must hold after "<file>: "
    // Null means that no t.txt is written. The sprite row uses the same file as a frame that is
    // not a picture.
    const char* table = nullptr;  // a code table "t.txt" beside the manifest
};

class BadManifests : public ::testing::TestWithParam<BadManifest> {};

TEST_P(BadManifests, AreRefusedWithFileKeyAndFault) {
    TempDir dir;
    const std::string path = dir.File("bad.json");
    tessel_test::WriteFileText(path, GetParam().text);
    // The file has to exist before the pack starts, because names in the manifest are looked up
    // beside it. For a row without a table its absence is harmless, as that row does not name it.
    if (GetParam().table) tessel_test::WriteFileText(dir.File("t.txt"), GetParam().table);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(pack::PackManifest(path, &file, &error));
    // The text is compared whole, not searched, so a manifest is refused with exactly one fault:
    // the first one met. A change in the wording, in the key path or in the order of the checks
    // breaks a row here.
    EXPECT_EQ(error, path + ": " + GetParam().message);
}

// Key paths count from 0. NotJson stops at byte 12 because its text is 12 bytes long and the fault
// is its end. ObjectOfNoSprite has no code section either, so it also pins that the sprite is
// looked up before the missing code is reported. In InstanceIdsPastTheHeader the one instance
// placed gets id 100001, one above the header's 100000. In CurvePointsOutOfOrder the third point
// repeats x = 0.5, as equal positions are refused too. The row names become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadManifests,
    ::testing::Values(
        BadManifest{"NotJson", "{\"chunks\": [", "not valid JSON at byte 12: unexpected end of text"},
        BadManifest{"NoChunks", "{}", "key 'chunks': is missing"},
        BadManifest{"UnknownTop", R"({"chunks": [], "extra": 1})", "key 'extra': unknown key"},
        BadManifest{"ChunksNotArray", R"({"chunks": 5})", "key 'chunks': must be an array"},
        BadManifest{"ShortTag", R"({"chunks": [{"tag": "AB", "hex": ""}]})",
                    "key 'chunks[0].tag': must be four ASCII characters"},
        BadManifest{"MissingTag", R"({"chunks": [{"hex": "00"}]})", "key 'chunks[0].tag': is missing"},
        BadManifest{"NoSource", R"({"chunks": [{"tag": "ABCD"}]})",
                    "key 'chunks[0]': needs one of \"header\", \"file\" or \"hex\""},
        BadManifest{"TwoSources", R"({"chunks": [{"tag": "ABCD", "hex": "00", "file": "x"}]})",
                    "key 'chunks[0]': takes only one of \"header\", \"file\", \"hex\" and \"asm\""},
        BadManifest{"AsmBesideHex", R"({"chunks": [{"tag": "CODE", "hex": "00", "asm": "x.asm"}]})",
                    "key 'chunks[0]': takes only one of \"header\", \"file\", \"hex\" and \"asm\""},
        BadManifest{"OddHex", R"({"chunks": [{"tag": "ABCD", "hex": "0"}]})",
                    "key 'chunks[0].hex': hex text must have an even number of digits"},
        BadManifest{"BadHexDigit", R"({"chunks": [{"tag": "ABCD", "hex": "0g"}]})",
                    "key 'chunks[0].hex': 'g' is not a hex digit"},
        BadManifest{"HeaderOnOtherTag", R"({"chunks": [{"tag": "ABCD", "header": {}}]})",
                    "key 'chunks[0].header': belongs only to a \"GEN8\" chunk"},
        BadManifest{"HeaderUnknownKey", R"({"chunks": [{"tag": "GEN8", "header": {"widht": 3}}]})",
                    "key 'chunks[0].header.widht': unknown key"},
        BadManifest{"HeaderWrongType", R"({"chunks": [{"tag": "GEN8", "header": {"window_width": "wide"}}]})",
                    "key 'chunks[0].header.window_width': must be an integer"},
        BadManifest{"HeaderOutOfRange",
                    R"({"chunks": [{"tag": "GEN8", "header": {"bytecode_version": 300}}]})",
                    "key 'chunks[0].header.bytecode_version': must lie between 0 and 255"},
        BadManifest{"EmptyProject", R"({"chunks": [{"tag": "GEN8", "header": {"project_name": ""}}]})",
                    "key 'chunks[0].header.project_name': must not be empty"},
        BadManifest{"ShortGuid", R"({"chunks": [{"tag": "GEN8", "header": {"guid": "00"}}]})",
                    "key 'chunks[0].header.guid': must be 16 bytes (32 hex digits)"},
        BadManifest{"SoundsWithoutAudio", R"({"chunks": [{"tag": "SOND"}]})",
                    "key 'chunks[0]': takes its sounds from \"audio\", which is missing"},
        BadManifest{"SoundOfNoGroup",
                    R"({"audio": {"groups": ["d"], "sounds": [{"name": "a", "group": 2}]}, "chunks": []})",
                    "key 'audio.sounds[0].group': names no group of \"groups\""},
        BadManifest{"SoundUnknownKey", R"({"audio": {"sounds": [{"nam": "a"}]}, "chunks": []})",
                    "key 'audio.sounds[0].nam': unknown key"},
        // The texture chunk binds its pages to the entries before it: after it they draw white.
        BadManifest{
            "PagesBeforeTheirEntries",
            R"({"chunks": [{"tag": "TXTR", "hex": ""}, {"tag": "TPAG", "hex": ""}]})",
            "key 'chunks[0]': \"TXTR\" must come after \"TPAG\" (its pages are bound to the entries laid "
            "out before it)"},
        BadManifest{"ChunkWithoutItsSection", R"({"chunks": [{"tag": "SPRT"}]})",
                    "key 'chunks[0]': takes its data from \"sprites\", which is missing"},
        BadManifest{"MissingCodeTable", R"({"code": {"table": "none.txt"}, "chunks": []})",
                    "key 'code.table': cannot read file none.txt (looked beside the manifest)"},
        BadManifest{"CodeNameTwice", R"({"code": {"table": "t.txt"}, "chunks": []})",
                    "key 'code.table': names tsk_Script_a twice", "tsk_Script_a\ntsk_Script_a\n"},
        BadManifest{"ObjectsWithoutCode", R"({"objects": [{"name": "o"}], "chunks": []})",
                    "key 'objects': needs \"code\", whose entries are the objects' events"},
        BadManifest{"ObjectOfNoSprite", R"({"objects": [{"name": "o", "sprite": "s"}], "chunks": []})",
                    "key 'objects[0].sprite': names no entry \"s\" of \"sprites\""},
        BadManifest{
            "ObjectTwice",
            R"({"code": {"table": "t.txt"}, "objects": [{"name": "o"}, {"name": "o"}], "chunks": []})",
            "key 'objects[1].name': \"o\" is used twice", "tsk_Script_a\n"},
        BadManifest{
            "EventOfNoObject",
            R"({"code": {"table": "t.txt"}, "objects": [{"name": "oPlayer"}], "chunks": []})",
            "key 'objects': code entry tsk_Object_oGhost_Create_0 belongs to no object of \"objects\"",
            "tsk_Object_oGhost_Create_0\n"},
        BadManifest{
            "UnknownEvent", R"({"code": {"table": "t.txt"}, "objects": [{"name": "o"}], "chunks": []})",
            "key 'objects': code entry tsk_Object_o_Jump_0 names no event of o", "tsk_Object_o_Jump_0\n"},
        BadManifest{"CollisionWithNoObject",
                    R"({"code": {"table": "t.txt"}, "objects": [{"name": "o"}], "chunks": []})",
                    "key 'objects': code entry tsk_Object_o_Collision_oRock names no event of o",
                    "tsk_Object_o_Collision_oRock\n"},
        BadManifest{"RoomsWithoutObjects", R"({"rooms": [], "chunks": []})",
                    "key 'rooms': needs \"objects\", whose names the instances use"},
        BadManifest{
            "InstanceOnNoLayer",
            R"({"code": {"table": "t.txt"}, "objects": [{"name": "o"}], "rooms": [{"name": "r", "width": 8,
                        "height": 8, "instances": [{"object": "o", "layer": "L"}]}], "chunks": []})",
            "key 'rooms[0].instances[0].layer': names no entry \"L\" of \"rooms[0].layers\"",
            "tsk_Script_a\n"},
        BadManifest{
            "InstanceOnABackground",
            R"({"code": {"table": "t.txt"}, "objects": [{"name": "o"}], "rooms": [{"name": "r", "width": 8,
                        "height": 8, "layers": [{"name": "B", "kind": "background"}],
                        "instances": [{"object": "o", "layer": "B"}]}], "chunks": []})",
            "key 'rooms[0].instances[0].layer': \"B\" is not an instance layer", "tsk_Script_a\n"},
        BadManifest{
            "InstanceIdsPastTheHeader",
            R"({"code": {"table": "t.txt"}, "objects": [{"name": "o"}], "rooms": [{"name": "r", "width": 8,
                        "height": 8, "layers": [{"name": "I", "kind": "instances"}],
                        "instances": [{"object": "o", "layer": "I"}]}],
                        "chunks": [{"tag": "GEN8", "header": {"project_name": "p", "last_instance_id": 100000}}]})",
            "key 'chunks[0].header.last_instance_id': must be at least 100001, the largest instance id the "
            "rooms place",
            "tsk_Script_a\n"},
        BadManifest{
            "CurvePointsOutOfOrder",
            R"({"curves": [{"name": "c", "channels": [{"name": "x", "points": [[0, 0], [0.5, 1], [0.5, 2]]}]}],
                        "chunks": []})",
            "key 'curves[0].channels[0].points[2]': must lie after the point before it"},
        BadManifest{"SpriteWithoutFrames", R"({"sprites": [{"name": "s", "frames": []}], "chunks": []})",
                    "key 'sprites[0].frames': names no frame"},
        BadManifest{"SpriteFrameNotPng", R"({"sprites": [{"name": "s", "frames": ["t.txt"]}], "chunks": []})",
                    "key 'sprites[0].frames[0]': not a PNG file: Not a PNG file",
                    "plain text, not an image"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the built command rather than the library call, to pin its exit codes: 0 for a packed file,
// 1 for a refused manifest, 2 for wrong arguments.
TEST(PackCommand, WritesTheFileOrNothing) {
    TempDir dir;
    tessel_test::WriteFileText(dir.File("good.json"),
                               R"({"chunks": [{"tag": "GEN8", "header": {"project_name": "G"}}]})");
    tessel_test::WriteFileText(dir.File("bad.json"),
                               R"({"chunks": [{"tag": "GEN8", "header": {"oops": 1}}]})");

    RunOptions good;
    // The manifest comes first and -o names the file to write.
    good.args = {dir.File("good.json"), "-o", dir.File("out.unx")};
    auto ok = tessel_test::RunProgram(tessel_test::PackPath(), good);
    EXPECT_EQ(ok.exit_code, 0) << ok.output;
    std::vector<uint8_t> bytes = tessel_test::ReadFileBytes(dir.File("out.unx"));
    EXPECT_TRUE(GameDataImage(bytes.data(), bytes.size()).IsForm());

    RunOptions bad;
    // The output has a name of its own, so the file left by the good run cannot be taken for one
    // written here.
    bad.args = {dir.File("bad.json"), "-o", dir.File("other.unx")};
    auto refused = tessel_test::RunProgram(tessel_test::PackPath(), bad);
    EXPECT_EQ(refused.exit_code, 1);
    // The output is searched rather than compared, since the command prints the manifest's full
    // path and may add text around the error.
    EXPECT_NE(refused.output.find("bad.json: key 'chunks[0].header.oops': unknown key"), std::string::npos)
        << refused.output;
    struct stat st;
    // stat gives 0 only for a path it can reach, so a non-zero result means that no file was made.
    EXPECT_NE(stat(dir.File("other.unx").c_str(), &st), 0) << "a refused manifest writes nothing";

    RunOptions usage;
    // The manifest is a good one. Only the missing -o makes this a usage error, which has its own
    // code to tell it from a bad manifest.
    usage.args = {dir.File("good.json")};
    EXPECT_EQ(tessel_test::RunProgram(tessel_test::PackPath(), usage).exit_code, 2);
}

// Sounds of group 0 go into the game file, those of a later group into audiogroup<N>.dat in the
// same folder. The test reads both files and then the sound records that tie each sound to its
// place in them.
TEST(PackCommand, WritesAudioGroupFilesBesideTheGame) {
    TempDir dir;
    tessel_test::WriteFileBytes(dir.File("a.wav"), {1, 2, 3});
    tessel_test::WriteFileBytes(dir.File("b.wav"), {4, 5});
    // Sound a names no group and lands in group 0. Sound b has data in group 2. Sound c is in
    // group 2 without data, so it has a record but no audio entry. Group 1 is named and left
    // empty.
    tessel_test::WriteFileText(dir.File("m.json"), R"({
        "audio": {"groups": ["default", "music", "sfx"],
                  "sounds": [{"name": "a", "data": "a.wav"}, {"name": "b", "group": 2, "data": "b.wav"},
                             {"name": "c", "group": 2}]},
        "chunks": [{"tag": "AGRP"}, {"tag": "SOND"}, {"tag": "AUDO"}]})");
    RunOptions run;
    run.args = {dir.File("m.json"), "-o", dir.File("game.unx")};
    auto result = tessel_test::RunProgram(tessel_test::PackPath(), run);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    struct stat st;
    EXPECT_NE(stat(dir.File("audiogroup1.dat").c_str(), &st), 0) << "a group without sounds has no file";
    const std::vector<uint8_t> group = tessel_test::ReadFileBytes(dir.File("audiogroup2.dat"));
    // 16 bytes of FORM and chunk headers, 8 for the count and one offset, 4 for the data length
    // and the 2 bytes of b.wav make 30.
    ASSERT_EQ(group.size(), 16u + 8u + 4u + 2u);
    EXPECT_EQ(std::string(group.begin(), group.begin() + 4), "FORM");
    EXPECT_EQ(std::string(group.begin() + 8, group.begin() + 12), "AUDO");
    // Single bytes are enough from here on: the numbers are little-endian and below 256, so the
    // lowest byte holds the whole value.
    EXPECT_EQ(group[16], 1);   // one entry: the sound without data has none
    // The headers end at 16, the count takes 4 bytes and the offset itself 4, which puts the entry
    // at 24.
    EXPECT_EQ(group[20], 24);  // its offset counts from the file's start
    // The entry opens with its data length, 2, and the data follows at 28 with the first byte of
    // b.wav.
    EXPECT_EQ(group[24], 2);
    EXPECT_EQ(group[28], 4);

    // The game file's "AUDO" holds group 0 only; "SOND" gives b index 0 of its file and c none.
    std::vector<uint8_t> game = tessel_test::ReadFileBytes(dir.File("game.unx"));
    GameDataImage image(game.data(), game.size());
    std::vector<GameDataChunk> chunks;
    std::string error;
    ASSERT_TRUE(image.Chunks(&chunks, &error)) << error;
    // At least three and not exactly three, because the string chunk is added behind those the
    // manifest lists.
    ASSERT_GE(chunks.size(), 3u);
    // The chunks keep the manifest's order: AGRP is 0, SOND 1 and AUDO 2.
    ChunkReader audo(image, chunks[2]);
    EXPECT_EQ(audo.U32(), 1u);
    ChunkReader sond(image, chunks[1]);
    ASSERT_EQ(sond.U32(), 3u);
    // Skips the count, three record offsets and the 36-byte record of a, then 28 bytes into the
    // record of b. There the group comes first and the index within that group's file after it.
    sond.Seek(4 + 4 * 3 + 36 + 28);
    EXPECT_EQ(sond.I32(), 2);
    EXPECT_EQ(sond.I32(), 0);
    // Those two fields ended the record of b, so 28 more bytes lead to the same pair in the record
    // of c.
    sond.Skip(28);
    EXPECT_EQ(sond.I32(), 2);
    // The record still names its group; -1 marks a sound without an audio entry.
    EXPECT_EQ(sond.I32(), -1);
    EXPECT_TRUE(sond.Ok()) << sond.Error();
}

// Packs the game's real manifest through the library call, so a fault in it shows here with its
// key named. A file that does not lie beside the manifest is looked for in the two folders given
// last, and has to be there before the test runs. Only the FORM header is checked.
TEST(PackCommand, GameManifestOfTheRepositoryPacks) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(pack::PackManifest(std::string(TESSEL_SOURCE_DIR) + "/game/data/manifest.json", &file, &error,
                                   nullptr, {TESSEL_GAME_ASSETS_DIR, TESSEL_FONT_DIR}))
        << error;
    EXPECT_TRUE(GameDataImage(file.data(), file.size()).IsForm());
}

}  // namespace
