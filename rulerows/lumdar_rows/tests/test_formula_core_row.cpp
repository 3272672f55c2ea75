/*
 * Checks the formula row without widgets: its texts, the dependency check with its notices, and
 * how it is stored and read back. Dependency builds rows with the relation letters derived from
 * the relation, as Load does, and Describe flattens a row into one string, so that a single
 * comparison covers its fields and a mismatch shows them together. The fixture gathers the
 * notices; taking them after a failed check also empties the list for the next one.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/lumdar_rows/FormulaCoreRow.h"

namespace {

const std::wstring kNoRelation =
    L"\u8BF7\u8BBE\u7F6E\u51FD\u6570\u4F9D\u8D56\u5173\u7CFB\uFF01";  // 请设置函数依赖关系！
// "变量 a 不能依赖变量 b ！"
std::wstring NotAllowed(wchar_t a, wchar_t b) {
    return L"\u53D8\u91CF " + std::wstring(1, a) + L" \u4E0D\u80FD\u4F9D\u8D56\u53D8\u91CF " +
           std::wstring(1, b) + L" \uFF01";
}

FormulaCoreRow Dependency(wchar_t letter, wchar_t cmp, const std::wstring& relation,
                          const std::wstring& allowed) {
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_nKind = FormulaCoreRow::kDependency;
    row.m_cmp = cmp;
    row.m_relation = relation;
    row.m_relationLetters = FormulaCoreRow::RelationLettersOf(relation);
    row.m_allowed = allowed;
    return row;
}

// Includes m_allowed although it is not stored, so a test that compares a loaded row with its
// source has to level that field first.
std::wstring Describe(const FormulaCoreRow& r) {
    return std::wstring(1, r.m_letter) + L"|" + std::wstring(1, r.m_cmp) + L"|" +
           (r.m_bInUse ? L"used" : L"free") + L"|" + std::to_wstring(r.m_nKind) + L"|" +
           r.m_range.GetText() + L"|" + r.m_relation + L"|" + r.m_relationLetters + L"|" +
           r.m_allowed;
}

class FormulaCoreRowTest : public WithNotices {};

TEST_F(FormulaCoreRowTest, DefaultIsARangeRowOfZ) {
    FormulaCoreRow row;
    EXPECT_EQ(row.m_letter, L'Z');
    EXPECT_EQ(row.m_cmp, L'\uFF1D');
    EXPECT_EQ(row.m_nKind, FormulaCoreRow::kRange);
    // A YLSRange made from a ZSRange reports kind 1, the same number the node form uses in the
    // range's own "WO".
    EXPECT_EQ(row.m_range.Kind(), 1);
    EXPECT_EQ(row.GetText(), L"Z \u2208 [1, 10]");
    EXPECT_EQ(row.Label(), L"Z \u2208 ");
    EXPECT_TRUE(row.CheckDependency());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(FormulaCoreRowTest, DependencyTexts) {
    // The second row allows D without using it, and its argument list stays f(B,C): the list comes
    // from the relation. The relation 12 has no letters and gives f(), and the single & of 1&1/2
    // comes out doubled.
    const struct {
        FormulaCoreRow row;
        std::wstring text;
    } cases[] = {
        {Dependency(L'A', L'\uFF1D', L"B\u00D7C", L"BC"), L"A\uFF1Df(B,C)\uFF1DB\u00D7C"},
        {Dependency(L'A', L'\uFF1C', L"B\uFF0BC", L"BCD"), L"A\uFF1Cf(B,C)\uFF1DB\uFF0BC"},
        // C is no longer allowed: the row keeps its settings and says so
        {Dependency(L'A', L'\uFF1D', L"B\u00D7C", L"B"),
         L"A\uFF1D (\u4F9D\u8D56\u6709\u8BEF) B\u00D7C"},
        {Dependency(L'B', L'\u2264', L"12", L"A"), L"B\u2264f()\uFF1D12"},
        {Dependency(L'C', L'\uFF1D', L"A\uFF0B1&1/2", L"A"), L"C\uFF1Df(A)\uFF1DA\uFF0B1&&1/2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.row.GetText(), c.text);
        EXPECT_EQ(c.row.Label(), L"");
    }
}

TEST_F(FormulaCoreRowTest, CheckDependencyNamesTheFirstLetterNotAllowed) {
    EXPECT_FALSE(Dependency(L'A', L'\uFF1D', L"", L"BC").CheckDependency());
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kNoRelation});

    // The letters are sorted to BDE before the check: B passes, D is refused, and E is not
    // reported because the check stops at D.
    EXPECT_FALSE(Dependency(L'A', L'\uFF1D', L"D\uFF0BB\uFF0BE", L"B").CheckDependency());
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{NotAllowed(L'A', L'D')});

    // Allowing more letters than the relation uses, here E, does no harm.
    EXPECT_TRUE(Dependency(L'A', L'\uFF1D', L"B\uFF0BC", L"BCE").CheckDependency());
    FormulaCoreRow range;
    range.m_relation = L"Q";  // a range row is not checked for its relation
    EXPECT_TRUE(range.CheckDependency());
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(FormulaCoreRowTest, SaveAndLoadKeepEveryStoredField) {
    FormulaCoreRow row = Dependency(L'D', L'\u2265', L"A\u00F7B\uFF0D0.3:1", L"AB");
    row.m_bInUse = true;
    // A range unlike the default [1, 10], so the comparison below fails if "RG" is not read back.
    row.m_range = YLSRange(XSRange(2, 0, ZSRange(0, 5), ZSRange(5, 25)));
    serialize_utf8 node;
    node.set_name("ROW");
    row.Save(&node);
    EXPECT_EQ(node.get_attr("VD"), "1");
    EXPECT_EQ(node.get_attr("WO"), "2");
    EXPECT_EQ(node.get_attr("RNS"), "AB");

    FormulaCoreRow back;
    back.m_allowed = L"EF";  // not stored: stays
    ASSERT_TRUE(back.Load(&node));
    // Load leaves the EF of the reading row in place, so the expected row gets the same letters;
    // the remaining fields must match as they were saved.
    row.m_allowed = L"EF";
    EXPECT_EQ(Describe(back), Describe(row));
    EXPECT_FALSE(back.Load(nullptr));
}

TEST_F(FormulaCoreRowTest, HostileStoredTextsChangeNothingOrCannotHideLetters) {
    serialize_utf8 node;
    node.set_name("ROW");
    Dependency(L'A', L'\uFF1D', L"B\uFF0BC", L"BC").Save(&node);
    // A stored letter list that hides C does not let the relation depend on it unchecked.
    node.set_attr("RNS", "B");
    FormulaCoreRow row;
    row.m_allowed = L"B";
    ASSERT_TRUE(row.Load(&node));
    // Load takes BC from the relation B＋C and not the stored "B", so the check below still sees C
    // and refuses it.
    EXPECT_EQ(row.m_relationLetters, L"BC");
    EXPECT_FALSE(row.CheckDependency());
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{NotAllowed(L'A', L'C')});

    // An inverted range throws and leaves the row as it was.
    serialize_utf8* rg = node.find_child("RG");
    // Kind 1 makes the range read its "ZS" child. The old child is removed so that the inverted
    // one, 9 to 3, is the only one found.
    rg->set_attr("WO", "1");
    rg->remove_children("ZS");
    serialize_utf8* zs = rg->add_child("ZS");
    zs->set_attr("F", "9");
    zs->set_attr("T", "3");
    FormulaCoreRow kept;
    const std::wstring before = Describe(kept);
    // The letter A, the comparison and the kind 2 are already read when the range throws; an
    // unchanged description shows that they reached only the copy inside Load.
    EXPECT_THROW(kept.Load(&node), int);
    EXPECT_EQ(Describe(kept), before);

    // Missing attributes read as empty texts and 0.
    serialize_utf8 empty;
    empty.set_name("ROW");
    FormulaCoreRow blank;
    // A node without "RG" loads as well. The kind becomes 0, which is neither kRange (1) nor
    // kDependency (2).
    ASSERT_TRUE(blank.Load(&empty));
    EXPECT_EQ(blank.m_letter, L'\0');
    EXPECT_EQ(blank.m_cmp, L'\0');
    EXPECT_EQ(blank.m_nKind, 0);
}

TEST_F(FormulaCoreRowTest, SavingAnInvalidRangeWritesNothing) {
    FormulaCoreRow row;
    // From 5 to 4 is inverted; building such a range is possible, and the error comes only when
    // Save checks it.
    row.m_range = YLSRange(ZSRange(5, 4));
    serialize_utf8 node;
    node.set_name("ROW");
    EXPECT_THROW(row.Save(&node), int);
    // "S" is the first attribute Save writes, so its absence shows that the range was checked
    // before anything else.
    EXPECT_EQ(node.get_attr("S"), "");
    EXPECT_EQ(node.find_child("RG"), nullptr);
}

}  // namespace
