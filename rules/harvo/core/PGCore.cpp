/*
 * Turns the page tree under a "CORE" node into sections whose rows are head records, fetched from
 * the map store by the cells' keys. From the same tree it also makes the skeleton text. That step
 * deletes the cells and overwrites the counts, so a caller that needs both must read the sections
 * first. The sections read then serve to write group nodes and to collect store keys.
 */
#include "rules/harvo/core/PGCore.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/plugin/PluginBus.h"

namespace {

// 板块组合
const wchar_t kDefaultName[] = L"\u677F\u5757\u7EC4\u5408";
const wchar_t kAnswerSuffix[] = L" [\u7B54\u6848]";  // " [答案]"

serialize_utf8* Block(serialize_utf8* subject, int n) {
    return subject->find_child("DATAOS_" + std::to_string(n));
}

serialize_utf8* Cell(serialize_utf8* block, int m) {
    return block->find_child("CELL_" + std::to_string(m));
}

}  // namespace

void PGSection::WriteGroupCore(serialize_utf8* core) const {
    if (!core)
        return;
    core->set_name("CORE");
    WriteGroupRows(core, rows);
}

void PGSection::TouchRowKeys(std::set<std::string>& keys) const {
    for (const RHData& row : rows) {
        // A key shared by two rows is counted twice but stands in the set once.
        CountTouchedKey(row.COREMD6);
        keys.insert(row.COREMD6);
        const std::string key = SaveRHToMap(row);
        CountTouchedKey(key);
        keys.insert(key);
    }
}

PGCore::PGCore() : iCore(kCoreType) {
    m_RHData.RULE_ID = RULE_SECTION_COMBINER;
    m_RHData.RULE_NAME = kDefaultName;
}

void PGCore::Generate(serialize_utf8*) const {}

bool PGCore::ReadSections(serialize_utf8* node, bool capInstances) {
    if (!check_sz(node))
        return false;
    serialize_utf8* subject = node->find_child("SUBJECT");
    if (!subject)
        return false;
    std::vector<PGSection> sections;
    for (int n = 0; serialize_utf8* block = Block(subject, n); ++n) {
        // Reached only when DATAOS_100 exists, so a sheet of exactly 100 sections still loads.
        if (n == kMaxSections)
            return false;
        PGSection section;
        section.head.RULE_ID = RULE_GROUP_COMBINER;
        if (serialize_utf8* title = block->find_child("M_TITLEDATA")) {
            section.head.RULE_NAME = title->get_attr_w("TM");
            section.head.wanted = SectionCount(title->get_attr_w("DA"));
            // A wanted count of 5 gives a limit of 10. Without a title cell both keep the defaults
            // of RHData.
            section.head.limit = 2 * section.head.wanted;
        }
        for (int m = 0; serialize_utf8* cell = Cell(block, m); ++m) {
            // Checked before the cell's record is read, so an instance that would be left out
            // counts too.
            if (capInstances &&
                !CheckInstanceCount(section.head.RULE_NAME, static_cast<size_t>(m) + 1))
                return false;
            RHData row;
            if (ReadStoredHead(cell->get_attr("DA"), row))
                section.rows.push_back(row);
        }
        sections.push_back(std::move(section));
    }
    // Stored only here, so each refusal above leaves the earlier sections in place.
    m_vecSections = std::move(sections);
    return true;
}

bool PGCore::BuildSkeleton(serialize_utf8* node) {
    serialize_utf8* subject = node ? node->find_child("SUBJECT") : nullptr;
    if (!subject || subject->children().empty())
        return false;
    for (int n = 0; serialize_utf8* block = Block(subject, n); ++n) {
        if (serialize_utf8* title = block->find_child("M_TITLEDATA")) {
            title->set_attr_w("DA", title->get_attr_w("TM") + kAnswerSuffix);
            title->set_attr_w("TPN", L"TitleCellTemplete");
        }
        // Cells are found by name, not by position, so taking out CELL_0 does not hide CELL_1.
        for (int m = 0; serialize_utf8* cell = Cell(block, m); ++m)
            delete block->unlink_child(cell);
    }
    m_strSkeleton = subject->generate();
    return true;
}

void PGCore::TouchKeys(std::set<std::string>& keys) const {
    for (const PGSection& section : m_vecSections)
        section.TouchRowKeys(keys);
}

int PGCore::SectionCount(const std::wstring& text) {
    // Text without a leading number gives 0, and a number too big for long gives its largest
    // value; the clamp brings both into range before the cast to int.
    const long count = std::wcstol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(count, RHData::kMinWanted, RHData::kMaxWanted));
}

bool PGCore::CheckInstanceCount(const std::wstring& name, size_t instances) {
    if (instances <= kMaxInstances)
        return true;
    // 板块“%s”最多只能包含12个规则实例，请删除多余的实例！
    SendUserNotice(
        L"\u677F\u5757\u201C" + name + L"\u201D\u6700\u591A\u53EA\u80FD\u5305\u542B" +
        std::to_wstring(kMaxInstances) +
        L"\u4E2A\u89C4\u5219\u5B9E\u4F8B\uFF0C\u8BF7\u5220\u9664\u591A\u4F59\u7684\u5B9E\u4F8B"
        L"\uFF01");
    return false;
}
