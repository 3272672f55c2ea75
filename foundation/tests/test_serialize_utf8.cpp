#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/crt_rand.h"

namespace {

// Test notation: '<' stands for the opening byte 0xFE and '>' for the closing byte 0xFF.
std::string F(const std::string& notation) {
    std::string s = notation;
    for (char& c : s) {
        if (c == '<')
            c = '\xFE';
        if (c == '>')
            c = '\xFF';
    }
    return s;
}

std::string Notation(const std::string& bytes) {
    std::string s = bytes;
    for (char& c : s) {
        if (c == '\xFE')
            c = '<';
        if (c == '\xFF')
            c = '>';
    }
    return s;
}

// Nested node text of the given depth: every level has a pair ("N", "").
std::string NestedText(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += F("<<N><>");
    for (int i = 0; i < depth; ++i)
        s += F(">");
    return s;
}

}  // namespace

TEST(SerializeUtf8, WritesTheDocumentedBytesAndReadsThemBack) {
    serialize_utf8 rh("RH");
    ASSERT_TRUE(rh.set_attr("TA", "20"));
    serialize_utf8* tt = rh.add_child("TT");
    ASSERT_NE(tt, nullptr);
    ASSERT_TRUE(tt->set_attr("TT", "1"));
    ASSERT_TRUE(tt->set_attr("ES", "0"));

    const std::string expected =
        "\xFE\xFERH\xFF\xFE\xFF\xFETA\xFF\xFE"
        "20\xFF\xFE\xFETT\xFF\xFE"
        "1\xFF\xFE"
        "ES\xFF\xFE"
        "0\xFF\xFF\xFF";
    EXPECT_EQ(rh.generate(), expected);

    serialize_utf8 back;
    ASSERT_TRUE(back.load(expected));
    EXPECT_EQ(back.get_name(), "RH");
    EXPECT_EQ(back.get_attr_int("TA"), 20);
    ASSERT_EQ(back.children().size(), 1u);
    EXPECT_EQ(back.find_child("TT")->get_value(), "1");
    EXPECT_EQ(back.find_child("TT")->get_attr("ES"), "0");
    EXPECT_EQ(back.generate(), expected);
}

TEST(SerializeUtf8, InvalidNamesAndValuesAreRefused) {
    EXPECT_EQ(serialize_utf8("a\xFF").get_name(), "ERR_NAME");
    EXPECT_EQ(serialize_utf8(static_cast<const char*>(nullptr)).get_name(), "ERR_NAME");

    serialize_utf8 node("n");
    EXPECT_EQ(node.add_child("x\xFE"), nullptr);
    EXPECT_EQ(node.add_child(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_TRUE(node.children().empty());

    ASSERT_TRUE(node.set_attr("k", "old"));
    EXPECT_FALSE(node.set_attr("k", "new\xFE"));
    EXPECT_FALSE(node.set_attr("k", nullptr));
    EXPECT_FALSE(node.set_attr("k\xFF", "v"));
    EXPECT_EQ(node.get_attr("k"), "old");

    // Renaming takes the same check as the pairs, so the text form stays readable.
    EXPECT_FALSE(node.set_name("bad\xFE"));
    EXPECT_FALSE(node.set_name("bad\xFF"));
    EXPECT_EQ(node.get_name(), "n");
    EXPECT_TRUE(node.set_name("m"));
    EXPECT_EQ(node.get_name(), "m");

    serialize_utf8 empty;
    EXPECT_TRUE(empty.set_name("first"));
    EXPECT_EQ(empty.attrs().size(), 1u);
}

// Whatever the writer accepts as a name, the reader gives back: names it would change (leading
// white space, skipped after an opening byte) or drop (the noise name) are refused by every
// way of writing one, and the names kept read back whole as pairs and as nodes.
TEST(SerializeUtf8, NamesTheReaderWouldNotGiveBackAreRefused) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {" x", false},  {"\tA", false}, {"\nN", false}, {"\r", false},
        {"_@!", false}, {"x", true},    {"x ", true},   {"a b", true},
        {"", true},     {"_@!x", true}, {"_@", true},   {"\xE6\x95\xB0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Notation(c.name));
        EXPECT_EQ(serialize_utf8::is_writable_name(c.name), c.accepted);

        serialize_utf8 root("root");
        EXPECT_EQ(root.set_attr(c.name, "v"), c.accepted);
        serialize_utf8* child = root.add_child(c.name);
        EXPECT_EQ(child != nullptr, c.accepted);
        serialize_utf8 renamed("old");
        EXPECT_EQ(renamed.set_name(c.name), c.accepted);
        EXPECT_EQ(renamed.get_name(), c.accepted ? c.name : "old");
        EXPECT_EQ(serialize_utf8(c.name).get_name(), c.accepted ? c.name : "ERR_NAME");

        if (!c.accepted) {
            EXPECT_EQ(root.attrs().size(), 1u);
            EXPECT_TRUE(root.children().empty());
            continue;
        }
        child->set_attr("k", "w");
        serialize_utf8 back;
        ASSERT_TRUE(back.load(root.generate(true)));
        EXPECT_EQ(back.generate(), root.generate());
        EXPECT_EQ(back.get_attr(c.name), "v");
        ASSERT_NE(back.find_child(c.name), nullptr);
        EXPECT_EQ(back.find_child(c.name)->get_attr("k"), "w");
    }
}

TEST(SerializeUtf8, PairsKeepOrderAndFirstMatchWins) {
    serialize_utf8 node("n");
    node.set_attr("a", "1");
    node.set_attr("b", "2");
    node.set_attr("a", "3");  // in place
    node.set_attr("n", "own value");
    ASSERT_EQ(node.attrs().size(), 3u);
    EXPECT_EQ(node.attrs()[0], serialize_utf8::Pair("n", "own value"));
    EXPECT_EQ(node.attrs()[1], serialize_utf8::Pair("a", "3"));
    EXPECT_EQ(node.attrs()[2], serialize_utf8::Pair("b", "2"));
    EXPECT_EQ(node.get_value(), "own value");

    EXPECT_EQ(node.get_attr("missing"), "");
    EXPECT_EQ(node.get_attr_int("missing"), 0);
    node.set_attr_int("neg", -42);
    EXPECT_EQ(node.get_attr("neg"), "-42");
    node.set_attr("num", " 17abc");
    EXPECT_EQ(node.get_attr_int("num"), 17);
    node.set_attr("num", "99999999999999");
    EXPECT_EQ(node.get_attr_int("num"), 2147483647);

    EXPECT_TRUE(node.set_attr_w("w", L"\u00e9\u4e2d\U0001F600"));
    EXPECT_EQ(node.get_attr("w"), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(node.get_attr_w("w"), L"\u00e9\u4e2d\U0001F600");

    EXPECT_TRUE(node.remove_attr("a"));
    EXPECT_FALSE(node.remove_attr("a"));
    EXPECT_EQ(node.attrs()[1].first, "b");

    // Several pairs of one name (as text may hold them): lookups take the first.
    serialize_utf8 dup;
    ASSERT_TRUE(dup.load(F("<<d><><k><1><k><2>>")));
    EXPECT_EQ(dup.get_attr("k"), "1");
    EXPECT_TRUE(dup.remove_attr("k"));
    EXPECT_EQ(dup.get_attr("k"), "2");
}

TEST(SerializeUtf8, EmptyNodesWriteNothing) {
    serialize_utf8 root("r");
    root.add_child("")->clear_attrs();  // no pairs, no children
    serialize_utf8* holder = root.add_child("h");
    holder->clear_attrs();  // no pairs, but a child with a pair
    holder->add_child("c");
    EXPECT_EQ(serialize_utf8().generate(), "");
    EXPECT_EQ(Notation(root.generate()), "<<r><><<<c><>>>>");

    serialize_utf8 back;
    ASSERT_TRUE(back.load(root.generate()));
    ASSERT_EQ(back.children().size(), 1u);
    EXPECT_EQ(back.children()[0]->get_name(), "");
    EXPECT_NE(back.children()[0]->find_child("c"), nullptr);
}

TEST(SerializeUtf8, NoiseIsDrawnFromTheProcessRandAndDroppedOnReading) {
    serialize_utf8 root("r");
    root.set_attr("a", "1");
    root.add_child("c1")->set_attr("x", "y");
    root.add_child("c2");
    root.set_attr("_@!", "never written");

    crt_srand(1234);
    const std::string noisy = root.generate(true);

    // The same draws give the expected noise pair after each node's first pair.
    crt_srand(1234);
    auto noise = [] {
        int count = crt_rand() % 7 + 1;
        std::string letters;
        for (int i = 0; i < count; ++i)
            letters += static_cast<char>('A' + crt_rand() % 26);
        return "<_@!><" + letters + ">";
    };
    std::string expected = "<<r><>" + noise() + "<a><1>";
    expected += "<<c1><>" + noise() + "<x><y>>";
    expected += "<<c2><>" + noise() + ">>";
    EXPECT_EQ(Notation(noisy), expected);

    serialize_utf8 back;
    ASSERT_TRUE(back.load(noisy));
    EXPECT_EQ(back.generate(false), root.generate(false));
    EXPECT_EQ(back.get_attr("_@!"), "");
    EXPECT_EQ(back.find_child("c1")->attrs().size(), 2u);
}

TEST(SerializeUtf8, ReadsMalformedTextAsDocumented) {
    struct Case {
        const char* text;  // in test notation
        bool result;
        const char* written;  // the tree read, written again without noise
    };
    const Case cases[] = {
        {"", false, ""},
        {"no opening byte > at all", false, ""},
        {"junk<<a><1>>", true, "<<a><1>>"},
        {"<", true, ""},
        {"<>", true, ""},
        {"<><a><1>>", true, "<<a><1>>"},  // stray closing byte dropped
        // Whitespace between items and after an opening byte is ignored; before a name it
        // is dropped from the name; inside a value it stays.
        {"< \n<\t a>< v 1 > \r\n< <b><2>>>", true, "<<a>< v 1 ><<b><2>>>"},
        // Whitespace before a node's closing byte makes that byte stray: the node goes on
        // reading its parent's items as its own.
        {"<<r><><<c><1> ><<d><>>>", true, "<<r><><<c><1><<d><>>>>"},
        {"<<a><1><_@!><XY><b><2>>", true, "<<a><1><b><2>>"},
        // Text cut short inside a pair.
        {"<<a><1><<b", true, "<<a><1><<><>>>"},
        {"<<a><12", true, "<<a><>>"},
        {"<<a>", true, "<<a><>>"},
        {"<<a", true, "<<><>>"},
        // Anything after the root's closing byte is ignored.
        {"<<a><1>><<b><2>>", true, "<<a><1>>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        serialize_utf8 node("stale");
        node.add_child("old");
        EXPECT_EQ(node.load(F(c.text)), c.result);
        EXPECT_EQ(Notation(node.generate()), c.written);
    }
    EXPECT_FALSE(serialize_utf8().load(static_cast<const char*>(nullptr)));
}

TEST(SerializeUtf8, RefusesNestingBeyondTheDepthLimit) {
    serialize_utf8 node;
    ASSERT_TRUE(node.load(NestedText(serialize_utf8::kMaxDepth)));
    EXPECT_EQ(node.generate(), NestedText(serialize_utf8::kMaxDepth));

    EXPECT_FALSE(node.load(NestedText(serialize_utf8::kMaxDepth + 1)));
    EXPECT_TRUE(node.attrs().empty());
    EXPECT_TRUE(node.children().empty());

    // Hostile text: a long run of opening bytes must not exhaust the stack.
    EXPECT_FALSE(node.load(std::string(1000000, '\xFE')));
    EXPECT_TRUE(node.children().empty());
}

// A bounded load counts every node, the root and nested ones; one more than the bound refuses
// the whole text, which then leaves the node empty.
TEST(SerializeUtf8, ABoundedLoadRefusesOneNodeMore) {
    const std::string text = F("<<r><><<a><1><<b><2>>><<c><3>>>");  // four nodes
    struct Case {
        size_t bound;
        bool loaded;
    };
    for (const Case& c : {Case{4, true}, Case{100, true}, Case{3, false}, Case{0, false}}) {
        SCOPED_TRACE(c.bound);
        serialize_utf8 node("stale");
        node.add_child("old");
        bool tooMany = !c.loaded;
        EXPECT_EQ(node.load(text, c.bound, &tooMany), c.loaded);
        EXPECT_EQ(tooMany, !c.loaded);
        EXPECT_EQ(Notation(node.generate()), c.loaded ? Notation(text) : "");
    }
    // A text refused for another reason is not one of too many nodes.
    serialize_utf8 node;
    bool tooMany = true;
    EXPECT_FALSE(node.load(NestedText(serialize_utf8::kMaxDepth + 1), 1000, &tooMany));
    EXPECT_FALSE(tooMany);
    EXPECT_FALSE(node.load("no opening byte", 10, &tooMany));
    EXPECT_FALSE(tooMany);
}

TEST(SerializeUtf8, ChildrenAreFoundTakenOutRemovedAndCopied) {
    serialize_utf8 root("r");
    serialize_utf8* row1 = root.add_child("ROW");
    row1->set_attr("i", "1");
    root.add_child("other");
    serialize_utf8* row2 = root.add_child_w(L"ROW");
    row2->set_attr("i", "2");
    row2->add_child("deep")->set_attr("v", "x");

    EXPECT_EQ(root.find_child("ROW"), row1);
    EXPECT_EQ(root.find_child_w(L"other"), root.children()[1]);
    EXPECT_EQ(root.find_child("none"), nullptr);

    // A deep copy shares nothing with its source.
    serialize_utf8 other("o");
    serialize_utf8* copy = other.add_child_copy(row2);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, row2);
    EXPECT_EQ(copy->generate(), row2->generate());
    row2->find_child("deep")->set_attr("v", "changed");
    EXPECT_EQ(copy->find_child("deep")->get_attr("v"), "x");
    EXPECT_EQ(other.add_child_copy(nullptr), nullptr);

    // Taken out, the node belongs to the caller again.
    std::unique_ptr<serialize_utf8> taken(root.unlink_child(row1));
    EXPECT_EQ(taken.get(), row1);
    EXPECT_EQ(root.unlink_child(row1), nullptr);
    EXPECT_EQ(root.unlink_child(&other), nullptr);
    EXPECT_EQ(root.find_child("ROW"), row2);

    ASSERT_TRUE(root.attach_child(taken.release()));
    EXPECT_EQ(root.children().back(), row1);
    EXPECT_FALSE(root.attach_child(&root));
    EXPECT_FALSE(root.attach_child(nullptr));

    EXPECT_EQ(root.remove_children("ROW"), 2);
    ASSERT_EQ(root.children().size(), 1u);
    EXPECT_EQ(root.children()[0]->get_name(), "other");
    EXPECT_EQ(root.remove_children("ROW"), 0);

    // A node whose name holds a frame byte (text may produce one) is neither attached nor
    // copied.
    auto odd = std::make_unique<serialize_utf8>();
    ASSERT_TRUE(odd->load(F("<<a<b><>>")));
    ASSERT_EQ(odd->get_name(),
              "a\xFE"
              "b");
    EXPECT_FALSE(root.attach_child(odd.get()));
    EXPECT_EQ(root.add_child_copy(odd.get()), nullptr);
    EXPECT_EQ(root.children().size(), 1u);
}

TEST(SerializeUtf8, MovesTransferTheWholeTree) {
    serialize_utf8 a("a");
    serialize_utf8* child = a.add_child("c");
    serialize_utf8 b(std::move(a));
    EXPECT_EQ(b.find_child("c"), child);
    EXPECT_TRUE(a.children().empty());
    serialize_utf8 c;
    c = std::move(b);
    EXPECT_EQ(c.get_name(), "a");
    EXPECT_EQ(c.find_child("c"), child);
}
