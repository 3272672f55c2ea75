/*
 * Packs folders and single files through TivolkProxy, unpacks them again and compares the results
 * on disk. Other tests build packs by hand, to feed the unpacker entries and trailers of their own
 * choosing. For these, Record makes an entry's fields, AddEntry hangs them in a tree, PlainPack
 * joins data and tree text, and MakePack compresses that and adds the trailer. A pack is an LZMA
 * stream, the unpacked size in four bytes with the high byte first, and five property bytes.
 * Unpacked, it holds the data area, the tree text, and the text's offset in four bytes with the
 * low byte first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/codec/OwnBase64.h"
#include "foundation/tree/serialize_utf8.h"
#include "services/tivolk/FileOps.h"
#include "services/tivolk/FolderPack.h"
#include "services/tivolk/LzmaCodec.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

// Replaces the pause between retries, so that operations that fail and are retried cost the tests
// no waiting.
void NoPause(unsigned) {}

// The count is a global because the pause hook is a plain function with no place for state; a test
// must set it to zero before it counts.
int g_pauses = 0;
void CountPause(unsigned) {
    ++g_pauses;
}

// Appends the low byte first: 0x1234 in 4 bytes gives 34 12 00 00. More than 8 bytes would shift
// beyond the width of v.
void PutLe(Bytes& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

uint64_t GetLe(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    // Each byte is widened to 64 bits before the shift, as an int could not hold the shifts up to
    // 56 that an 8-byte field needs.
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t{p[i]} << (8 * i);
    return v;
}

// An entry record; the times are FILETIMEs (0: none), the creation time is 0.
std::string Record(uint32_t flags, uint32_t offset, uint32_t length, uint64_t accessed = 0,
                   uint64_t written = 0) {
    // The fields start at 0 (flags), 4 (created), 12 (accessed), 20 (written), 28 (offset) and 32
    // (length), 36 bytes in all. EmptyFolderPackLayout reads a real record back at these places.
    Bytes rec;
    PutLe(rec, flags, 4);
    PutLe(rec, 0, 8);
    PutLe(rec, accessed, 8);
    PutLe(rec, written, 8);
    PutLe(rec, offset, 4);
    PutLe(rec, length, 4);
    // 36 bytes become 36 / 3 * 4 = 48 characters without padding, so 64 leaves room for the
    // closing zero that the conversion to std::string relies on.
    char text[64];
    OwnBase64EncodeBuf(text, rec.data(), static_cast<int>(rec.size()));
    return text;
}

// The returned node lets calls be nested: adding to the result of another AddEntry puts the new
// entry inside that folder.
serialize_utf8* AddEntry(serialize_utf8& parent, const std::string& name, const std::string& fd) {
    serialize_utf8* node = parent.add_child("fd");
    node->set_attr("fd", fd);
    node->set_attr("fn", name);
    return node;
}

// A pack file around an uncompressed pack; sizeField 0 means the true size.
Bytes MakePack(const Bytes& plain, uint32_t sizeField = 0) {
    // The 9 spare bytes are the trailer's: 4 for the size and 5 for the properties. len goes in as
    // the room for the stream alone and comes back as its true length, to which the buffer is cut
    // before the trailer is appended.
    Bytes out(tivolk::LzmaStreamBound(plain.size()) + 9);
    size_t len = out.size() - 9;
    unsigned char props[5];
    EXPECT_EQ(tivolk::LzmaEncodeRaw(out.data(), &len, plain.data(), plain.size(), props), 0);
    out.resize(len);
    // A size other than zero lets a test claim more than the stream holds while the stream itself
    // stays intact.
    const uint32_t size = sizeField ? sizeField : static_cast<uint32_t>(plain.size());
    // High byte first, unlike the numbers inside the pack: a size of 300 is written as 00 00 01
    // 2C.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(size >> (8 * i)));
    out.insert(out.end(), props, props + 5);
    return out;
}

Bytes PlainPack(const Bytes& data, const serialize_utf8& tree) {
    Bytes plain = data;
    const std::string text = tree.generate();
    plain.insert(plain.end(), text.begin(), text.end());
    // The text starts where the data ends, so the data's length is its offset: after 5 bytes of
    // data the pack closes with 05 00 00 00.
    PutLe(plain, data.size(), 4);
    return plain;
}

class FolderPackTest : public ::testing::Test {
protected:
    void SetUp() override { tivolk::SetRetryPause(NoPause); }
    // The hook is not part of the fixture and would outlast it, so it is reset here, also for the
    // test that installs CountPause.
    void TearDown() override { tivolk::SetRetryPause(nullptr); }

    fs::path P(const std::string& rel) const { return dir_ / rel; }
    int Pack(const fs::path& src, const fs::path& pack) {
        return proxy_.PackFolder(src.wstring().c_str(), pack.wstring().c_str());
    }
    int Unpack(const fs::path& pack, const fs::path& dest) {
        return proxy_.UnpackFolder(pack.wstring().c_str(), dest.wstring().c_str());
    }

    TempDir temp_{"varnel_pack_"};
    // Refers into temp_, which must therefore be declared first: members are initialised in the
    // order of their declaration.
    const fs::path& dir_ = temp_.path();
    TivolkProxy proxy_;
};

}  // namespace

TEST_F(FolderPackTest, RoundTripKeepsTreeContentsAndTimes) {
    // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, zero included, so
    // text handling anywhere on the way would show.
    std::string binary(3000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 7);
    WriteWholeFile(P("src/top.txt"), "top level");
    WriteWholeFile(P("src/a/b/deep.bin"), binary);
    WriteWholeFile(P("src/a/empty.txt"), "");
    fs::create_directories(P("src/a/nothing"));
    // Times are set only after all the files and folders are made, because adding an entry to a
    // folder changes that folder's own modification time.
    SetModified(P("src/a/b/deep.bin"), 1000000000);
    SetModified(P("src/a/empty.txt"), 1100000000);
    SetModified(P("src/a/nothing"), 1200000000);
    SetModified(P("src/a/b"), 1300000000);
    SetModified(P("src"), 1400000000);

    ASSERT_EQ(Pack(P("src//"), P("out.pack")), 0);  // trailing separators are dropped
    // Neither dest nor dest/x exists yet, so unpacking has to make the parent folder too.
    ASSERT_EQ(Unpack(P("out.pack"), P("dest/x")), 0);

    EXPECT_EQ(ReadWholeFile(P("dest/x/top.txt")), "top level");
    EXPECT_EQ(ReadWholeFile(P("dest/x/a/b/deep.bin")), binary);
    // An empty file and an empty folder have no bytes in the data area; only their records can
    // bring them back, each as the right kind.
    EXPECT_TRUE(fs::is_regular_file(P("dest/x/a/empty.txt")));
    EXPECT_EQ(fs::file_size(P("dest/x/a/empty.txt")), 0u);
    EXPECT_TRUE(fs::is_directory(P("dest/x/a/nothing")));
    EXPECT_TRUE(fs::is_empty(P("dest/x/a/nothing")));
    // Folder times are set after their contents were written.
    EXPECT_EQ(ModifiedAt(P("dest/x/a/b/deep.bin")), 1000000000);
    EXPECT_EQ(ModifiedAt(P("dest/x/a/empty.txt")), 1100000000);
    EXPECT_EQ(ModifiedAt(P("dest/x/a/nothing")), 1200000000);
    EXPECT_EQ(ModifiedAt(P("dest/x/a/b")), 1300000000);
    EXPECT_EQ(ModifiedAt(P("dest/x")), 1400000000);
}

TEST_F(FolderPackTest, EmptyFolderPackLayout) {
    fs::create_directories(P("empty"));
    SetModified(P("empty"), 1234567890);
    ASSERT_EQ(Pack(P("empty"), P("e.pack")), 0);

    const std::string raw = ReadWholeFile(P("e.pack"));
    const Bytes file(raw.begin(), raw.end());
    ASSERT_GT(file.size(), 9u);
    EXPECT_EQ(Bytes(file.end() - 5, file.end()), Bytes({0x5D, 0, 0, 0, 1}));
    // The trailer is 9 bytes, so the size field begins 9 from the end and the properties 5 from
    // the end.
    const unsigned char* sizeField = file.data() + file.size() - 9;
    const size_t size =
        (size_t{sizeField[0]} << 24) | (sizeField[1] << 16) | (sizeField[2] << 8) | sizeField[3];
    Bytes plain(size);
    // Both lengths go in as limits and come back as the counts used. The stream's length leaves
    // out the trailer.
    size_t produced = size, streamLen = file.size() - 9;
    ASSERT_EQ(tivolk::LzmaDecodeRaw(plain.data(), &produced, file.data(), &streamLen,
                                    file.data() + file.size() - 5),
              0);
    EXPECT_EQ(GetLe(plain.data() + size - 4, 4), 0u);  // empty data area

    serialize_utf8 tree;
    // With no data the text begins at the very start of the pack, and only the 4 offset bytes
    // behind it are left out.
    ASSERT_TRUE(tree.load(std::string(plain.begin(), plain.end() - 4)));
    EXPECT_EQ(tree.get_name(), "fd");
    EXPECT_EQ(tree.get_attr("fn"), "empty");
    EXPECT_TRUE(tree.children().empty());
    const std::string fd = tree.get_attr("fd");
    ASSERT_EQ(fd.size(), 48u);
    unsigned char rec[40] = {};
    ASSERT_EQ(OwnBase64DecodeBuf(rec, fd.c_str(), 48), 36);
    EXPECT_EQ(GetLe(rec, 4), 4u);                                          // a folder
    EXPECT_EQ(GetLe(rec + 20, 8), tivolk::UnixToFileTime(1234567890, 0));  // last write
    // One 8-byte read covers the two neighbouring 4-byte fields.
    EXPECT_EQ(GetLe(rec + 28, 8), 0u);                                     // offset, length

    ASSERT_EQ(Unpack(P("e.pack"), P("restored")), 0);
    EXPECT_TRUE(fs::is_directory(P("restored")));
    EXPECT_EQ(ModifiedAt(P("restored")), 1234567890);
}

// The root entry is here a file and not a folder, so the destination names the new file itself;
// the packed name one.txt is not used.
TEST_F(FolderPackTest, SingleFileUnpacksAtDestinationItself) {
    WriteWholeFile(P("one.txt"), "just one");
    ASSERT_EQ(Pack(P("one.txt"), P("f.pack")), 0);
    ASSERT_EQ(Unpack(P("f.pack"), P("copy.txt")), 0);
    EXPECT_EQ(ReadWholeFile(P("copy.txt")), "just one");
}

TEST_F(FolderPackTest, FailedWritesAreReported) {
    fs::create_directories(P("src"));
    // The folder that should receive the pack does not exist.
    EXPECT_EQ(Pack(P("src"), P("no/such/dir/out.pack")), -1);

    // Sparse: more than unpacking accepts, without using the disk.
    fs::create_directories(P("big"));
    {
        const int fd = open(P("big/huge.bin").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // ftruncate only sets the length, one byte above the limit, and writes no data.
        ASSERT_EQ(ftruncate(fd, off_t{tivolk::kPackSizeLimit} + 1), 0);
        close(fd);
    }
    EXPECT_EQ(Pack(P("big"), P("big.pack")), -1);
    // A refused source must not leave a partial pack behind.
    EXPECT_FALSE(fs::exists(P("big.pack")));
}

// Entries with bad names or ranges are dropped or emptied one by one, while the unpacking as a
// whole still succeeds.
TEST_F(FolderPackTest, HostileEntriesStayInsideDestination) {
    const Bytes data = {'e', 'v', 'i', 'l', '!'};
    serialize_utf8 tree("fd");
    tree.set_attr("fd", Record(4, 0, 0));
    tree.set_attr("fn", "root");
    // These entries have a valid range, so only their names can keep them from being written. A
    // backslash is refused although Linux allows it in a file name.
    for (const char* name : {"..", ".", "", "../escaped", "/tmp/abs", "a\\b"})
        AddEntry(tree, name, Record(2, 0, 5));
    AddEntry(tree, "ok.txt", Record(2, 0, 5));
    // The range ends at 3 + 5 = 8, past the 5 bytes of data.
    AddEntry(tree, "beyond.txt", Record(2, 3, 5));
    // The end is 0x100000010, which a 32-bit sum would turn into 0x10; the range must be judged
    // without that wrap.
    AddEntry(tree, "wraps.txt", Record(2, 0xFFFFFFF0u, 0x20));
    // A folder that is skipped takes its contents with it: up.txt may appear neither above the
    // destination nor in it.
    AddEntry(*AddEntry(tree, "..", Record(4, 0, 0)), "up.txt", Record(2, 0, 5));
    WriteWholeFile(P("hostile.pack"), MakePack(PlainPack(data, tree)));

    ASSERT_EQ(Unpack(P("hostile.pack"), P("out/dest")), 0);
    EXPECT_EQ(ReadWholeFile(P("out/dest/ok.txt")), "evil!");
    // Bytes outside the data area are not written: those files are made empty.
    EXPECT_EQ(ReadWholeFile(P("out/dest/beyond.txt")), "");
    EXPECT_EQ(ReadWholeFile(P("out/dest/wraps.txt")), "");
    std::vector<std::string> made;
    // The listing starts one level above the destination, so that a file that climbed out by one
    // step would be seen. It is sorted because folder iteration has no fixed order.
    for (const auto& item : fs::recursive_directory_iterator(P("out")))
        made.push_back(fs::relative(item.path(), P("out")).string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, std::vector<std::string>(
                        {"dest", "dest/beyond.txt", "dest/ok.txt", "dest/wraps.txt"}));
}

TEST_F(FolderPackTest, EntriesThatCannotBeMadeAreSkippedAtOnce) {
    const Bytes data = {'o', 'k'};
    serialize_utf8 tree("fd");
    tree.set_attr("fd", Record(4, 0, 0));
    tree.set_attr("fn", "root");
    AddEntry(tree, "a", Record(4, 0, 0));
    AddEntry(tree, "a", Record(2, 0, 2));  // a file named like the folder just made
    // 300 characters exceed the 255 bytes that common Linux file systems allow for a name.
    AddEntry(tree, std::string(300, 'n'), Record(2, 0, 2));
    AddEntry(tree, "linked.txt", Record(2, 0, 2));
    AddEntry(*AddEntry(tree, "linked", Record(4, 0, 0)), "x.txt", Record(2, 0, 2));
    // Comes last, so that it is written only if the walk goes on after the entries that had to be
    // skipped.
    AddEntry(tree, "ok.txt", Record(2, 0, 2));
    WriteWholeFile(P("p.pack"), MakePack(PlainPack(data, tree)));
    // Links already standing in the destination are not followed out of it.
    WriteWholeFile(P("outside/target.txt"), "outside");
    fs::create_directories(P("dest"));
    fs::create_symlink(P("outside/target.txt"), P("dest/linked.txt"));
    fs::create_directory_symlink(P("outside"), P("dest/linked"));

    g_pauses = 0;
    // Takes the place of the NoPause that SetUp installed, so that a retry becomes countable.
    tivolk::SetRetryPause(CountPause);
    ASSERT_EQ(Unpack(P("p.pack"), P("dest")), 0);
    EXPECT_EQ(g_pauses, 0);  // no retries of what a retry cannot mend
    EXPECT_EQ(ReadWholeFile(P("dest/ok.txt")), "ok");
    EXPECT_TRUE(fs::is_directory(P("dest/a")));
    EXPECT_EQ(ReadWholeFile(P("outside/target.txt")), "outside");
    EXPECT_FALSE(fs::exists(P("outside/x.txt")));
}

TEST_F(FolderPackTest, SourceDepthAndLinks) {
    // As deep as unpacking reads back (the root and 255 levels below it), and one level more.
    fs::path deepest = P("deep");
    // Counts from 1 because "deep" is itself the first level; with a limit of 256 the loop adds
    // 255 folders.
    for (int level = 1; level < serialize_utf8::kMaxDepth; ++level)
        deepest /= "d";
    fs::create_directories(deepest);
    ASSERT_EQ(Pack(P("deep"), P("deep.pack")), 0);
    ASSERT_EQ(Unpack(P("deep.pack"), P("deep.out")), 0);
    EXPECT_TRUE(fs::is_directory(P("deep.out") / fs::relative(deepest, P("deep"))));
    fs::create_directory(deepest / "d");
    // Packing refuses what unpacking could not read back, rather than writing a pack that is of no
    // use.
    EXPECT_EQ(Pack(P("deep"), P("deeper.pack")), -1);
    EXPECT_FALSE(fs::exists(P("deeper.pack")));

    // A source path that names its folder through a link packs the folder.
    WriteWholeFile(P("real/inside.txt"), "inside");
    fs::create_directory_symlink(P("real"), P("link"));
    ASSERT_EQ(Pack(P("link"), P("link.pack")), 0);
    ASSERT_EQ(Unpack(P("link.pack"), P("link.out")), 0);
    EXPECT_EQ(ReadWholeFile(P("link.out/inside.txt")), "inside");
}

TEST_F(FolderPackTest, DamagedPacksAreRefused) {
    const Bytes data = {'x', 'y'};
    serialize_utf8 tree("fd");
    tree.set_attr("fd", Record(4, 0, 0));
    tree.set_attr("fn", "r");
    // The two times differ, so that mixing up the fields would be noticed.
    const time_t accessed = 1500000000, written = 1600000000;
    AddEntry(
        tree, "f",
        Record(2, 0, 2, tivolk::UnixToFileTime(accessed, 0), tivolk::UnixToFileTime(written, 0)));
    const Bytes plain = PlainPack(data, tree);
    const Bytes good = MakePack(plain);

    // The text offset pointing at the offset field itself, or far beyond the pack.
    Bytes badOffset(plain.begin(), plain.end() - 4);
    PutLe(badOffset, plain.size() - 4, 4);
    Bytes hugeOffset(plain.begin(), plain.end() - 4);
    PutLe(hugeOffset, 0xFFFFFFF0u, 4);
    // Half of the stream is kept with the whole trailer, so size and properties are still right
    // and only the stream is short.
    Bytes cut(good.begin(), good.begin() + (good.size() - 9) / 2);
    cut.insert(cut.end(), good.end() - 9, good.end());

    // Each case damages one thing. In the last one the offset is 0, which makes "ab" the text, and
    // that is no tree.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"size above the limit", MakePack(plain, tivolk::kPackSizeLimit + 1)},
        {"size beyond the stream", MakePack(plain, static_cast<uint32_t>(plain.size()) + 1)},
        {"text offset at the offset field", MakePack(badOffset)},
        {"text offset far beyond", MakePack(hugeOffset)},
        {"stream cut short", cut},
        {"shorter than the trailer", Bytes(good.end() - 8, good.end())},
        {"no tree text", MakePack(Bytes{'a', 'b', 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(P("bad.pack"), c.file);
        EXPECT_EQ(Unpack(P("bad.pack"), P("dest")), -1);
        // Refusal has to come before anything is created. The cases share this path, so a leftover
        // would also show in the next one.
        EXPECT_FALSE(fs::exists(P("dest")));
    }
    EXPECT_EQ(Unpack(P("missing.pack"), P("dest")), -1);

    // The undamaged pack must unpack, which shows that the refusals above come from the damage and
    // not from the way the packs are built.
    WriteWholeFile(P("good.pack"), good);
    ASSERT_EQ(Unpack(P("good.pack"), P("dest")), 0);
    struct stat st {};  // before reading the file, which may move its access time
    ASSERT_EQ(stat(P("dest/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_atime, accessed);
    EXPECT_EQ(st.st_mtime, written);
    EXPECT_EQ(ReadWholeFile(P("dest/f")), "xy");
}
