/*
 * Builds starting inputs for the rule fuzz targets by filling settings records in code and writing
 * them with the records' own Generate, so the targets begin from well-formed text. Small helpers
 * make letters, units, series and rows; each block of WriteRuleSeeds combines them into a text and
 * hands it to one lambda, which stores it under the target's folder or reports it. An empty text
 * stands for a failed writer throughout. The last block needs more: its rules refer to others by
 * key, so it installs a temporary map store, saves the referenced parts first and packs the stored
 * texts into the input.
 */
#include "fuzz/RuleSeeds.h"

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "fuzz/EngineSteps.h"
#include "fuzz/Scratch.h"
#include "fuzz/StoredRule.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/unitrows/SetUnit.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"
#include "rules/brennic/core/UnitConvCore.h"
#include "rules/jelmin/core/GRPCore.h"
#include "rules/oskeld/core/FormulaCore.h"
#include "rules/pravik/core/ZZSYuCore.h"
#include "rules/wendak/core/SudokuCore.h"
#include "rules/yestra/core/ZZSBiCore.h"
#include "testsupport/FakeStores.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// The signs as the formulas spell them: equals and plus are the fullwidth characters, not ASCII
// ones.
const std::wstring kEq = L"\uFF1D", kAdd = L"\uFF0B", kMul = L"\u00D7", kDiv = L"\u00F7";

// Does not look at the content; the lambda in WriteRuleSeeds keeps empty texts away. An existing
// folder is fine for create_directories, so several seeds of one target share it.
void Seed(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    WriteFile(folder / name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The integer a writer throws is dropped here: the caller sees just the "" that WrittenRule
// returns for it.
template <class Core>
std::string RuleText(const Core& core) {
    int thrown = 0;
    return WrittenRule(core, &thrown);
}

FormulaCoreRow Letter(wchar_t letter, const YLSRange& range) {
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_bInUse = true;
    row.m_range = range;
    return row;
}

std::string Formula(const std::wstring& formula, const std::vector<FormulaCoreRow>& rows) {
    FormulaCore core;
    core.m_RHData.RULE_ID = RULE_FORMULA;
    core.m_RHData.wanted = 10;
    core.m_strFormula = formula;
    core.m_vecRows = rows;
    return RuleText(core);
}

// The rate is given as text and parsed. DR and RG get the same range, from..to.
OneUnit Unit(const std::wstring& name, const std::wstring& rate, int from, int to) {
    OneUnit u;
    u.NAME = name;
    u.RT.Parse(rate);
    u.DR = YLSRange(ZSRange(from, to));
    u.RG = u.DR;
    return u;
}

GroupUnit Series(const std::wstring& name, const std::vector<OneUnit>& units, int combine) {
    GroupUnit g;
    g.NAME = name;
    g.m_nCombine = combine;
    for (const OneUnit& u : units)
        g.AddUnit(u);
    return g;
}

// Rates are relative to the metre: 1000, 1 and 0.01.
GroupUnit Lengths(int combine) {
    return Series(L"\u957F\u5EA6",  // 长度
                  {Unit(L"\u5343\u7C73", L"1000", 1, 99), Unit(L"\u7C73", L"1", 1, 999),
                   Unit(L"\u5398\u7C73", L"0.01", 1, 99)},
                  combine);
}

// The last two units share the rate 1, so the series holds two different names for one size; the
// first is a thousandth of them.
GroupUnit Volumes() {
    return Series(L"\u5BB9\u79EF",  // 容积
                  {Unit(L"\u6BEB\u5347", L"0.001", 1, 999),
                   Unit(L"\u7ACB\u65B9\u5206\u7C73", L"1", 1, 99), Unit(L"\u5347", L"1", 1, 99)},
                  1);
}

// The left series is used twice, as LL and LR, and LR is filled even when op is kNone.
UnitConvCoreRow Row(const GroupUnit& left, int op, const GroupUnit& right) {
    UnitConvCoreRow row;
    row.m_GU_LL = left;
    row.m_GU_RL = right;
    row.LP = op;
    row.m_GU_LR = left;
    return row;
}

}  // namespace

// Calls failed with the target's name for each text that came out empty and goes on with the next
// seed; only a failure to store the referenced rules ends the run early, and that block is the
// last.
void WriteRuleSeeds(const fs::path& out, void (*failed)(const char* what)) {
    auto seed = [&](const char* target, const std::string& name, const std::string& text) {
        if (text.empty())
            failed(target);
        else
            Seed(out / target, name, text);
    };

    // formula_rule: a sum, a product over ranges with 0, a fraction letter, a dependency.
    seed("formula_rule", "sum.txt",
         Formula(L"A" + kAdd + L"B" + kEq + L"C",
                 {Letter(L'A', YLSRange(ZSRange(0, 20))), Letter(L'B', YLSRange(ZSRange(0, 20))),
                  Letter(L'C', YLSRange(ZSRange(0, 40)))}));
    // The factors reach 999 * 999 = 998001, far above C's limit of 9999, so many pairs do not fit.
    // In the sum above, 20 + 20 = 40 just fits.
    seed("formula_rule", "product.txt",
         Formula(L"A" + kMul + L"B" + kEq + L"C",
                 {Letter(L'A', YLSRange(ZSRange(0, 999))), Letter(L'B', YLSRange(ZSRange(0, 999))),
                  Letter(L'C', YLSRange(ZSRange(0, 9999)))}));
    // One rule carries three range types, FSRange, XSRange and ZSRange; the other formula seeds
    // use ZSRange alone.
    seed("formula_rule", "fraction.txt",
         Formula(L"A" + kAdd + L"B" + kEq + L"C",
                 {Letter(L'A', YLSRange(FSRange(ZSRange(0, 3), ZSRange(1, 5), ZSRange(2, 6)))),
                  Letter(L'B', YLSRange(XSRange(1, 0, ZSRange(0, 3), ZSRange(0, 9)))),
                  Letter(L'C', YLSRange(ZSRange(0, 10)))}));
    {
        FormulaCoreRow dependent = Letter(L'C', YLSRange(ZSRange(0, 0)));
        dependent.m_nKind = FormulaCoreRow::kDependency;
        dependent.m_relation = L"A" + kMul + L"2";
        // Derived from the relation, so it has to follow the line that sets it; a changed relation
        // needs its letters computed again.
        dependent.m_relationLetters = FormulaCoreRow::RelationLettersOf(dependent.m_relation);
        seed("formula_rule", "dependency.txt",
             Formula(L"A" + kDiv + L"B" + kEq + L"C" + kAdd + L"D",
                     {Letter(L'A', YLSRange(ZSRange(1, 50))), Letter(L'B', YLSRange(ZSRange(1, 9))),
                      dependent, Letter(L'D', YLSRange(ZSRange(0, 99)))}));
    }

    // remainder_rule: a row of small ranges and one over the whole int range.
    for (const auto& [name, to] :
         std::map<std::string, int>{{"small.txt", 99}, {"wide.txt", INT_MAX}}) {
        ZZSYuCore core;
        core.m_RHData.RULE_ID = RULE_REMAINDER;
        core.m_RHData.wanted = 10;
        ZZSYuCoreRow row;
        row.L = ZSRange(1, to);
        row.R = ZSRange(1, to);
        row.V = ZSRange(1, 9);
        row.Y = ZSRange(0, 8);
        core.m_vecRows.push_back(row);
        seed("remainder_rule", name, RuleText(core));
    }

    // comparison_rule: bare numbers, and a sum against a product.
    {
        ZZSBiCore core;
        core.m_RHData.RULE_ID = RULE_COMPARE;
        core.m_RHData.wanted = 10;
        // Written before any rows are set, because the same record is then filled further for the
        // second seed.
        seed("comparison_rule", "bare.txt", RuleText(core));
        ZZSCoreRow add, mul;
        add.m_nOpe = gCmd::kAdd;
        mul.m_nOpe = gCmd::kMul;
        mul.DL = mul.DR = ZSRange(1, 9);
        core.m_Left.m_vecRows = {add};
        core.m_Left.m_nStep = 1;
        core.m_Right.m_vecRows = {mul};
        core.m_Right.m_nStep = 1;
        seed("comparison_rule", "sum-product.txt", RuleText(core));
    }

    // sudoku_rule: random puzzles of level 1 and the answers of an empty board.
    {
        SudokuCore core;
        core.m_RHData.RULE_ID = RULE_SUDOKU;
        core.m_RHData.wanted = 2;
        core.m_RHData.TT.DL.m_level.m_FengZi = 1;
        seed("sudoku_rule", "puzzles.txt", RuleText(core));
        // Only the generation type changes; the level and the wanted count stay as set for the
        // first seed.
        core.m_nGenerateType = SudokuCore::kAllAnswers;
        seed("sudoku_rule", "answers.txt", RuleText(core));
    }

    // unit_rule: lengths to lengths, combined, and a sum of volumes.
    {
        UnitConvCore core;
        core.m_RHData.RULE_ID = RULE_UNIT_CONVERSION;
        core.m_RHData.wanted = 10;
        core.m_vecRows = {Row(Lengths(2), UnitConvCoreRow::kNone, Lengths(1)),
                          Row(Volumes(), UnitConvCoreRow::kPlus, Volumes())};
        seed("unit_rule", "rows.txt", RuleText(core));
        serialize_utf8 node("ROW");
        core.m_vecRows[1].Generate(&node);
        // The leading byte differs between the two forms: 0 before a node, 1 before a text. It is
        // built as a one-character string because a literal "\0" would be appended as an empty
        // string.
        seed("unit_row", "row.txt", std::string(1, '\0') + node.generate());
        // The text form through the service library's conversion, as the rule converts it.
        const std::string text = ToUtf8(
            L"\u957F\u5EA6#[3@\u5343\u7C73]|[20@\u7C73]|"
            L"\uFF1D\u957F\u5EA6#[3020@\u7C73]|");
        // The example agrees with the rates in Lengths: 3 * 1000 + 20 = 3020. An empty conversion
        // result stays empty, since the prefix byte would hide the failure from the lambda.
        seed("unit_row", "text.txt", text.empty() ? text : "\x01" + text);
    }

    // unit_config: a configuration of lengths and volumes.
    {
        SetUnit units;
        units.m_Groups = {Lengths(1), Volumes()};
        serialize_utf8 root("SU");
        units.Generate(&root);
        seed("unit_config", "lengths-volumes.txt", root.generate());
    }

    // group_rule and section_rule: rule instances kept in the map store.
    {
        FakeMapStore store;
        // The store is local to this block, so the global pointer must be cleared on both ways
        // out, the early return and the normal end.
        g_pDbMap.store(&store);
        std::vector<RHData> rows;
        for (long id : {RULE_INTEGER, RULE_REMAINDER, RULE_FORMULA}) {
            RHData head;
            head.RULE_ID = id;
            head.RULE_NAME = L"r" + std::to_wstring(id);
            head.wanted = 5;
            serialize_utf8 core("CORE");
            // The node's first pair is already named CORE, so this sets the node's own value and
            // appends no attribute.
            core.set_attr("CORE", std::to_string(id));
            // The head keeps only the key of the saved node, so the node must be complete before
            // this call.
            head.COREMD6 = SaveNodeToMap(&core);
            rows.push_back(head);
        }
        GRPCore group;
        group.m_RHData.wanted = 9;
        group.m_Rows = rows;
        const std::string groupText = RuleText(group);
        std::vector<std::string> keys;
        for (const RHData& row : rows)
            keys.push_back(SaveRHToMap(row));
        // Copied after both rounds of saving, so it holds the CORE nodes the group's rows refer to
        // and the rows the section's cells refer to. Both seeds carry the whole map.
        std::map<std::string, std::string> stored;
        for (const auto& [key, entry] : store.Entries())
            stored[key] = entry.text;
        // Every text the inputs refer to was stored, else the inputs would miss what they name.
        bool storedAll = !groupText.empty();
        for (const RHData& row : rows)
            storedAll = storedAll && !row.COREMD6.empty();
        for (const std::string& key : keys)
            storedAll = storedAll && !key.empty();
        if (!storedAll) {
            failed("group_rule and section_rule (the stored rules)");
            g_pDbMap.store(nullptr);
            return;
        }
        seed("group_rule", "three-rows.txt", ::StoredRuleInput(groupText, stored));

        // Built by hand in the shape WrittenRule gives a record: RULE with the children RH and
        // CORE. The tree owns every node add_child returns, and the pointers stay valid as
        // siblings are added.
        serialize_utf8 sheet("RULE");
        RHData head;
        head.RULE_ID = RULE_SECTION_COMBINER;
        head.RULE_NAME = L"sheet";
        head.Generate(sheet.add_child("RH"));
        serialize_utf8* core = sheet.add_child("CORE");
        core->set_attr("CORE", "3060");
        serialize_utf8* subject = core->add_child("SUBJECT");
        for (int n = 0; n < 2; ++n) {
            serialize_utf8* block = subject->add_child("DATAOS_" + std::to_string(n));
            serialize_utf8* title = block->add_child("M_TITLEDATA");
            title->set_attr_w("TM", L"s" + std::to_wstring(n));
            title->set_attr_w("DA", L"10");
            title->set_attr_w("TPN", L"RuleTitleTemplete");
            // Both sections name the same keys: 2 sections of 3 cells give six references to three
            // saved rows.
            for (size_t m = 0; m < keys.size(); ++m) {
                serialize_utf8* cell = block->add_child("CELL_" + std::to_string(m));
                cell->set_attr("DA", keys[m]);
                cell->set_attr_w("TPN", L"RuleTemplete");
            }
        }
        seed("section_rule", "two-sections.txt", ::StoredRuleInput(sheet.generate(), stored));
        g_pDbMap.store(nullptr);
    }
}

}  // namespace fuzz
