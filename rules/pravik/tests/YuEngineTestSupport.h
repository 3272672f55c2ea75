#pragma once
// Helpers of the remainder engine's tests: rule texts from settings records, a service whose
// pools run the engine's tasks and which answers the "Dup" question and keeps what the engine
// sends, and an independent reading of the problem texts.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellDataOneSet.h"
#include "rules/pravik/engine/ZZSYuEngine.h"
#include "testsupport/RuleEngineBus.h"

inline std::string YuRuleText(const ZZSYuCore& core) {
    return RuleTextOf(core);
}

inline ZZSYuCore YuCore(ZSRange l, ZSRange r, ZSRange v, ZSRange y, int wanted = 200, int tx = 0,
                        int txe = 0) {
    ZZSYuCore core;
    core.m_RHData.RULE_ID = 2;
    core.m_RHData.wanted = wanted;
    core.m_RHData.TT.TX = tx;
    core.m_RHData.TT.TXE = txe;
    ZZSYuCoreRow row;
    row.L = l;
    row.R = r;
    row.V = v;
    row.Y = y;
    core.m_vecRows = {row};
    return core;
}

// Pools, the "Dup" answer (no repeats unless set), and the notices and cells sent.
using YuBus = RuleEngineBus;

using YuEnginePtr = OwnedEngine<ZZSYuEngine>;

inline YuEnginePtr MakeYuEngine(YuBus& bus) {
    YuEnginePtr engine(new ZZSYuEngine(&bus));
    engine->SetMasterPause([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    return engine;
}

inline bool InitYu(ZZSYuEngine& engine, const std::string& text) {
    serialize_utf8 rule;
    return rule.load(text) && engine.Init(&rule);
}

inline ProblemSet RunYu(ZZSYuEngine& engine) {
    engine.Start();
    engine.m_Task.Wait();
    return engine.MakeProblemSet();
}

// ---- an independent reading of "d÷s＝q……r"

struct Division {
    long long d, s, q, r;
};

// The four numbers of a one-line division text, each all digits; nothing otherwise.
inline std::optional<Division> ReadDivision(const std::wstring& text) {
    const size_t div = text.find(L'\u00F7');
    const size_t eq = text.find(L'\uFF1D');
    const size_t rem = text.find(L"\u2026\u2026");
    if (div == std::wstring::npos || eq == std::wstring::npos || rem == std::wstring::npos ||
        !(div < eq && eq < rem))
        return std::nullopt;
    const std::wstring parts[] = {text.substr(0, div), text.substr(div + 1, eq - div - 1),
                                  text.substr(eq + 1, rem - eq - 1), text.substr(rem + 2)};
    long long values[4];
    for (int i = 0; i < 4; ++i) {
        if (parts[i].empty() || parts[i].size() > 12)
            return std::nullopt;
        long long v = 0;
        for (wchar_t c : parts[i]) {
            if (c < L'0' || c > L'9')
                return std::nullopt;
            v = v * 10 + (c - L'0');
        }
        values[i] = v;
    }
    return Division{values[0], values[1], values[2], values[3]};
}

// A filled one-line text is a true division with remainder.
inline bool DivisionWithRemainderHolds(const std::wstring& text) {
    const auto x = ReadDivision(text);
    return x && x->s != 0 && x->r < x->s && x->d == x->s * x->q + x->r;
}

inline std::wstring Answer(long long d, long long s) {
    return std::to_wstring(d) + L"\u00F7" + std::to_wstring(s) + L"\uFF1D" +
           std::to_wstring(d / s) + L"\u2026\u2026" + std::to_wstring(d % s);
}

// "此规则最多只有n道不同的题目可生成!"
inline std::wstring YuShortfall(int n) {
    return L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709" + std::to_wstring(n) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
}

// "在限定时间内只生成了n道不同的题目，请调整取值范围或修改规则！"
inline std::wstring YuLimited(int n) {
    return L"\u5728\u9650\u5B9A\u65F6\u95F4\u5185\u53EA\u751F\u6210\u4E86" + std::to_wstring(n) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\uFF0C\u8BF7\u8C03\u6574\u53D6\u503C"
           L"\u8303\u56F4\u6216\u4FEE\u6539\u89C4\u5219\uFF01";
}
