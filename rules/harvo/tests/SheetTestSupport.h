#pragma once
// Helpers of the section combiner's tests: stored rule instances in an in-memory map store and
// sheets of sections as rule texts, built apart from the code under test.
#include <string>
#include <utility>
#include <vector>

#include "foundation/records/RHData.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "testsupport/FakeStores.h"

// The map store of the module while it lives.
class StoreScope {
public:
    StoreScope() { g_pDbMap.store(&store); }
    ~StoreScope() { g_pDbMap.store(nullptr); }
    FakeMapStore store;
};

// Stores a head record of the rule id and name (its "CORE" key `core`) and returns its key.
inline std::string StoreInstance(long ruleId, const std::wstring& name,
                                 const std::string& core = "C0000000000000000000000000000000",
                                 bool checked = true) {
    RHData head;
    head.RULE_ID = ruleId;
    head.RULE_NAME = name;
    head.COREMD6 = core;
    head.V = checked;
    return SaveRHToMap(head);
}

struct SectionSpec {
    std::wstring name;
    std::wstring count;
    std::vector<std::string> keys;
};

// The page tree "SUBJECT" of a sheet as the dialog's page writes it.
inline void WriteSubject(serialize_utf8* subject, const std::vector<SectionSpec>& sections) {
    for (size_t n = 0; n < sections.size(); ++n) {
        serialize_utf8* block = subject->add_child("DATAOS_" + std::to_string(n));
        serialize_utf8* title = block->add_child("M_TITLEDATA");
        title->set_attr_w("TM", sections[n].name);
        title->set_attr_w("DA", sections[n].count);
        title->set_attr_w("TPN", L"RuleTitleTemplete");
        for (size_t m = 0; m < sections[n].keys.size(); ++m) {
            serialize_utf8* cell = block->add_child("CELL_" + std::to_string(m));
            cell->set_attr_w("TM", L"");
            cell->set_attr("DA", sections[n].keys[m]);
            cell->set_attr_w("TPN", L"RuleTemplete");
        }
    }
}

// "板块“name”最多只能包含12个规则实例，请删除多余的实例！"
inline std::wstring TooManyInstancesNotice(const std::wstring& name) {
    return L"\u677F\u5757\u201C" + name +
           L"\u201D\u6700\u591A\u53EA\u80FD\u5305\u542B12\u4E2A\u89C4\u5219\u5B9E\u4F8B\uFF0C"
           L"\u8BF7\u5220\u9664\u591A\u4F59\u7684\u5B9E\u4F8B\uFF01";
}

// The rule text of a sheet: "RULE" { "RH" (rule id 1500), "CORE" "3060" { "SUBJECT" } }.
inline std::string SheetText(const std::vector<SectionSpec>& sections,
                             const std::wstring& name = L"sheet") {
    serialize_utf8 rule("RULE");
    RHData head;
    head.RULE_ID = 1500;
    head.RULE_NAME = name;
    head.Generate(rule.add_child("RH"));
    serialize_utf8* core = rule.add_child("CORE");
    core->set_attr("CORE", "3060");
    WriteSubject(core->add_child("SUBJECT"), sections);
    return rule.generate();
}
