#pragma once
// Rule texts for the tests of the integer rule's panel and plug-in.
#include <gtest/gtest.h>

#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rules/kaldur/core/ZZSCore.h"

// The rule text "RULE" { "RH", "CORE" } of a settings record, written with noise.
inline std::string NoisyRuleText(const ZZSCore& core) {
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate(true);
}

// The tree of a text, written again without noise: equal trees give equal texts.
inline std::string Tree(const std::string& text) {
    serialize_utf8 root;
    EXPECT_TRUE(root.load(text)) << text.size();
    return root.generate(false);
}

// Settings of the integer rule (id 1) that use every part of the text form and pass the
// check: four rows (one disabled, one with a digit filter, flags of both kinds), three steps,
// a pair of parentheses, a final-result range, two simplification switches and a problem type
// of its own.
inline ZZSCore RichCore() {
    ZZSCore core;
    core.m_RHData.RULE_ID = 1;
    core.m_RHData.RULE_NAME = L"\u52A0\u51CF\u4E58\u9664";  // 加减乘除
    core.m_RHData.wanted = 20;
    core.m_RHData.TT.TX = 2;
    ZZSCoreRow plus = MakeRow(gCmd::kAdd, ZSRange(0, 50), ZSRange(0, 50), ZSRange(0, 100));
    plus.DR.SetFilterText("0_20;");
    plus.m_nCount = 2;
    ZZSCoreRow minus = MakeRow(gCmd::kSub, ZSRange(10, 99), ZSRange(1, 9), ZSRange(0, 90), true);
    minus.m_nCount = 3;
    minus.m_bEnabled = false;
    ZZSCoreRow times = MakeRow(gCmd::kMul, ZSRange(2, 9), ZSRange(2, 9), ZSRange(4, 81));
    times.ML_A = true;
    ZZSCoreRow divide = MakeRow(gCmd::kDiv, ZSRange(1, 81), ZSRange(1, 9), ZSRange(1, 81));
    core.m_vecRows = {plus, minus, times, divide};
    core.m_nStep = 3;
    core.m_Bracket.m_small = 1;
    core.m_DisResult = ZSRange(0, 200);
    core.m_YouHua.Set(YouHuaSt::kA0, 1);
    core.m_YouHua.Set(YouHuaSt::kM1, 1);
    return core;
}
