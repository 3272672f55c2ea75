#pragma once
// How an engine's run ended (WorkerLoop.h records it), and the notice of a run that made fewer
// problems than wanted. The notice states a maximum only when the run could show one: a run
// that the idle limit or a throw of every attempt ended has not tried everything, so it tells
// how many it made in the time it had instead.
#include <string>

enum class RunEnd : int {
    kOpen = 0,   // running, never run, or ended by a stop or the limit adjustment alone
    kProduced,   // the target count was produced
    kExhausted,  // a step found nothing more: everything the rule allows was tried
    kIdle,       // nothing new for the idle limit
    kThrows,     // the number kinds threw on every attempt (or the step that threw failed)
};

// Whether a run that ended so has tried everything the rule allows.
inline bool TriedEverything(RunEnd end) {
    return end != RunEnd::kIdle && end != RunEnd::kThrows;
}

// "此规则最多只有%d道不同的题目可生成!"
inline std::wstring ShortfallNotice(int produced) {
    return L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709" + std::to_wstring(produced) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
}

// "在限定时间内只生成了%d道不同的题目，请调整取值范围或修改规则！"
inline std::wstring LimitedTimeNotice(int produced) {
    return L"\u5728\u9650\u5B9A\u65F6\u95F4\u5185\u53EA\u751F\u6210\u4E86" +
           std::to_wstring(produced) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\uFF0C\u8BF7\u8C03\u6574\u53D6\u503C\u8303\u56F4"
           L"\u6216\u4FEE\u6539\u89C4\u5219\uFF01";
}

// What the user is told at the end of a run: nothing when it was stopped or made as many as
// wanted; otherwise the maximum (ShortfallNotice) when the run tried everything, else the
// limited-time notice.
inline std::wstring RunNotice(bool stopped, int produced, int wanted, RunEnd end) {
    if (stopped || produced >= wanted)
        return {};
    return TriedEverything(end) ? ShortfallNotice(produced) : LimitedTimeNotice(produced);
}
