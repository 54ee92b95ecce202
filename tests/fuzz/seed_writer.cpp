// tessel-fuzz-seeds OUTPUT: writes the seeds of every fuzz target into OUTPUT/<target>/, from
// tessel-pack's writers, small image writers and the runtime's own writers (containers written as
// scripts write them, values through the codec, a running game saved as game_save saves it).
#include <gif_lib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// After <cstdio>: libjpeg needs FILE and size_t declared first.
#include <jpeglib.h>

#include "core/buffer.h"
#include "core/crc32.h"
#include "core/rvalue.h"
#include "core/value_serialise.h"
#include "data/buffer_table.h"
#include "fuzz_game.h"
#include "fuzz_support.h"
#include "input/gamepad_mapping.h"
#include "input/input_recorder.h"
#include "net/hb_socket.h"
#include "net/websocket_frame.h"
#include "pack/bytecode_assembler.h"
#include "pack/chunk_writers.h"
#include "pack/game_data_writer.h"
#include "pack/sequence_chunk_writer.h"
#include "pack/skeleton_writer.h"
#include "pack/texture_page_writers.h"
#include "pack/timeline_chunk_writer.h"
#include "pack/vector_data_writer.h"
#include "pack/vorbis_encoder.h"
#include "run/instance.h"
#include "run/saved_game.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The output root. main sets it before the first seed function runs, and Write puts the target's
// folder under it.
std::string g_out;

// Writes one seed, replacing a file of the same name. The results of mkdir are ignored because the
// folders usually exist from the seed before; a folder that really could not be made shows up as a
// failed fopen. Any failure ends the program with 1, so a run that returns 0 has written complete
// files. mkdir makes one level at a time, so the parent of the output folder has to exist.
void Write(const char* target, const char* name, const Bytes& bytes) {
    const std::string folder = g_out + "/" + target;
    mkdir(g_out.c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "tessel-fuzz-seeds: cannot write %s/%s\n", folder.c_str(), name);
        std::exit(1);
    }
}

// Puts a selector byte ahead of the text. Targets that take several kinds of input get a different
// value for each kind: fuzz_json_ds, for one, has 0 for the decode text, 1 for the parse text and
// 2 for a written map.
Bytes Picked(uint8_t pick, const std::string& text) {
    Bytes bytes{pick};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A repeatable RGBA pattern, four bytes a pixel, with values cut to a byte: pixel 7 has red 7 * 40
// = 280, stored as 24. Alpha starts at 0 and climbs by 17, so a 5 by 3 image runs from transparent
// to 238 and gives the encoders differing pixels in all four channels.
std::vector<uint8_t> Pixels(int width, int height) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i * 9),
                                 static_cast<uint8_t>(i & 1 ? 255 : 0), static_cast<uint8_t>(i * 17)});
    return rgba;
}

// Compresses a generated RGB picture in memory. The standard error manager ends the process on a
// library error, so there is no failure result to check.
Bytes EncodeJpeg(int width, int height) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long length = 0;
    // With a null buffer and a zero length the library allocates the output itself and may replace
    // it as it grows; `out` and `length` are final only after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &length);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so in_color_space has to be set before this
    // call.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and shifts the colours
    // from row to row: x 2, channel 1 on row 3 gives 60 + 70 + 3 = 133.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<size_t>(x * 3 + c)] =
                    static_cast<uint8_t>(x * 30 + c * 70 + cinfo.next_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied before the free below: jpeg_destroy_compress does not release a buffer made by
    // jpeg_mem_dest, which belongs to the caller and comes from malloc.
    Bytes bytes(out, out + length);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
}

// Writes a GIF through giflib's output callback, which appends to `bytes` by way of UserData and
// reports the full length as written. `bytes` must therefore outlive the encoder, up to
// EGifCloseFile.
Bytes EncodeGif(int width, int height, bool two_frames) {
    Bytes bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &bytes,
        [](GifFileType* g, const GifByteType* data, int length) {
            auto* out = static_cast<Bytes*>(g->UserData);
            out->insert(out->end(), data, data + length);
            return length;
        },
        &error);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The number of colours has to be a power of two for giflib. It keeps its own copy in the file
    // object, which is why this map is freed separately at the end.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int frame = 0; frame < (two_frames ? 2 : 1); ++frame) {
        // A transparent colour on the second frame, as a recording writes.
        if (frame == 1) {
            // A graphic control block: flag 1 says a transparent colour is given, 10 and 0 are the
            // delay, low byte first, in hundredths of a second (0.1 s), and 3 is the transparent
            // index. It has to precede the image it applies to. On that frame the pattern gives
            // index 3 where x + y is 2, so some pixels really are transparent.
            const GifByteType control[4] = {1, 10, 0, 3};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
        }
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y + frame) % 4);
            EGifPutLine(gif, line.data(), width);
        }
    }
    // Closing writes the trailer through the callback, so the bytes are complete only after it.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// Builds whole game files: three ready-made games, then two small files assembled here for parts
// of the format that need linked records, one for use chains and one for sequences and timelines.
void GameDataSeeds() {
    Write("fuzz_game_data", "rooms", fuzz_game::Build(false));
    Write("fuzz_game_data", "layers", fuzz_game::Build(true));
    Write("fuzz_game_data", "graphics", fuzz_game::BuildGraphics());
    // Bytecode with its variable and function use chains.
    pack::GameDataWriter w;
    pack::WriteHeaderChunk(w, pack::HeaderInfo{});
    pack::CodeChunkInfo code;
    code.records.push_back(
        {"main", {0x45020000u, 0xA0000000u, 0x46020000u, 0x60000000u, 0x47020000u, 0}, {}});
    // Three uses by position in the code: `v` at 0 and 2, so its chain has a link to follow, and
    // `f` at 5, the last of the six words.
    code.records[0].uses = {{0, "v", pack::UseChain::VariableNew},
                            {2, "v", pack::UseChain::VariableNew},
                            {5, "f", pack::UseChain::FunctionNew}};
    // The code goes first because the variable and function records below need the use counts it
    // returns.
    auto counts = pack::WriteCodeChunk(w, code);
    pack::VariableChunkInfo vars;
    vars.global_count = 1;
    vars.instance_count = 1;
    // Both kinds of record appear: score_total takes the uses counted for `v`, while speed_x is
    // declared with a use count of zero.
    vars.variables = {{"score_total", -5, 0, counts["v"], "use.v"}, {"speed_x", -1, 1, 0, ""}};
    pack::WriteVariableChunk(w, vars);
    pack::FunctionChunkInfo funcs;
    funcs.functions = {{"abs", counts["f"], "use.f"}};
    funcs.code_locals = {{"main", {"a", "b"}}};
    pack::WriteFunctionChunk(w, funcs);
    Write("fuzz_game_data", "linking", w.Build());

    // A sequence with a real track, messages and moments, beside the tracks' curve chunk.
    pack::GameDataWriter s;
    pack::WriteHeaderChunk(s, pack::HeaderInfo{});
    pack::SequenceRecord sequence;
    sequence.name = "seqIntro";
    pack::SeqTrack track;
    track.type_name = "TKRealTrack";
    track.name = "rotation";
    pack::SeqKeyframe keyframe;
    // One default key is enough to make the keyframe non-empty, so the track's key data is present
    // in the file.
    keyframe.keys.push_back(pack::SeqKey{});
    track.keyframes = {keyframe};
    sequence.tracks = {track};
    pack::SeqMessageKeyframe message;
    message.channels = {{0, {"hello"}}};
    sequence.messages = {message};
    pack::SeqMomentKeyframe moment;
    moment.channels = {{0, 1, "seq_event"}};
    sequence.moments = {moment};
    // The second entry holds no sequence, so the chunk carries a vacant slot beside the filled
    // one.
    pack::WriteSequenceChunk(s, {sequence, std::nullopt});
    // And a timeline: an empty slot, then moments without actions.
    pack::TimelineRecord empty;
    empty.empty = true;
    pack::TimelineRecord timeline;
    timeline.name = "tlWaves";
    // Moments at 0 and 30 with empty action lists.
    timeline.moments = {{0, {}}, {30, {}}};
    pack::WriteTimelineChunk(s, {empty, timeline});
    Write("fuzz_game_data", "sequences", s.Build());
}

// A game file of an assembled program.
void BytecodeSeed(const char* name, const std::string& text) {
    // The programs are fixed texts in this file, so one that fails to assemble stops the whole run
    // instead of leaving a seed out.
    pack::AssembledProgram program;
    std::string error;
    if (!pack::AssembleBytecode(text, &program, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        std::exit(1);
    }
    pack::GameDataWriter w;
    pack::HeaderInfo header;
    // The header's version has to agree with the instruction numbering the words were assembled
    // in: a text opening with `.layout old` gets 14, one in the new layout gets 17.
    header.bytecode_version = program.new_layout ? 17 : 14;
    pack::WriteHeaderChunk(w, header);
    pack::WriteAssembledProgram(w, program);
    Write("fuzz_bytecode", name, w.Build());
}

void BytecodeSeeds() {
    // Shared by the new-layout program: typed pushes, an add, a conversion of the stack's contents
    // by a call, and `bt start`, a branch backwards to the first instruction, so a jump target at
    // the very start of the code is covered.
    const std::string body =
        "start:\n push.i 1\n push.d 2.5\n push.l 3\n push.b true\n push.e 4\n push.i.e -1\n"
        " add.i.v\n set.d.d 3\n bt start\n call.i abs 1\n popz.v\n exit.i\n";
    // `tail` is a second entry placed inside main's code after its exit, and `spin` is a branch
    // whose target is itself, the shortest possible loop.
    BytecodeSeed(
        "new", ".code main args=1 locals=2\n" + body + ".entry tail\n ret.v\n.code other\nspin:\n b spin\n");
    // The old numbering has no typed pushes.
    BytecodeSeed("old",
                 ".layout old\n.code main\nstart:\n push.i 1\n add.i.v\n set.d.d 3\n bt start\n"
                 " call.i abs 1\n exit.i\n");
}

void ImageSeeds() {
    // The width and height given to Pixels must match those given to the encoder, since the pixel
    // vector carries no dimensions of its own.
    Write("fuzz_images", "rgba.png", pack::EncodePng(5, 3, Pixels(5, 3)));
    Write("fuzz_images", "page.qoi", pack::EncodeQoiPage(6, 4, Pixels(6, 4)));
    Write("fuzz_images", "packed.qoi", pack::EncodePackedQoiPage(6, 4, Pixels(6, 4)));
    Write("fuzz_images", "photo.jpg", EncodeJpeg(9, 7));
    Write("fuzz_images", "still.gif", EncodeGif(5, 4, false));
    Write("fuzz_images", "frames.gif", EncodeGif(7, 3, true));
    // The sprite path: files as scripts add them, one a strip of four frames.
    Write("fuzz_sprite_image", "still.png", pack::EncodePng(5, 3, Pixels(5, 3)));
    Write("fuzz_sprite_image", "strip.png", pack::EncodePng(16, 4, Pixels(16, 4)));
    Write("fuzz_sprite_image", "photo.jpg", EncodeJpeg(9, 7));
    Write("fuzz_sprite_image", "still.gif", EncodeGif(5, 4, false));
    // LoadSpriteImage takes the frame count of its second load from the file's last byte modulo 8.
    // A GIF ends in 0x3B, which is 59, so both GIF seeds ask for 3 there.
    Write("fuzz_sprite_image", "keyed.gif", EncodeGif(7, 3, true));
}

// Takes the value over: its text is copied out first, because the characters belong to the value
// that is freed next. Anything but a string, such as the undefined of a failed call, gives an
// empty text.
std::string TextOf(RValue value) {
    std::string text = value.Kind() == kValueString ? RValue_StringText(&value) : "";
    RValue_Free(&value);
    return text;
}

// For calls made for their effect: a result of fuzz::Call belongs to the caller, so it is freed
// here even when nobody looks at it.
void Discard(RValue value) {
    RValue_Free(&value);
}

// Makes a string argument for fuzz::Call. The call frees its arguments, so the value must not be
// freed again when passed there; used elsewhere, as in BufferSeeds, it has to be.
RValue Str(const char* text) {
    RValue value = RValue_Undefined();
    RValue_AssignString(&value, text);
    return value;
}

// Produces text and container seeds. The containers are filled and written by the runtime's own
// built-ins, so their readers start from well-formed data, and each mixes text and numbers to
// reach both value kinds. InitRuntime must have run, or the built-ins are not there to be found.
void TextSeeds() {
    const std::string json =
        R"({"name":"Mira","scores":[1,2.5,-3e4],"nested":{"ok":true,"none":null},"s":"\u00e9\n"})";
    Write("fuzz_json_ds", "decode.json", Picked(0, json));
    Write("fuzz_json_ds", "parse.json", Picked(1, "[1,{\"a\":[\"b\",false]},\"\\\"q\\\"\"]"));
    const RValue map = fuzz::Call("ds_map_create", {});
    // One text key and one number key, with the value kinds the other way round, so both kinds are
    // written in both places.
    Discard(fuzz::Call("ds_map_add", {map, Str("key"), RValue_Real(3.5)}));
    Discard(fuzz::Call("ds_map_add", {map, RValue_Real(7), Str("seven")}));
    Write("fuzz_json_ds", "map.ds", Picked(2, TextOf(fuzz::Call("ds_map_write", {map}))));
    const RValue list = fuzz::Call("ds_list_create", {});
    Discard(fuzz::Call("ds_list_add", {list, RValue_Real(1), Str("two"), RValue_Real(-3)}));
    Write("fuzz_json_ds", "list.ds", Picked(3, TextOf(fuzz::Call("ds_list_write", {list}))));
    const RValue stack = fuzz::Call("ds_stack_create", {});
    Discard(fuzz::Call("ds_stack_push", {stack, RValue_Real(4), Str("top")}));
    Write("fuzz_json_ds", "stack.ds", Picked(4, TextOf(fuzz::Call("ds_stack_write", {stack}))));
    const RValue queue = fuzz::Call("ds_queue_create", {});
    Discard(fuzz::Call("ds_queue_enqueue", {queue, Str("first"), RValue_Real(2)}));
    Write("fuzz_json_ds", "queue.ds", Picked(5, TextOf(fuzz::Call("ds_queue_write", {queue}))));
    const RValue priority = fuzz::Call("ds_priority_create", {});
    Discard(fuzz::Call("ds_priority_add", {priority, Str("low"), RValue_Real(-1.5)}));
    Discard(fuzz::Call("ds_priority_add", {priority, RValue_Real(9), RValue_Real(40)}));
    Write("fuzz_json_ds", "priority.ds", Picked(6, TextOf(fuzz::Call("ds_priority_write", {priority}))));
    const RValue grid = fuzz::Call("ds_grid_create", {RValue_Real(3), RValue_Real(2)});
    Discard(fuzz::Call("ds_grid_set", {grid, RValue_Real(0), RValue_Real(0), Str("corner")}));
    // The last cell of a 3 by 2 grid, column 2 and row 1; together with (0, 0) this sets the two
    // opposite corners and leaves the cells between at their initial value.
    Discard(fuzz::Call("ds_grid_set", {grid, RValue_Real(2), RValue_Real(1), RValue_Real(0.25)}));
    Write("fuzz_json_ds", "grid.ds", Picked(7, TextOf(fuzz::Call("ds_grid_write", {grid}))));
    // A secure map file of this machine, as a buffer and as a file.
    const int32_t secure = Buffer_Create(256, kBufferKindGrow, 1);
    Discard(fuzz::Call("ds_map_secure_save_buffer", {map, RValue_Real(secure)}));
    // The pointer is into the buffer table's entry, so the content is copied out before
    // Buffer_Free.
    const IBuffer* saved = Buffer_Get(secure);
    // position stands just past the last byte saved. Taking that many bytes leaves the unused rest
    // of the buffer out of the seed.
    const std::string content(reinterpret_cast<const char*>(saved->data),
                              static_cast<size_t>(saved->position));
    Write("fuzz_json_ds", "secure.buffer", Picked(8, content));
    Write("fuzz_json_ds", "secure.file", Picked(9, content));
    Buffer_Free(secure);
    // A seed refused by its own header check would leave the map reader unreached.
    const int32_t check = fuzz::BufferWith(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    // BufferWith copies straight into the buffer's memory, past the functions that track how much
    // was written, so the used size is set by hand before the load.
    Buffer_Get(check)->used_size = static_cast<int32_t>(content.size());
    const RValue loaded = fuzz::Call("ds_map_secure_load_buffer", {RValue_Real(check)});
    Buffer_Free(check);
    // Both forms of failure are caught: a script error, which fuzz::Call turns into undefined, and
    // a negative number in place of a map id.
    if (loaded.Kind() != kValueNumber || loaded.real < 0) {
        std::fprintf(stderr, "tessel-fuzz-seeds: the secure map seed does not load\n");
        std::exit(1);
    }
    Discard(fuzz::Call("ds_map_destroy", {loaded}));

    Write("fuzz_ini", "options.ini",
          Bytes{'[', 'L', 'i', 'n', 'u', 'x', ']', '\n', 'D', 'i', 's', 'p', 'l', 'a', 'y', 'N', 'a',
                'm', 'e', '=', 'F', 'u', 'z', 'z', '\n', 'D', 'e', 'b', 'u', 'g', '=', '1', '\n'});
    // Covers line endings with carriage returns, a comment, a quoted and a bare value, a section
    // without keys, and [scores] given twice with `hard` as 7 and then 9, so a reader has to
    // settle a repeated key.
    const std::string ini =
        "; comment\r\n[scores]\r\nnormal = \"120\"\r\nhard=7\r\n\r\n[empty]\r\n[scores]\r\nhard=9\r\n";
    Write("fuzz_ini", "settings.ini", Bytes(ini.begin(), ini.end()));
}

// The first byte tells the four kinds of seed apart: 0 for serialised values, 1 for typed access,
// 2 for compressed data and 3 for base64 text.
void BufferSeeds() {
    IBuffer values(64, kBufferKindGrow, 1);
    RValue number = RValue_Real(12.25);
    RValue text = Str("saved text");
    RValue_Serialise(&number, &values);
    RValue_Serialise(&text, &values);
    // Serialising does not take the string over, so it is released here; the number holds nothing
    // to free.
    RValue_Free(&text);
    Bytes codec{0};
    // Only the part up to position was written by the codec; the buffer itself is larger.
    codec.insert(codec.end(), values.data, values.data + values.position);
    Write("fuzz_buffers", "values", codec);

    Bytes typed{1, 5, 6, 9, 11, 3, 12, 1, 10};
    // Forty filler bytes in steps of 7, which wrap: number 37 is 259, stored as 3.
    for (int i = 0; i < 40; ++i) typed.push_back(static_cast<uint8_t>(i * 7));
    Write("fuzz_buffers", "typed", typed);

    const int32_t id = Buffer_Create(64, kBufferKindGrow, 1);
    IBuffer* plain = Buffer_Get(id);
    // The index stays within 0 to 8, so the literal's closing zero is not used. 64 bytes make
    // seven full repeats and one more `a`, and such repetition gives the compressor matches to
    // encode, not just literals.
    for (int i = 0; i < 64; ++i) plain->data[i] = static_cast<uint8_t>("abcabcabd"[i % 9]);
    const RValue packed = fuzz::Call("buffer_compress", {RValue_Real(id), RValue_Real(0), RValue_Real(64)});
    // A compression that gives no buffer id leaves this one seed out and the run goes on.
    if (packed.Kind() == kValueNumber && packed.real >= 0) {
        IBuffer* out = Buffer_Get(static_cast<int32_t>(packed.real));
        Bytes zlib{2};
        zlib.insert(zlib.end(), out->data, out->data + out->size);
        Write("fuzz_buffers", "deflated", zlib);
    }
    Write("fuzz_buffers", "base64",
          Picked(3, TextOf(fuzz::Call("buffer_base64_encode",
                                      {RValue_Real(id), RValue_Real(0), RValue_Real(64)}))));
}

void HttpSeeds() {
    // Two replies in a row, as a followed redirect delivers them. The second has an empty value,
    // one without a space after the colon and one with a colon inside it, which a split at the
    // wrong colon would cut short.
    const std::string header =
        "HTTP/1.1 301 Moved\r\nLocation: /next\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: text/plain; "
        "charset=utf-8\r\nContent-Length: 5\r\nX-Empty: \r\nX-Tight:none\r\nSet-Cookie: a=b: c\r\n\r\n";
    Write("fuzz_http_reply", "header", Picked(0, header));
    // Pieces as the callbacks get them: header lines, then the body in two writes.
    Bytes pieces{1};
    size_t start = 0;
    while (start < header.size()) {
        // Cuts just past the next newline, so a piece is one whole header line and the blank line
        // between replies is a piece of 2 bytes. The text has to end in a newline, as this one
        // does, for the last step to reach its end.
        const size_t end = std::min(header.find('\n', start) + 1, header.size());
        // The length takes the low seven bits, since the top bit marks a body piece below. Lines
        // must therefore stay under 128 bytes; the longest here, Content-Type, has 41.
        pieces.push_back(static_cast<uint8_t>(end - start));
        pieces.insert(pieces.end(), header.begin() + start, header.begin() + end);
        start = end;
    }
    for (const char* body : {"hel", "lo"}) {
        // The top bit marks body data: "hel" is announced as 0x83 and "lo" as 0x82. Together they
        // are the 5 bytes Content-Length promises.
        pieces.push_back(static_cast<uint8_t>(0x80 | std::strlen(body)));
        pieces.insert(pieces.end(), body, body + std::strlen(body));
    }
    Write("fuzz_http_reply", "transfer", pieces);
}

void GamepadSeeds() {
    const std::string text(kGamepadBuiltinMappings, kGamepadBuiltinMappingsLength);
    Write("fuzz_gamepad_mapping", "builtin.txt", Picked(1, text));
    // Finds the first line that starts with 0 and follows another line, which passes over comment
    // lines at the top. The seed is that line without its newline.
    const size_t first = text.find("\n0") + 1;
    Write("fuzz_gamepad_mapping", "line", Picked(0, text.substr(first, text.find('\n', first) - first)));
    // One line with the less common marks: half axes with a plus or minus, inversion with a tilde,
    // hats with a direction mask, a platform name containing spaces, and `x9`, whose letter is
    // none of the button, axis or hat letters.
    Write("fuzz_gamepad_mapping", "marks",
          Picked(0,
                 "030000005e0400008e02000010010000,Marked Pad,a:b0,lefttrigger:+a2,righttrigger:-a5~,"
                 "lefty:a1~,dpup:h0.1,dpleft:h1.8,platform:Mac OS X,guide:x9,"));
    // Awkward lines beside a good one: a comment, an id of 28 digits where the last line has 32, a
    // blank line, a line without a comma and one with almost nothing in it, under mixed line
    // endings.
    Write("fuzz_gamepad_mapping", "lines.txt",
          Picked(1,
                 "# comment\r\n0300000034120000785600000100,short,a:b0\r\n\r\nnocomma\nA,B,\n"
                 "03000000341200007856000001000000,again,b:b1,platform:linux\n"));
}

// A RIFF/WAVE image: "fmt " with the given extension bytes, any chunks before "data", then data.
Bytes Wav(uint16_t channels, uint16_t bits, uint32_t rate, const Bytes& before, size_t dataSize,
          size_t extension) {
    // The chunks are gathered first because the RIFF size in front of them can be known only when
    // they are complete. Numbers go in low byte first, as the format wants.
    Bytes chunks;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) chunks.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        chunks.push_back(static_cast<uint8_t>(v));
        chunks.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { chunks.insert(chunks.end(), t, t + 4); };
    tag("fmt ");
    // The format chunk has 16 fixed bytes plus the extension: mono8.wav, with an extension of 2,
    // declares 18.
    u32(static_cast<uint32_t>(16 + extension));
    u16(1);
    u16(channels);
    u32(rate);
    // Bytes per second, then below bytes per sample frame: 44100 Hz in stereo with 16 bits gives
    // 176400 and 4.
    u32(rate * channels * bits / 8);
    u16(static_cast<uint16_t>(channels * bits / 8));
    u16(bits);
    chunks.resize(chunks.size() + extension);
    // Inserted as they are, so `before` must bring its own tag, size and padding.
    chunks.insert(chunks.end(), before.begin(), before.end());
    tag("data");
    u32(static_cast<uint32_t>(dataSize));
    for (size_t i = 0; i < dataSize; ++i) chunks.push_back(static_cast<uint8_t>(i * 13));
    // Chunks start on even offsets. The pad byte is not part of the declared data size but does
    // count in the RIFF size: 33 data bytes are stored as 34.
    if (dataSize % 2) chunks.push_back(0);
    Bytes image{'R', 'I', 'F', 'F'};
    // The 4 extra bytes are the WAVE tag. For mono8.wav that is 26 for the format chunk, 42 for
    // the data chunk and 4, so 72.
    const uint32_t riffSize = static_cast<uint32_t>(chunks.size() + 4);
    for (int i = 0; i < 4; ++i) image.push_back(static_cast<uint8_t>(riffSize >> (8 * i)));
    image.insert(image.end(), {'W', 'A', 'V', 'E'});
    image.insert(image.end(), chunks.begin(), chunks.end());
    return image;
}

// Picked for binary content: 0 goes ahead of the WAV images and 1 ahead of the Vorbis streams.
Bytes WithPick(uint8_t pick, const Bytes& image) {
    Bytes bytes{pick};
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

void AudioSeeds() {
    Write("fuzz_audio", "stereo16.wav", WithPick(0, Wav(2, 16, 44100, {}, 64, 0)));
    Write("fuzz_audio", "mono8.wav", WithPick(0, Wav(1, 8, 22050, {}, 33, 2)));
    // A LIST chunk of odd length: it declares 5 bytes and a sixth zero pads it, so a reader that
    // skips chunks without rounding up would miss the data chunk by one.
    const Bytes list{'L', 'I', 'S', 'T', 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0};
    Write("fuzz_audio", "list.wav", WithPick(0, Wav(2, 8, 8000, list, 20, 0)));
    struct Tone {
        const char* name;
        int frames;
        int channels;
        int rate;
    };
    for (const Tone& tone : {Tone{"mono.ogg", 3000, 1, 22050}, Tone{"stereo.ogg", 5000, 2, 44100}}) {
        // Samples of the channels are interleaved, so stereo.ogg needs 5000 * 2 = 10000 values for
        // 5000 frames.
        std::vector<int16_t> samples(static_cast<size_t>(tone.frames * tone.channels));
        // A sawtooth-like pattern between -8000 and 7999: sample 17 is 16609, which leaves 609
        // after the modulo and gives -7391.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((i * 977) % 16000 - 8000);
        Write("fuzz_audio", tone.name,
              WithPick(1, pack::EncodeVorbis(samples.data(), tone.frames, tone.channels, tone.rate)));
    }
}

void SavedGameSeeds() {
    // The same game the saved-game target starts, so the rooms, objects and instances named in
    // these seeds exist in the game they are loaded into.
    if (!fuzz::StartGame(fuzz_game::Build(true))) {
        std::fprintf(stderr, "tessel-fuzz-seeds: the fuzz game does not start\n");
        std::exit(1);
    }
    // Saves the running game as it stands at the call; the same lambda run after the changes below
    // gives a second, different state.
    auto save = [](const char* name) {
        IBuffer buffer(1024, kBufferKindGrow, 1);
        if (!Game_WriteState(&buffer)) std::exit(1);
        Write("fuzz_saved_game", name, Bytes(buffer.data, buffer.data + buffer.position));
    };
    save("start");
    // Gives one instance a new position and a text variable, so the second save holds a string
    // among its instance values.
    if (CInstance* player = InstanceIdMap_Find(100001)) {
        player->SetPosition(40, 50);
        RValue_AssignString(player->FindOrAllocSlot(100003), "named");
    }
    save("moved");
}

// A recording's decompressed content (the target compresses it): header, name and frames.
Bytes Recording(int32_t flags, int32_t frames, const char* name) {
    Bytes out{0};  // even first byte: the content, compressed by the target
    auto word = [&](uint32_t w) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    };
    word(InputRecorder::kVersion);
    word(12345);
    word(3);
    // Sixteen differing words; the multiplication wraps modulo 2 to the 32, which is well defined
    // for unsigned numbers.
    for (uint32_t i = 0; i < 16; ++i) word(0x9E3779B9u * (i + 1));
    word(0);
    word(static_cast<uint32_t>(frames));
    word(static_cast<uint32_t>(flags));
    // The name is stored with its closing zero. Without one, a text of the single character 4
    // takes its place, so a terminated text is present either way.
    if (name)
        out.insert(out.end(), name, name + std::strlen(name) + 1);
    else
        out.insert(out.end(), {4, 0});
    // The size of a frame follows from the flags, so the frame data must be built with the same
    // flags that were written above, or the count of frames would not match the bytes.
    const size_t frame_bytes = static_cast<size_t>(InputRecorder::FrameBytes(flags));
    // The mask keeps the bytes between 0 and 3, and the pattern shifts from frame to frame: the
    // first byte is 0 in frame 0 and 31 & 3 = 3 in frame 1.
    for (int32_t f = 0; f < frames; ++f)
        for (size_t b = 0; b < frame_bytes; ++b) out.push_back(static_cast<uint8_t>((f * 31 + b) & 0x3));
    return out;
}

// Three flag sets, hence three frame layouts: keyboard only, the devices with the keyboard and no
// name, and a single device without the keyboard.
void RecordingSeeds() {
    Write("fuzz_input_recording", "keys.rec", Recording(InputRecorder::kFlagKeyboard, 4, "keys"));
    Write("fuzz_input_recording", "devices.rec",
          Recording(InputRecorder::kFlagAllDevices | InputRecorder::kFlagKeyboard, 2, nullptr));
    Write("fuzz_input_recording", "device0.rec", Recording(InputRecorder::kFlagDevice0, 3, "d"));
}

// The atlas text, a zero byte, then the skeleton JSON.
void SkeletonSeeds() {
    // The names tie the parts together: an attachment is looked up in the atlas by name, a slot
    // names its bone and its attachment, and a timeline names the bone it moves. Renaming one
    // means renaming the others.
    pack::AtlasPageDesc page{"hero.png", 128, 64, {}};
    page.regions.push_back({"body", 32, 0, 32, 32, 0, 0, 0, 0});
    page.regions.push_back({"arm", 0, 32, 16, 8, 2, 1, 20, 10});
    const std::string atlas = pack::WriteAtlasText({page});

    pack::SkeletonDesc d;
    d.bones.push_back({"root", "", 0, 0, 0, 0});
    // The child comes after the bone it names as its parent, so the parent is known when it is
    // read.
    d.bones.push_back({"arm", "root", 10, 10, 0, 30, 1, 1, 0, 0, "noScale"});
    pack::SkeletonSlotDesc body;
    body.name = "body", body.bone = "root", body.attachment = "body";
    pack::SkeletonSlotDesc arm;
    arm.name = "arm", arm.bone = "arm", arm.attachment = "arm";
    d.slots = {body, arm};
    pack::SkeletonSkinDesc skin{"default", {}};
    pack::SkeletonAttachmentDesc region;
    region.slot = "body", region.name = "body";
    skin.attachments.push_back(region);
    pack::SkeletonAttachmentDesc mesh;
    mesh.slot = "arm", mesh.name = "arm", mesh.type = "mesh";
    // Three vertices with their bone influences, whose weights add up to 1: the first is shared by
    // bones 0 and 1 at 0.5 each, the others follow one bone. The bone numbers must stay below the
    // two bones defined above, and uvs needs one pair per vertex.
    mesh.weights = {{{0, 1, 2, 0.5f}, {1, 3, 4, 0.5f}}, {{1, 5, 6, 1}}, {{0, 7, 8, 1}}};
    mesh.uvs = {0, 0, 1, 0, 0, 1};
    mesh.triangles = {0, 1, 2};
    mesh.hull = 3;
    skin.attachments.push_back(mesh);
    d.skins.push_back(skin);
    d.defaultSkin = "default";
    d.events.push_back({"beat", 1, 0.5f, "x"});
    pack::SkeletonAnimationDesc swing{"swing", {}};
    pack::SkeletonTimelineDesc rotate{"rotate", "arm", {}};
    // Three rotation keys, with values 0, 45 and 90 at times 0, 0.5 and 1.
    for (float t : {0.0f, 0.5f, 1.0f}) {
        pack::SkeletonKeyDesc k;
        k.time = t, k.values = {t * 90};
        rotate.keys.push_back(k);
    }
    swing.timelines.push_back(rotate);
    pack::SkeletonTimelineDesc events{"events", "", {}};
    pack::SkeletonKeyDesc beat;
    // Refers to the event defined above by name. The target's three updates of 0.37 add up to
    // 1.11, so playback passes this key at 0.5 and the animation's end at 1.0.
    beat.time = 0.5f, beat.name = "beat";
    events.keys.push_back(beat);
    swing.timelines.push_back(events);
    d.animations.push_back(swing);
    const std::string json = pack::WriteSkeletonJson(d);

    Bytes both(atlas.begin(), atlas.end());
    // The target splits at the first zero byte, so this one must come before any other; the atlas
    // is plain text and has none.
    both.push_back(0);
    both.insert(both.end(), json.begin(), json.end());
    Write("fuzz_skeleton", "hero", both);
}

// Vector data of the versions the loader tells apart, with fringes, a raw bitmap and its fill,
// and a mask.
void VectorSeeds() {
    for (const int32_t version : {4, 6, 7, 8}) {
        pack::VectorSubshapeDesc square;
        square.fill = 0;
        square.line = 0;
        square.points = {0, 0, 200, 0, 200, 200, 0, 200};
        // Indices into the four corner points: two triangles that split the 200 by 200 square
        // along the diagonal from corner 0 to corner 2.
        square.triangles = {0, 1, 2, 0, 2, 3};
        square.strokePoints = {0, 0, 20, 0, 20, 20};
        square.strokeTriangles = {0, 1, 2};
        // Pairs of corner numbers that walk round the square and close at corner 0. The offsets
        // below have one pair per corner and point away from the centre, such as (-1, -1) for the
        // corner at (0, 0).
        square.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
        square.fillFringeOffsets = {-1, -1, 1, -1, 1, 1, -1, 1};
        pack::VectorItemDesc bitmap;
        bitmap.kind = 2;
        bitmap.id = 9;
        bitmap.width = bitmap.height = 1;
        // One pixel of four bytes, in keeping with the width and height of 1.
        bitmap.data = {1, 2, 3, 4};
        pack::VectorFillDesc solid, fill;
        fill.kind = 3;
        // Must equal the id of the bitmap item above, so that the fill finds its picture.
        fill.bitmapId = 9;
        pack::VectorShapeDesc shape;
        shape.fills = {solid, fill};
        shape.strokeColours = {0xFF00FF00};
        shape.subshapes = {square};
        pack::VectorItemDesc item;
        item.shapes = {shape};
        pack::VectorDataDesc d;
        d.version = version;
        d.items = {bitmap, item};
        d.right = d.bottom = 200;
        d.maskWidth = d.maskHeight = 4;
        // One byte for each cell of the 4 by 4 mask, 16 in all; changing the mask's size means
        // changing this count.
        d.masks = {Bytes(16, 1)};
        pack::VectorFrameDesc frame;
        pack::VectorElementDesc mask, shown;
        mask.item = shown.item = 1;
        // mask's clipDepth and shown's depth are both 2, which pairs the two elements in one
        // frame.
        mask.clipDepth = 2;
        shown.depth = 2;
        frame.elements = {mask, shown};
        d.frames = {frame};
        Write("fuzz_vector_sprite", ("v" + std::to_string(version)).c_str(), pack::WriteVectorData(d));
    }
}

}  // namespace

// Streams as peers send them, arriving in 7-byte pieces: two framed packets and a raw tail, and
// WebSocket frames (a masked text, a ping, a masked binary message, a close).
void NetSeeds() {
    Bytes packets{0, 6};
    auto put32 = [&packets](uint32_t v) {
        for (int i = 0; i < 4; ++i) packets.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const char* payload : {"hello", "world!"}) {
        put32(kNetPacketTag);
        // The second word is the size of the header itself: three words of 4 bytes. The payload
        // length follows, so "hello" makes a packet of 12 + 5 = 17 bytes.
        put32(12);
        put32(static_cast<uint32_t>(std::strlen(payload)));
        packets.insert(packets.end(), payload, payload + std::strlen(payload));
    }
    // Three bytes cannot fill the 12-byte header, so the stream ends in data that is not a
    // complete packet.
    packets.insert(packets.end(), {'r', 'a', 'w'});
    Write("fuzz_net_frames", "packets", packets);

    Bytes frames{1, 6};
    auto frame = [&frames](const char* text, bool mask, int opcode) {
        int64_t size = 0;
        const auto length = static_cast<int64_t>(std::strlen(text));
        // Called without an output first, which yields the size of the frame, then again to write
        // it into a vector of that size.
        WebSocket_EncodeFrameOp(nullptr, &size, text, length, mask, opcode);
        std::vector<uint8_t> out(static_cast<size_t>(size));
        WebSocket_EncodeFrameOp(out.data(), &size, text, length, mask, opcode);
        frames.insert(frames.end(), out.begin(), out.end());
    };
    frame("hello", true, 0x1);
    frame("ping", false, 0x9);
    frame("bin", true, 0x2);
    frame("", true, 0x8);
    Write("fuzz_net_frames", "websocket", frames);

    // Reliable-UDP datagrams a second apart: data 1, its duplicate, an acknowledgement, an
    // unsequenced packet and a short one.
    Bytes reliable{2, 1};
    auto datagram = [&reliable](uint8_t type, uint32_t sequence, const Bytes& body) {
        // Bytes 0 to 3 are the checksum and byte 4 the type. Type 0 stops at 8 bytes; the other
        // types go on with a sequence number at bytes 8 to 11.
        Bytes d(type == 0 ? 8 : 12, 0);
        d[4] = type;
        if (type != 0)
            for (int i = 0; i < 4; ++i) d[8 + i] = static_cast<uint8_t>(sequence >> (8 * i));
        d.insert(d.end(), body.begin(), body.end());
        // Covers everything after the checksum field, so it must be computed once the body is in
        // place: 10 of the 14 bytes for the packet carrying "hi".
        const uint32_t crc = CRC32_Buffer(d.data() + 4, static_cast<ptrdiff_t>(d.size() - 4));
        for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(crc >> (8 * i));
        // The length goes in one byte, so a datagram may not exceed 255 bytes; the largest here
        // has 17.
        reliable.push_back(static_cast<uint8_t>(d.size()));
        reliable.insert(reliable.end(), d.begin(), d.end());
    };
    datagram(1, 1, {'h', 'i'});
    datagram(1, 1, {'h', 'i'});
    datagram(2, 2, {1, 0, 0, 0, 9});
    datagram(0, 0, {'u'});
    // A datagram of 4 bytes, which ends before its type byte.
    reliable.insert(reliable.end(), {4, 0xFF, 0xFF, 0xFF, 0xFF});
    Write("fuzz_net_frames", "reliable", reliable);

    // A server's frames to our client: text, three fragments, a ping, an unknown opcode, a close.
    Bytes server{3, 5};
    // Server frames carry no mask. 0x01, 0x00 and 0x80 are a text start, a continuation and the
    // final continuation, which join to "abc". The binary frame uses the 126 form with a two-byte
    // length for a mere 3 bytes, and the close carries 0x03E8, status 1000.
    for (const Bytes& f :
         {Bytes{0x81, 2, 'h', 'i'}, Bytes{0x01, 1, 'a'}, Bytes{0x00, 1, 'b'}, Bytes{0x80, 1, 'c'},
          Bytes{0x89, 1, 'p'}, Bytes{0x83, 0}, Bytes{0x82, 126, 0, 3, 1, 2, 3}, Bytes{0x88, 2, 0x03, 0xE8}})
        server.insert(server.end(), f.begin(), f.end());
    Write("fuzz_net_frames", "client", server);
}

void PutU32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts the closing zero: "watch" is announced as 6.
void PutText(Bytes* out, const std::string& text) {
    PutU32(out, static_cast<uint32_t>(text.size() + 1));
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

// Assembles the lines as the one code entry of a throwaway program and returns its bare words,
// since a watch block carries code without a game file around it.
std::vector<uint32_t> WatchWords(const std::string& body) {
    pack::AssembledProgram program;
    std::string error;
    if (!pack::AssembleBytecode(".code w\n" + body, &program, &error)) {
        std::fprintf(stderr, "watch seed: %s\n", error.c_str());
        std::exit(1);
    }
    return program.blocks.at(program.codes.at(0).block).words;
}

// One watch block as the debugger sends it: text, code, variable and function references (one use
// each, at `offset`), string table and push.ds fix-ups.
void PutWatch(Bytes* out, const std::vector<uint32_t>& code, const char* variable, const char* function,
              uint32_t offset, const std::vector<std::string>& strings, const std::vector<uint32_t>& fixups) {
    PutText(out, "watch");
    // The size is in bytes, though the code is held as 4-byte words.
    PutU32(out, static_cast<uint32_t>(code.size() * 4));
    for (uint32_t w : code) PutU32(out, w);
    PutU32(out, variable ? 1 : 0);
    // A null name writes only the count 0. Otherwise name, one use, a further word and the offset
    // follow; the function record below has the same shape without that further word.
    if (variable) PutText(out, variable), PutU32(out, 1), PutU32(out, 0), PutU32(out, offset);
    PutU32(out, function ? 1 : 0);
    if (function) PutText(out, function), PutU32(out, 1), PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(strings.size()));
    for (const std::string& text : strings) PutText(out, text);
    PutU32(out, static_cast<uint32_t>(fixups.size()));
    for (uint32_t at : fixups) PutU32(out, at);
}

// The input is read both as a condition (one block) and as a watch request (count, id, block).
void WatchSeeds() {
    Bytes number;
    PutWatch(&number, WatchWords(" push.d 0.6\n ret.d\n"), nullptr, nullptr, 0, {}, {});
    Write("fuzz_debug_watch", "condition", number);

    std::vector<uint32_t> text = WatchWords(" ret.s\n");
    // Two words go ahead of `ret.s` as the string push, and the fix-up value 4 is the byte offset
    // of the second one.
    text.insert(text.begin(), {0, 0});
    Bytes table;
    PutWatch(&table, text, nullptr, nullptr, 0, {"from the table"}, {4});
    Write("fuzz_debug_watch", "string_table", table);

    Bytes watches;
    // The number of watches; it must match the id and block pairs that follow.
    PutU32(&watches, 3);
    PutU32(&watches, 1);
    PutWatch(&watches, WatchWords(" push.v self.x\n ret.v\n"), "x", nullptr, 0, {}, {});
    PutU32(&watches, 2);
    // The offset 16 is where the call begins: `push.d` takes 12 bytes, a word and an 8-byte
    // number, and `conv.d.v` another 4. A change to the lines before the call moves it.
    PutWatch(&watches, WatchWords(" push.d 2\n conv.d.v\n call.i abs 1\n ret.v\n"), nullptr, "abs", 16, {},
             {});
    PutU32(&watches, 3);
    // An integer division by zero, so the error path of an evaluation is covered too.
    PutWatch(&watches, WatchWords(" push.i 1\n push.i 0\n div.i.i\n ret.i\n"), nullptr, nullptr, 0, {}, {});
    Write("fuzz_debug_watch", "watches", watches);

    Bytes loop;
    // The branch goes to itself and nothing returns, so the code can end only if whatever runs it
    // sets a limit.
    PutWatch(&loop, WatchWords("top: b top\n"), nullptr, nullptr, 0, {}, {});
    Write("fuzz_debug_watch", "endless_loop", loop);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessel-fuzz-seeds OUTPUT\n");
        return 2;
    }
    g_out = argv[1];
    GameDataSeeds();
    BytecodeSeeds();
    WatchSeeds();
    ImageSeeds();
    // The groups above need just the pack writers and the image libraries. From here on built-ins,
    // buffers and a running game are used, which need the runtime started.
    fuzz::InitRuntime();
    TextSeeds();
    BufferSeeds();
    HttpSeeds();
    GamepadSeeds();
    AudioSeeds();
    SavedGameSeeds();
    RecordingSeeds();
    SkeletonSeeds();
    VectorSeeds();
    NetSeeds();
    return 0;
}
