/*
 * Tests the records of a rule text (the head, its problem type and its level fraction) and the
 * functions that split, store and encrypt such a text. Records go into a serialize_utf8 node
 * through Generate and come back through Load, and the expected bytes are put together by hand
 * with Pair and Node. The fixture sets a recording service as the global Tivolk pointer, so a test
 * can check both a result and the diagnostics reported on the way. Tests that store something
 * first point g_pDbMap or g_pDbSample at a local fake, because without a store the save and read
 * functions give empty results.
 */
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/records/DifficultLevel.h"
#include "foundation/records/FengShu.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleText.h"
#include "foundation/records/TiType.h"
#include "foundation/tree/NodeWrite.h"
#include "foundation/tree/serialize_utf8.h"
#include "testsupport/FakeStores.h"
#include "testsupport/RecordingTivolk.h"

namespace {

// The text form of one pair and of one node.
std::string Pair(const std::string& name, const std::string& value) {
    // The frame bytes stay in literals of their own: a hex escape takes in any hex digits that
    // follow it, such as the "A" of a name.
    return "\xFE" + name + "\xFF\xFE" + value + "\xFF";
}
// The first pair carries the node's name and value, so Pair("CORE", "1042") + Pair("A", "1") is a
// node CORE with the value 1042 and an attribute A. Children follow the last pair.
std::string Node(const std::string& pairs, const std::string& children = "") {
    return "\xFE" + pairs + children + "\xFF";
}

const std::wstring kEasy = L"\u5BB9\u6613";       // 容易
const std::wstring kNormal = L"\u4E00\u822C";     // 一般
const std::wstring kComplex = L"\u590D\u6742";    // 复杂
const std::wstring kHard = L"\u56F0\u96BE";       // 困难
const std::wstring kChallenge = L"\u6311\u6218";  // 挑战
const std::wstring kUnbeaten = L"\u65E0\u654C";   // 无敌

// Has exactly the 32 characters that GetTTKey requires of a core key; tests shorten or alter it to
// get a refused one.
const std::string kCore32 = "0123456789ABCDEF0123456789ABCDEF";

class RuleRecords : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    // The fake stores are locals of the test bodies and are already destroyed when this runs, so
    // the globals must be cleared before the next test can reach them.
    void TearDown() override {
        SetTivolkPtr(nullptr);
        g_pDbMap.store(nullptr);
        g_pDbSample.store(nullptr);
    }

    std::vector<std::string> Diagnostics() { return service_.Diagnostics(); }

    // Lives as long as the fixture object, so the global pointer set in SetUp stays valid until
    // TearDown resets it.
    RecordingTivolk service_;
};

// A rule text with the given head pairs (after its name) and a core.
std::string RuleText(const std::string& headPairs, const std::string& headChildren = "") {
    // The root RULE has an empty value and two children, the head RH and then the core CORE. Extra
    // head pairs come after the RH name pair, and nested nodes such as TT come after those.
    return Node(Pair("RULE", ""), Node(Pair("RH", "") + headPairs, headChildren) +
                                      Node(Pair("CORE", "1042") + Pair("A", "1")));
}

TEST_F(RuleRecords, HeadNodeTextIsExactAndReadsBack) {
    RHData head;
    head.wanted = 7;
    head.RULE_ID = 5;
    head.RULE_NAME = L"\u52A0\u6CD5";  // 加法: stored as UTF-8
    head.COREMD6 = kCore32;
    head.V = false;
    head.TT.TX = 1;
    head.TT.TXE = 1;
    head.TT.ES = L"Y";
    // SetLevel holds a level at this denominator, so it is set first. Level 2 of 5 then appears
    // below as FZ 2 and FM 5.
    head.TT.DL.m_level.m_FengMu = 5;
    head.TT.DL.SetLevel(2);

    // Generate renames the node it is given: the expected text starts with RH, not with this name.
    serialize_utf8 node("ignored");
    head.Generate(&node);
    const std::string level =
        Node(Pair("DL", "") + Pair("ZS", "0") + Pair("FZ", "2") + Pair("FM", "5") +
             Pair("BF", "0") + Pair("ZSF", "") + Pair("FZF", "") + Pair("FMF", ""));
    const std::string type =
        Node(Pair("TT", "") + Pair("TX", "1") + Pair("TXE", "1") + Pair("ES", "Y"), level);
    // With false the writer leaves out its random noise pairs, which makes an exact comparison
    // possible.
    EXPECT_EQ(node.generate(false), Node(Pair("RH", "") + Pair("TA", "7") + Pair("RULE_ID", "5") +
                                             Pair("RULE_NAME", "\xE5\x8A\xA0\xE6\xB3\x95") +
                                             Pair("COREMD6", kCore32) + Pair("V", "N"),
                                         type));

    RHData back;
    // The second argument is the rule id the head must have, here the 5 written above.
    ASSERT_TRUE(back.Load(&node, 5));
    EXPECT_EQ(back.wanted, 7);
    // Load derives the limit as twice the count: TA 7 gives 14.
    EXPECT_EQ(back.limit, 14);
    EXPECT_EQ(back.RULE_NAME, head.RULE_NAME);
    EXPECT_EQ(back.COREMD6, kCore32);
    EXPECT_FALSE(back.V);
    EXPECT_EQ(back.TT.GetText(), head.TT.GetText());

    // A checked head carries no "V", even when the node held one before.
    head.V = true;
    head.Generate(&node);
    EXPECT_EQ(node.get_attr("V"), "");
    ASSERT_TRUE(back.Load(&node, 0));
    EXPECT_TRUE(back.V);
    EXPECT_EQ(node.children().size(), 1u);  // the "TT" child is replaced, not added
    EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(RuleRecords, LevelNamesAndOutOfRangeLevels) {
    const std::vector<std::pair<int, std::wstring>> names = {
        {0, kEasy},      {1, kNormal},   {2, kComplex},     {3, kHard},
        {4, kChallenge}, {5, kUnbeaten}, {6, L"err level"}, {-1, L"err level"}};
    for (const auto& [level, name] : names) {
        // The service keeps collecting over the whole test, so each pass starts from an empty
        // list.
        service_.ClearDiagnostics();
        DifficultLevel dl;
        // Set directly, because SetLevel would hold 4 and 5 at the default denominator of 3.
        dl.m_level.m_FengZi = level;
        EXPECT_EQ(dl.ToString(), name) << level;
        const bool named = level >= 0 && level <= 5;
        EXPECT_EQ(
            Diagnostics(),
            named ? std::vector<std::string>{}
                  : std::vector<std::string>{"[iCore.cpp::DifficultLevel::ToString:722]-[!(1)]"})
            << level;
    }

    DifficultLevel dl;  // level 0 of 3
    EXPECT_EQ(dl.m_level.m_FengMu, 3);
    service_.ClearDiagnostics();
    dl.SetLevel(-1);  // reported and kept
    EXPECT_EQ(dl.m_level.m_FengZi, -1);
    dl.SetLevel(4);  // reported and held at the highest level
    EXPECT_EQ(dl.m_level.m_FengZi, 3);
    // One report per call: -1 breaks the lower bound but still passes the upper one, and 4 does
    // the reverse.
    EXPECT_EQ(Diagnostics(),
              (std::vector<std::string>{
                  "[iCore.cpp::DifficultLevel::SetLevel:730]-[nl >= 0]",
                  "[iCore.cpp::DifficultLevel::SetLevel:731]-[nl <= m_level.m_FengMu]"}));
}

TEST_F(RuleRecords, ProblemTypeTexts) {
    struct Case {
        int tx, txe;
        std::wstring es;
        int level;
        std::wstring text;
    };
    // TX picks the base text, and with TX 0 a TXE of 1 adds a second word. With TX 2 an ES of "Y"
    // replaces the text altogether. The level name follows in parentheses, but TX 3 has no text
    // and so gives an empty string without a level.
    const std::vector<Case> cases = {
        {0, 0, L"X", 0, L"\u5E38\u89C4\u9898 (" + kEasy + L")"},
        {0, 1, L"X", 1, L"\u5E38\u89C4\u9898 \u586B\u6570 (" + kNormal + L")"},
        {1, 0, L"X", 2, L"\u5217\u7AD6\u5F0F (" + kComplex + L")"},
        {2, 0, L"X", 3, L"\u4E00\u5143\u4E00\u6B21\u65B9\u7A0B (" + kHard + L")"},
        {2, 0, L"Y", 0, L"\u586B\u672A\u77E5\u6570 (" + kEasy + L")"},
        {3, 1, L"X", 0, L""},
    };
    for (const Case& c : cases) {
        TiType type;
        type.TX = c.tx;
        type.TXE = c.txe;
        type.ES = c.es;
        type.DL.m_level.m_FengZi = c.level;
        EXPECT_EQ(type.GetText(), c.text) << c.tx << "," << c.txe;
    }
}

TEST_F(RuleRecords, OlderTypeTextsTakeTheLevelFromFBL) {
    struct Case {
        int txe, fbl, level, highest;
        size_t diagnostics;
    };
    // TXE decides the highest level: with 1 it is 5, so an FBL of 4 is taken as it is. With 0 it
    // is 3, so the same 4 is held at 3 and reported once.
    for (const Case& c : {Case{1, 4, 4, 5, 0}, Case{0, 4, 3, 3, 1}}) {
        service_.ClearDiagnostics();
        // The node gets no "DL" child, which leaves FBL as the source of the level.
        serialize_utf8 node("TT");
        node.set_attr_int("TX", 0);
        node.set_attr_int("TXE", c.txe);
        node.set_attr_int("FBL", c.fbl);
        TiType type;
        ASSERT_TRUE(type.Load(&node));
        EXPECT_EQ(type.DL.m_level.m_FengZi, c.level);
        EXPECT_EQ(type.DL.m_level.m_FengMu, c.highest);
        EXPECT_EQ(Diagnostics().size(), c.diagnostics);
    }
    TiType type;
    EXPECT_FALSE(type.Load(nullptr));
}

TEST_F(RuleRecords, HeadLoadChecksNameIdAndCount) {
    struct Case {
        const char* name;
        const char* ta;  // null: no "TA"
        const char* ruleId;
        // 0 accepts a head with any rule id except 0; another value must equal RULE_ID.
        long id;
        bool loads;
        bool reported;
    };
    // The count is limited by its double, which must fit an int: 1073741823 gives 2147483646,
    // while 1073741824 would give 2147483648, one more than INT_MAX. A wrong name or id is refused
    // silently; a bad count is also reported.
    const std::vector<Case> cases = {
        {"RH", "10", "1", 0, true, false},
        {"RH", "10", "1", 1, true, false},
        {"RH", "10", "1", 5, false, false},
        {"RH", "10", nullptr, 0, false, false},  // no rule id: never loads
        {"RH", "10", "0", 0, false, false},
        {"HR", "10", "1", 0, false, false},
        {"RH", nullptr, "1", 0, true, false},  // no count: 0
        {"RH", "1073741823", "1", 0, true, false},
        {"RH", "-1", "1", 0, false, true},
        {"RH", "1073741824", "1", 0, false, true},  // twice it overflows
        {"RH", "99999999999", "1", 0, false, true},
    };
    for (const Case& c : cases) {
        service_.ClearDiagnostics();
        serialize_utf8 node(c.name);
        if (c.ta)
            node.set_attr("TA", c.ta);
        if (c.ruleId)
            node.set_attr("RULE_ID", c.ruleId);
        RHData head;
        EXPECT_EQ(head.Load(&node, c.id), c.loads) << c.name << " " << (c.ta ? c.ta : "-");
        const std::vector<std::string> reports = Diagnostics();
        if (c.reported) {
            ASSERT_EQ(reports.size(), 1u);
            // A match at position 0 tests the prefix alone, so the number after the colon may
            // change freely.
            EXPECT_EQ(reports[0].rfind("[iCore.cpp::RHData::Load:", 0), 0u) << reports[0];
            EXPECT_EQ(head.wanted, 12);  // the refused count changed nothing
            EXPECT_EQ(head.limit, 12);
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
    serialize_utf8 node("RH");
    node.set_attr("TA", "1073741823");
    node.set_attr("RULE_ID", "1");
    RHData head;
    ASSERT_TRUE(head.Load(&node, 0));
    EXPECT_EQ(head.limit, 2147483646);
    EXPECT_FALSE(head.Load(nullptr, 0));
}

TEST_F(RuleRecords, HeadThatCannotBeWrittenBackIsRefused) {
    // A stored key holding a framing byte (the reader keeps 0xFE inside a value) could not be
    // written back: the load refuses it and changes nothing.
    serialize_utf8 loaded;
    ASSERT_TRUE(loaded.load(Node(Pair("RH", "") + Pair("TA", "5") + Pair("RULE_ID", "1") +
                                 Pair("COREMD6",
                                      "a\xFE"
                                      "b"))));
    // Shows that the tree reader lets the byte through, so the refusal below comes from
    // RHData::Load itself.
    ASSERT_EQ(loaded.get_attr("COREMD6"),
              "a\xFE"
              "b");
    RHData head;
    head.COREMD6 = kCore32;
    EXPECT_FALSE(head.Load(&loaded, 0));
    EXPECT_EQ(head.COREMD6, kCore32);
    EXPECT_EQ(head.RULE_ID, 0);
    EXPECT_EQ(head.wanted, 12);
    ASSERT_EQ(Diagnostics().size(), 1u);
    EXPECT_EQ(Diagnostics()[0].rfind("[iCore.cpp::RHData::Load:", 0), 0u);

    // Nor is a refused write ignored: the head is written whole or not at all.
    head.RULE_ID = 3;
    head.COREMD6 =
        "a\xFE"
        "b";
    // The unrelated pair makes a partial write visible: the node's whole text must be the same
    // after the throw.
    serialize_utf8 node("RH");
    node.set_attr("KEEP", "1");
    const std::string before = node.generate();
    try {
        head.Generate(&node);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, kRecordNotWritable);
    }
    EXPECT_EQ(node.generate(), before);
    // With a store in place, the empty key below can come only from the head that cannot be
    // written, not from a missing store.
    FakeMapStore store;
    g_pDbMap.store(&store);
    EXPECT_EQ(SaveRHToMap(head), "");
    // Still 32 characters long, so the length rule is met and the closing frame byte is what makes
    // the key empty.
    head.COREMD6 = kCore32.substr(0, 31) + "\xFF";
    EXPECT_EQ(head.GetTTKey(), "");
}

TEST_F(RuleRecords, FractionWithoutDenominatorThrows) {
    FengShu bad;
    bad.m_FengMu = 0;
    EXPECT_THROW(FengShu{bad}, int);
    FengShu target;
    target.m_FengZi = 2;
    // Assignment checks the source before it changes the target, which therefore keeps its 2.
    EXPECT_THROW(target = bad, int);
    EXPECT_EQ(target.m_FengZi, 2);
    serialize_utf8 out("DL");
    EXPECT_THROW(bad.Generate(&out), int);

    serialize_utf8 in("DL");
    in.set_attr_int("FZ", 7);
    in.set_attr_int("FM", 0);
    try {
        target.Load(&in);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 713059);
    }
    EXPECT_EQ(target.m_FengZi, 2);  // the broken value was not taken

    // In text form the denominator may be 0.
    in.set_attr_int("BF", 1);
    in.set_attr_w("FMF", L"a");
    ASSERT_TRUE(target.Load(&in));
    EXPECT_EQ(target.m_FengZi, 7);
    EXPECT_EQ(target.m_FengMuF, L"a");
    // Copying is allowed here despite the denominator of 0, since the text flag set by BF lifts
    // the check that made FengShu{bad} throw.
    FengShu copy = target;
    EXPECT_TRUE(copy.m_bText);

    // A head from outside with such a level fails to load instead of throwing.
    const std::string text =
        RuleText(Pair("RULE_ID", "1"),
                 Node(Pair("TT", ""), Node(Pair("DL", "") + Pair("FZ", "1") + Pair("FM", "0"))));
    RHData head;
    EXPECT_FALSE(LoadRuleHead(text, head));
    EXPECT_EQ(GetRuleNameOfText(text), L"");
}

TEST_F(RuleRecords, TTKeyIsTheDigestOfTheTypeNode) {
    RHData head;
    head.TT.TX = 1;
    EXPECT_EQ(head.GetTTKey(), "");
    head.COREMD6 = kCore32.substr(1);
    EXPECT_EQ(head.GetTTKey(), "");
    head.COREMD6 = kCore32;
    // The UTF-8 form of TiType::GetText for TX 1 at level 0. As the digest covers this text and
    // the core key, a change of type, level or core changes the key.
    const std::string typeText = "\xE5\x88\x97\xE7\xAB\x96\xE5\xBC\x8F (\xE5\xAE\xB9\xE6\x98\x93)";
    const std::string node =
        Node(Pair("TTkey", "") + Pair("CoreMD6", kCore32) + Pair("TT", typeText));
    EXPECT_EQ(head.GetTTKey(), RecordingTivolk::DigestOf(node));
}

TEST_F(RuleRecords, StoredHeadsLoseTheirNameGroups) {
    FakeMapStore store;
    g_pDbMap.store(&store);
    // Bracket groups are removed from the front one after another, even empty ones. A space behind
    // a group stays, as do a bracket that is never closed and a group at the end.
    for (const auto& [name, stored] :
         std::vector<std::pair<std::string, std::wstring>>{{"[2][a]Sums", L"Sums"},
                                                           {"[2] Sums", L" Sums"},
                                                           {"[]Sums", L"Sums"},
                                                           {"[2 Sums", L"[2 Sums"},
                                                           {"Sums[2]", L"Sums[2]"}}) {
        serialize_utf8 root;
        ASSERT_TRUE(
            root.load(RuleText(Pair("TA", "3") + Pair("RULE_ID", "1") + Pair("RULE_NAME", name))));
        const std::string headKey = SaveRuleTreeToMap(&root);
        ASSERT_EQ(headKey.size(), 32u) << name;

        serialize_utf8 headNode;
        ASSERT_TRUE(headNode.load(ReadFromMap(headKey)));
        RHData head;
        ASSERT_TRUE(head.Load(&headNode, 1));
        EXPECT_EQ(head.RULE_NAME, stored) << name;
        // Saving the same core again gives the same key, so the result can be compared with the
        // key the stored head received.
        EXPECT_EQ(head.COREMD6, SaveNodeToMap(root.find_child("CORE")));
        EXPECT_EQ(GetRuleTTKey(headKey), head.GetTTKey());
    }
    EXPECT_EQ(GetRuleTTKey("missing"), "");
    EXPECT_EQ(SaveNodeToMap(nullptr), "");
}

TEST_F(RuleRecords, RuleTextSplitNeedsItsPartsAndAStore) {
    const std::string good = RuleText(Pair("TA", "3") + Pair("RULE_ID", "9"));
    RHData head;
    EXPECT_FALSE(SplitRuleText(good, head));  // no map store: the core cannot be stored
    EXPECT_TRUE(LoadRuleHead(good, head));    // the head alone needs none
    EXPECT_EQ(SaveToMap("text"), "");
    EXPECT_EQ(ReadFromMap("key"), "");
    EXPECT_FALSE(AddRefSample("key"));

    FakeMapStore store;
    g_pDbMap.store(&store);
    ASSERT_TRUE(SplitRuleText(good, head));
    EXPECT_EQ(head.COREMD6.size(), 32u);
    EXPECT_EQ(ReadFromMap(head.COREMD6), Node(Pair("CORE", "1042") + Pair("A", "1")));
    EXPECT_EQ(RuleCoreText(good), ReadFromMap(head.COREMD6)) << "what the split stores";

    // Three ways to fail: no CORE child, a root that is not named RULE, and text without any
    // opening byte.
    const std::string noCore = Node(Pair("RULE", ""), Node(Pair("RH", "") + Pair("RULE_ID", "9")));
    const std::string otherRoot = Node(
        Pair("RULES", ""), Node(Pair("RH", "") + Pair("RULE_ID", "9")) + Node(Pair("CORE", "1")));
    for (const std::string& text : {noCore, otherRoot, std::string("junk")}) {
        RHData h;
        EXPECT_FALSE(SplitRuleText(text, h));
        EXPECT_FALSE(LoadRuleHead(text, h));
        EXPECT_EQ(RuleCoreText(text), "");
    }

    FakeSampleStore samples;
    g_pDbSample.store(&samples);
    samples.Add("S");
    EXPECT_TRUE(AddRefSample("S"));
    // A sample that was never added is refused, and the call does not create one.
    EXPECT_FALSE(AddRefSample("T"));
    EXPECT_EQ(samples.Uses("S"), 1);
}

TEST_F(RuleRecords, RuleFilesRoundTrip) {
    for (const std::string& text :
         {std::string(), std::string("abc"), std::string("12345678"), std::string("123456789"),
          std::string(RuleText(Pair("RULE_NAME", "\xE5\x8A\xA0")))}) {
        const std::string sealed = EncryptRuleText(text);
        EXPECT_GE(sealed.size(), 8u);
        EXPECT_EQ(sealed.size() % 8, 0u);
        // Together the three size checks fix the padding: 3 bytes become 8, 8 stay 8 and 9 become
        // 16. Empty text still takes one block of 8, hence the extra 1 in its bound.
        EXPECT_LT(sealed.size(), text.size() + 8 + (text.empty() ? 1 : 0));
        // Searching for an empty string succeeds at position 0, so the check makes sense only for
        // text that has bytes.
        if (!text.empty()) {
            EXPECT_EQ(sealed.find(text), std::string::npos);
        }
        EXPECT_EQ(DecryptRuleText(sealed), text);
    }
    // Rule files are exchanged between installations: the rule file key, nothing else.
    Blowfish cipher;
    ASSERT_TRUE(cipher.SetKey(kRuleFileKey));
    std::string expected = BlowfishPad("abc");
    auto* bytes = reinterpret_cast<unsigned char*>(expected.data());
    // Encrypts in place, with the padded text as both source and destination.
    cipher.Encrypt(static_cast<int>(expected.size()), bytes, bytes);
    EXPECT_EQ(EncryptRuleText("abc"), expected);
    try {
        DecryptRuleText(std::string(7, 'a'));
        ADD_FAILURE() << "no throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Length must be 8 times");
    }

    // In pieces: the same text, each piece asked before; a stop gives nothing.
    std::string large(kRuleTextPiece * 2 + 24, 'x');
    // Marks the second piece, so that pieces swapped or repeated would not give the same text.
    large[kRuleTextPiece + 5] = 'y';
    const std::string sealedLarge = EncryptRuleText(large);
    int asked = 0;
    // Two full pieces and 24 bytes make three pieces, so the callback is asked three times and 3 >
    // 3 never stops it.
    EXPECT_EQ(DecryptRuleText(sealedLarge, [&] { return ++asked > 3; }), large);
    EXPECT_EQ(asked, 3);
    asked = 0;
    // The second question already answers true, so the piece decrypted before it is discarded as
    // well.
    EXPECT_EQ(DecryptRuleText(sealedLarge, [&] { return ++asked > 1; }), "");
    EXPECT_EQ(asked, 2);
}

}  // namespace
