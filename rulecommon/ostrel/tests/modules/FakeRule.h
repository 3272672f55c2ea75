#pragma once
// A rule for the rule library's tests, in the test program itself or in a fake plug-in: a panel
// that takes rule texts of its own id ("RULE" with "RH" and a "CORE"), writes them back, and
// notes every call it gets that the rule head forwards.
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/interface/iRule.h"

class FakeRule : public QWidget, public iRule {
public:
    FakeRule(RuleGUIId id, IconMap icon, QWidget* parent, CRect need = {})
        : QWidget(parent), id_(id), icon_(icon) {
        m_rcDlg = need;
        head_.RULE_ID = id;
        hide();
    }

    // The rule refuses a text whose "CORE" has the value "refuse".
    bool LoadStr(const std::string& text) override {
        serialize_utf8 root;
        if (!root.load(text) || root.get_name() != "RULE")
            return false;
        serialize_utf8* rh = root.find_child("RH");
        serialize_utf8* core = root.find_child("CORE");
        if (!rh || !core || core->get_value() == "refuse")
            return false;
        RHData head;
        try {
            if (!head.Load(rh, id_))
                return false;
        } catch (int) {
            return false;
        }
        head_ = head;
        core_ = core->generate(false);
        return true;
    }
    std::string GenerateStr() override {
        serialize_utf8 root("RULE");
        head_.Generate(root.add_child("RH"));
        serialize_utf8 core;
        if (!core.load(core_)) {
            core.set_name("CORE");
            core.set_attr("S", "default settings");
        }
        root.add_child_copy(&core);
        return root.generate(false);
    }
    RuleGUIId GetRuleGUIId() override { return id_; }
    IconMap GetRuleIcon() override { return icon_; }
    void GetCellTempletes(std::vector<CellBaseTemplete*>&) override {}
    RHData* GetRHDataPtr() override { return &head_; }
    QWidget* GetDlgEx() override { return this; }
    iEngine* CreateEngine(serialize_utf8*) override { return nullptr; }
    void DestroyEngine(iEngine*) override {}

    void InitMapHelper(iMapStore* store) override {
        Note("InitMapHelper");
        iRule::InitMapHelper(store);
    }
    void InitSampleHelper(iSampleStore* store) override {
        Note("InitSampleHelper");
        iRule::InitSampleHelper(store);
    }
    void InitBMPHelper(QImage* strip) override {
        Note("InitBMPHelper");
        iRule::InitBMPHelper(strip);
    }
    void UpdateUIByFrame() override { Note("UpdateUIByFrame"); }
    void UpdateByRunning(int running) override {
        Note("UpdateByRunning " + std::to_string(running));
    }
    int CanRuleAdd() override { return 11; }
    int CanRuleNew() override { return 12; }
    int CanRuleSave() override { return 13; }
    int CanRuleStop() override { return 14; }

    std::wstring moduleFileName;                // as the plug-in was told
    std::vector<std::string>* calls = nullptr;  // "<call> <id>" per noted call

private:
    void Note(const std::string& call) {
        if (calls)
            calls->push_back(call + " " + std::to_string(id_));
    }

    RuleGUIId id_;
    IconMap icon_;
    RHData head_;
    std::string core_;
};

// A rule text of the id: "RH" with the name (UTF-8) and "CORE" with the value.
inline std::string FakeRuleText(RuleGUIId id, const std::wstring& name,
                                const std::string& core = "settings") {
    RHData head;
    head.RULE_ID = id;
    head.RULE_NAME = name;
    serialize_utf8 root("RULE");
    head.Generate(root.add_child("RH"));
    serialize_utf8* node = root.add_child("CORE");
    node->set_attr("CORE", core);  // the node's value
    node->set_attr("S", core + " of " + std::to_string(id));
    return root.generate(false);
}
